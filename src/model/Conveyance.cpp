/*
 * Implements the common behaviour of a network link: its project-file record, its per-storm
 * results, its records in the unsteady model and its handling on the plan. Peak arrays are indexed
 * by run storm, with one more entry at the run storm count for the worst case, and ValueAt reads
 * them with a fallback for missing entries. During a run the results arise in working copies:
 * BeginWorkingCopies prepares the master, LinkWorkingCopy connects a copy to its nodes' copies,
 * and MergeWorkingCopyResults moves the copy's series into the master. AddToHydraulicModel has to
 * run before AddReachesToModel, which splits the link using the indices set there. The end points
 * are stored beside the node pointers, so they follow a moved node once UpdateEndPoints or
 * SnapEndsToNodes runs.
 */
#include "model/Conveyance.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "solvers/UnsteadyNetworkData.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

IMPLEMENT_SERIAL(CConveyance, cadshape, 0)

namespace {

constexpr double kHalfPi = 1.57079632675;
constexpr double kPi = 3.1415926535;
// Thirty degrees in radians (kPi / 6): the angle between the arrow's shaft and each of its two
// barbs.
constexpr double kArrowHalfAngle = 0.5235987755833333;
// Stands for a level without a value. Zero would not do, since it can be a real level.
constexpr float kUnsetLevel = -9999.0f;

// A per-storm result array of count floats, through the fallback allocator when memory is short.
float* NewResultArray(long long count, float initial)
{
    // The count must not be negative, because the cast to std::size_t would turn it into an
    // enormous size. Callers pass the run storm count plus one, or the number of points along the
    // link.
    float* array = new (std::nothrow) float[static_cast<std::size_t>(count)];
    if (!array) AllocateArrayFallback(&array, count);
    std::fill(array, array + count, initial);
    return array;
}

// The pointer is taken by reference and set to null, so freeing the same member twice does nothing
// the second time.
void FreeArray(float*& array)
{
    delete[] array;
    array = nullptr;
}

// Lets the writers and the info text read an array that was not allocated for this kind of link.
// With a count of 4, index 3 gives the stored value and index 4 gives the fallback.
float ValueAt(const float* array, int index, int count, float fallback)
{
    return array && index >= 0 && index < count ? array[index] : fallback;
}

// The project holds a results block in its node and link records: results exist and the default
// hydrological model is not the Rational Method.
bool RecordsHoldResults()
{
    // Serialize asks this when storing and when loading, so these globals must already hold the
    // project's values when a link is read. A different answer on loading would shift the later
    // fields of the record.
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

// The entry of a per-storm list at the index, or null when the list is shorter.
float* EntryAt(const CSafePtrList<float>& list, int index)
{
    // A null result can mean two things: the list ends before the index, or the storm's place
    // holds a null entry. The callers treat both as a storm without a series.
    POSITION pos = list.FindIndex(index);
    return pos ? list.GetAt(pos) : nullptr;
}

// A working copy hands over its current array when it is not one of its own list's entries (it is
// then not freed with the list).
void FreeIfNotListed(float*& array, const CSafePtrList<float>& list)
{
    // An array that is in the list is freed together with the list, so deleting it here as well
    // would free it twice.
    if (array && !list.Find(array)) DeleteSeries(array);
    array = nullptr;
}

// Reads count floats into a new array, once the remaining bytes are known to hold them.
void ReadCountedFloats(CArchive& ar, long long count, float*& array)
{
    ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(float));
    array = NewResultArray(count, 0.0f);
    for (long long i = 0; i < count; ++i) array[i] = ar.ReadFloat();
}

// The truncated integer of a coordinate, as the plan's integer drawing takes it.
int Truncate(double value) { return static_cast<int>(value); }
// A coordinate rounded by adding 0.5 and truncating.
int RoundHalfUp(double value) { return static_cast<int>(value + 0.5); }

double Squared(double value) { return value * value; }

// The number of UTF-8 characters among the first bytes of a text.
std::size_t CharacterCount(const std::string& text, std::size_t bytes)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, which the mask 0xC0 turns into 0x80.
    // Counting the other bytes therefore counts characters: the two bytes C3 A9 count as one.
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

void WriteDxfText(std::FILE* file, const std::string& text)
{
    if (file) std::fputs(text.c_str(), file);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CConveyance::CConveyance()
{
    ApplyDefaults();
}

CConveyance::CConveyance(CDC* dc, CPoint point) : cadshape(point)
{
    ApplyDefaults();
    m_StartX = m_EndX = m_X = point.x;
    m_StartY = m_EndY = m_Y = point.y;
    // While a constructor runs, a virtual call stays in the class being constructed, so this is
    // CConveyance::PlaceLabel even for a derived link. With both ends at the same point the link
    // takes the vertical branch there, which avoids a division by zero.
    PlaceLabel(dc);
}

// Both constructors call this after the cadshape part exists, so its values replace those of the
// base, such as m_IsLink becoming 1. It also moves the end points to -9999, which is why the
// drawing constructor sets its point afterwards.
void CConveyance::ApplyDefaults()
{
    m_Grip = kGripWhole;
    m_RouteDrawingOption = 0;
    m_SubChannel = 0;
    m_HeadLossCoefficient = 0.0f;
    m_ManningN = 0.0f;
    m_AlternativeCoefficient = 0.0f;
    m_RoughnessK = 0.0f;
    m_Length = 0.0f;
    m_StartFlow = 0.0f;
    m_Selected = 0;
    m_DataComplete = 0;
    m_UpstreamNode = nullptr;
    m_DownstreamNode = nullptr;
    m_UpstreamInvert = kUnsetLevel;
    m_DownstreamInvert = kUnsetLevel;
    m_Status = 0;
    m_Next = nullptr;
    std::fill(std::begin(m_ReservedInts), std::end(m_ReservedInts), 0);
    m_Direction = 1;
    m_IsLink = 1;
    std::fill(std::begin(m_EnsembleValuesA), std::end(m_EnsembleValuesA), -1.0f);
    std::fill(std::begin(m_EnsembleValuesB), std::end(m_EnsembleValuesB), -1.0f);
    m_CurrentSeries = nullptr;
    m_Name.clear();
    m_RoutingLag = 1;
    m_StartX = m_StartY = m_EndX = m_EndY = -9999.0;
}

CConveyance::~CConveyance()
{
    // A working copy whose current series were never handed to its master still owns them.
    if (m_Master) {
        // This has to come before the lists are deleted, because FreeIfNotListed searches them to
        // learn whether the array belongs to a list.
        FreeIfNotListed(m_CurrentLevelSeries, m_LevelSeriesPerStorm);
        FreeIfNotListed(m_CurrentSecondSeries, m_SecondSeriesPerStorm);
    }
    FreeArray(m_MaxLevels);
    DeleteSeriesList(m_LevelSeriesPerStorm);
    DeleteSeriesList(m_SecondSeriesPerStorm);
    FreePeakArrays();
    // The global pointer to the copied element must not outlive the link it points to.
    if (g_CopiedElement == this) g_CopiedElement = nullptr;
}

// m_Kind must be set before this call, because it decides which arrays exist: the larger peak and
// depth arrays for overflow routes, the level arrays for pipes. The others stay null. A run of 3
// storms needs a count of 4, with entries 0 to 2 for the storms and entry 3 for the worst case. A
// count of zero or less leaves the link without arrays.
void CConveyance::AllocatePeakArrays(int count)
{
    FreePeakArrays();
    if (count <= 0) return;
    m_PeakFlow = NewResultArray(count, 0.0f);
    m_PeakOutflow = NewResultArray(count, 0.0f);
    m_Volume = NewResultArray(count, 0.0f);
    m_Velocity = NewResultArray(count, 0.0f);
    if (m_Kind == kKindOverflowRoute) {
        m_LargerPeak = NewResultArray(count, 0.0f);
        m_Depth = NewResultArray(count, 0.0f);
        m_DepthVelocity = NewResultArray(count, 0.0f);
    }
    if (m_Kind == kKindPipe) {
        m_MaxUpstreamLevels = NewResultArray(count, 0.0f);
        m_MaxDownstreamLevels = NewResultArray(count, 0.0f);
    }
    m_ResultCount = count;
}

void CConveyance::FreePeakArrays()
{
    FreeArray(m_PeakFlow);
    FreeArray(m_PeakOutflow);
    FreeArray(m_LargerPeak);
    FreeArray(m_Volume);
    FreeArray(m_Velocity);
    FreeArray(m_Depth);
    FreeArray(m_DepthVelocity);
    FreeArray(m_MaxUpstreamLevels);
    FreeArray(m_MaxDownstreamLevels);
    // The count goes back to zero with the arrays, since ValueAt and the merge take it as the
    // limit for every index.
    m_ResultCount = 0;
}

// ---------------------------------------------------------------------------------------------
// The link record

void CConveyance::RefreshNodeNames()
{
    m_UpstreamNodeName = m_UpstreamNode ? m_UpstreamNode->GetName() : std::string();
    m_DownstreamNodeName = m_DownstreamNode ? m_DownstreamNode->GetName() : std::string();
}

// The storing and loading branches must keep the same order and widths, because the record carries
// no field tags. A new field therefore needs a write here and a read behind a version test.
void CConveyance::Serialize(CArchive& ar)
{
    cadshape::Serialize(ar);

    if (ar.IsStoring()) {
        ar << m_SubChannel;
        ar << m_StartX << m_StartY << m_EndX << m_EndY;
        ar << m_Length << m_UpstreamInvert << m_DownstreamInvert << m_RoughnessK;
        ar << m_Status << m_Direction;
        for (int value : m_ReservedInts) ar << value;
        for (int i = 0; i < kEnsembleValueCount; ++i) ar << m_EnsembleValuesA[i] << m_EnsembleValuesB[i];
        ar << m_ManningN << m_AlternativeCoefficient;
        // The file refers to nodes by name and not by pointer, so the names are brought up to date
        // just before they are written. An end without a node is stored as an empty name.
        RefreshNodeNames();
        ar << m_UpstreamNodeName << m_DownstreamNodeName;
        if (RecordsHoldResults()) WriteResults(ar);
        ar << m_HeadLossCoefficient;
        return;
    }

    // Version numbers run from 1.x through 98.x and 99.x to 2001.x and beyond, so plain numeric
    // comparison puts them in order. A field that a file is too old to hold keeps the value it had
    // before loading.
    const double version = VersionNumber(g_FileVersion);
    if (version > 2015.01) m_SubChannel = ar.ReadInt();
    // Older files store the coordinates as four-byte floats instead of eight-byte doubles. Reading
    // the wrong width would misplace everything after them.
    if (version >= 2001.11) {
        m_StartX = ar.ReadDouble();
        m_StartY = ar.ReadDouble();
        m_EndX = ar.ReadDouble();
        m_EndY = ar.ReadDouble();
    } else {
        m_StartX = ar.ReadFloat();
        m_StartY = ar.ReadFloat();
        m_EndX = ar.ReadFloat();
        m_EndY = ar.ReadFloat();
    }
    m_Length = ar.ReadFloat();
    m_UpstreamInvert = ar.ReadFloat();
    m_DownstreamInvert = ar.ReadFloat();
    // The fourth value of the levels group was the Manning n of the first files and became k;
    // between the two it carries nothing.
    const float fourth = ar.ReadFloat();
    // A file of version 1.05 puts the value into m_ManningN. Version 1.12 drops it, since that
    // file has its own Manning n further down, and version 1.20 puts it into m_RoughnessK.
    if (version > 1.13)
        m_RoughnessK = fourth;
    else if (version <= 1.09)
        m_ManningN = fourth;
    m_Status = ar.ReadInt();
    if (version < 1.35 && m_Status == 3) m_Status = 0;
    m_Direction = ar.ReadInt();
    for (int& value : m_ReservedInts) value = ar.ReadInt();
    for (int i = 0; i < kEnsembleValueCount; ++i) {
        m_EnsembleValuesA[i] = ar.ReadFloat();
        m_EnsembleValuesB[i] = ar.ReadFloat();
    }
    if (version > 1.09) m_ManningN = ar.ReadFloat();
    if (version > 1.13) m_AlternativeCoefficient = ar.ReadFloat();
    // Files above 99.08 hold the two node names. Those above 98.62 and up to 99.08 hold node
    // objects instead, from which the names are taken. Still older files hold neither, so both
    // names stay as they are.
    if (version > 99.08) {
        m_UpstreamNodeName = ar.ReadString();
        m_DownstreamNodeName = ar.ReadString();
    } else if (version > 98.62) {
        ReadLegacyNodeReferences(ar);
    }
    if (RecordsHoldResults() && version > 2005.14) ReadResults(ar, version);
    if (version > 2011.16) m_HeadLossCoefficient = ar.ReadFloat();
}

void CConveyance::ReadLegacyNodeReferences(CArchive& ar)
{
    std::string* names[2] = {&m_UpstreamNodeName, &m_DownstreamNodeName};
    for (std::string* name : names) {
        bool created = false;
        CObject* object = ar.ReadObject(RUNTIME_CLASS(Node), &created);
        // The link keeps just the objects that this very call created. A node already met through
        // an earlier reference gives its name and is not entered again.
        if (created) m_LegacyReferencedNodes.emplace_back(object);
        *name = object ? static_cast<Node*>(object)->GetName() : std::string();
    }
}

void CConveyance::WriteResults(CArchive& ar)
{
    // The count is clamped to the range that ReadResults accepts; it refuses any other value.
    const int n = std::clamp(g_RunStormCount, 0, kMaxRunStorms);
    const bool pipe = m_Kind == kKindPipe;
    const bool route = m_Kind == kKindOverflowRoute;

    // Peak table: one row per run storm and the worst case.
    for (int j = 0; j <= n; ++j) {
        // Every row has a fixed width, so missing values are written as fallbacks and not left
        // out. A pipe or overflow route writes six floats per row and other links write four.
        ar << ValueAt(m_PeakFlow, j, m_ResultCount, 0.0f) << ValueAt(m_Volume, j, m_ResultCount, 0.0f)
           << ValueAt(m_PeakOutflow, j, m_ResultCount, 0.0f) << ValueAt(m_Velocity, j, m_ResultCount, 0.0f);
        if (pipe)
            ar << ValueAt(m_MaxUpstreamLevels, j, m_ResultCount, kUnsetLevel)
               << ValueAt(m_MaxDownstreamLevels, j, m_ResultCount, kUnsetLevel);
        if (route)
            ar << ValueAt(m_Depth, j, m_ResultCount, 0.0f) << ValueAt(m_DepthVelocity, j, m_ResultCount, 0.0f);
    }

    // Hydrographs of the run storms.
    for (int j = 0; j < n; ++j) {
        const StoredSeries values(EntryAt(m_StormSeries, j));
        const float* series = values.Values();
        ar << (series ? 1 : 0);
        if (series)
            for (int i = 0; i < g_StepCounts[j]; ++i) ar << series[i];
        // The pipe's levels for storm j are written again here, after its hydrograph. The reader
        // takes both pairs, and this one overwrites the pair from the peak table. Files without a
        // peak table hold the levels in this place alone.
        if (pipe)
            ar << ValueAt(m_MaxUpstreamLevels, j, m_ResultCount, kUnsetLevel)
               << ValueAt(m_MaxDownstreamLevels, j, m_ResultCount, kUnsetLevel);
    }

    // Levels along the link from the unsteady models.
    if (g_UnsteadyHydraulics && !m_SubChannel && m_Kind < kKindCircularChannel && !(route && g_LiteHydraulics)) {
        // A link of R reaches has R + 1 points along it, both ends included. With fewer than one
        // reach the count is written alone, and the reader stops after it in the same way.
        const int reaches = m_ReachCount;
        ar << reaches;
        if (reaches < 1) return;
        for (int i = 0; i <= reaches; ++i) ar << ValueAt(m_MaxLevels, i, reaches + 1, kUnsetLevel);
        for (int m = 0; m < n; ++m) {
            const float* levels = EntryAt(m_LevelSeriesPerStorm, m);
            // A storm without levels is written as an empty series.
            const long long count = levels ? static_cast<long long>(g_StepCounts[m]) * (reaches + 1) : 0;
            // With 100 time steps and 4 reaches the count is 100 × 5 = 500. The reader works out
            // the same product and rejects a positive count that differs from it.
            ar << static_cast<std::int32_t>(count);
            for (long long i = 0; i < count; ++i) ar << levels[i];
        }
    }
}

void CConveyance::ReadResults(CArchive& ar, double version)
{
    // The storm count comes from the project's globals and not from the link record, so it must be
    // loaded earlier. A count out of range is an error here and is not clamped, because reading a
    // different number of rows would lose the position in the archive.
    const int n = g_RunStormCount;
    if (n < 0 || n > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic, Format("link %s: %d run storms", m_Name.c_str(), n));
    const bool pipe = m_Kind == kKindPipe;
    const bool route = m_Kind == kKindOverflowRoute;

    // A negative step count is refused before it reaches ReadCountedFloats, where the cast to an
    // unsigned size would make it huge.
    auto stepCount = [&](int j) {
        const int steps = g_StepCounts[j];
        if (steps < 0)
            ar.ThrowError(CArchiveException::generic, Format("link %s: %d time steps", m_Name.c_str(), steps));
        return steps;
    };
    // Pipes keep their highest levels per storm; entry n is the worst case.
    auto preparePipeLevels = [&] {
        // This serves files without a peak table, where nothing has allocated the pipe's arrays
        // yet. When the arrays exist it must return, because AllocatePeakArrays would wipe the
        // table that was just read.
        if (!pipe || m_MaxUpstreamLevels) return;
        AllocatePeakArrays(n + 1);
        if (n >= 2) m_MaxUpstreamLevels[n] = m_MaxDownstreamLevels[n] = kUnsetLevel;
    };

    // Peak table.
    if (version > 2016.04) {
        AllocatePeakArrays(n + 1);
        if (pipe && n >= 2) m_MaxUpstreamLevels[n] = m_MaxDownstreamLevels[n] = kUnsetLevel;
        // Files up to 2019.05 have no worst-case row. With 3 storms they hold 3 rows and newer
        // files hold 4; after an older file, entry 3 keeps its initial value until it is derived.
        const int rows = version > 2019.05 ? n + 1 : n;
        const bool routeDepths = route && version > 2016.09;
        ar.CheckCount(static_cast<std::uint64_t>(rows), (4 + (pipe ? 2 : 0) + (routeDepths ? 2 : 0)) * sizeof(float));
        for (int j = 0; j < rows; ++j) {
            m_PeakFlow[j] = ar.ReadFloat();
            m_Volume[j] = ar.ReadFloat();
            m_PeakOutflow[j] = ar.ReadFloat();
            m_Velocity[j] = ar.ReadFloat();
            if (pipe) {
                m_MaxUpstreamLevels[j] = ar.ReadFloat();
                m_MaxDownstreamLevels[j] = ar.ReadFloat();
            }
            if (routeDepths) {
                m_Depth[j] = ar.ReadFloat();
                m_DepthVelocity[j] = ar.ReadFloat();
            }
            // The larger peak is not stored in the file, so it is derived from the two peaks of
            // the same row.
            if (route) m_LargerPeak[j] = std::max(m_PeakFlow[j], m_PeakOutflow[j]);
        }
    }

    // Hydrographs.
    preparePipeLevels();
    for (int j = 0; j < n; ++j) {
        // Files up to 2016.05 have no presence flag: each storm has a series there, and its values
        // follow directly.
        const int present = version > 2016.05 ? ar.ReadInt() : 1;
        float* series = nullptr;
        if (present) ReadCountedFloats(ar, stepCount(j), series);
        // A storm without a series still adds a null entry. The list is read by position, so
        // leaving the entry out would move later storms one place forward.
        m_StormSeries.AddTail(series);
        if (pipe) {
            m_MaxUpstreamLevels[j] = ar.ReadFloat();
            m_MaxDownstreamLevels[j] = ar.ReadFloat();
        }
    }
    // The worst case is the highest level over the storms: 12.1, 12.6 and 12.4 give 12.6 in entry
    // 3. With a single storm, entry 0 serves instead, and in ensemble mode entry n stays as it was
    // read or initialised.
    if (pipe && !g_EnsembleMode && n >= 2) {
        float upstream = m_MaxUpstreamLevels[0];
        float downstream = m_MaxDownstreamLevels[0];
        for (int j = 1; j < n; ++j) {
            upstream = std::max(upstream, m_MaxUpstreamLevels[j]);
            downstream = std::max(downstream, m_MaxDownstreamLevels[j]);
        }
        m_MaxUpstreamLevels[n] = upstream;
        m_MaxDownstreamLevels[n] = downstream;
    }

    // Levels along the link.
    if (!(g_UnsteadyHydraulics && !m_SubChannel && m_Kind < kKindCircularChannel && !(route && g_LiteHydraulics) &&
          version > 2008.07))
        return;
    const int reaches = ar.ReadInt();
    if (reaches < 1) return;
    // The count is widened to 64 bits before the addition, so that even the largest int from a
    // file cannot overflow here or in the product with the step count below.
    const long long points = static_cast<long long>(reaches) + 1;
    // The old profile must go first, because ReadCountedFloats overwrites the pointer without
    // freeing what it held.
    FreeArray(m_MaxLevels);
    ReadCountedFloats(ar, points, m_MaxLevels);
    m_ReachCount = reaches;
    for (int m = 0; m < n; ++m) {
        const int count = ar.ReadInt();
        float* levels = nullptr;
        if (count > 0) {
            const long long expected = static_cast<long long>(stepCount(m)) * points;
            if (count != expected)
                ar.ThrowError(CArchiveException::generic,
                              Format("link %s: %d levels for storm %d where %lld belong", m_Name.c_str(), count, m + 1,
                                     expected));
            ReadCountedFloats(ar, count, levels);
        }
        // A storm without levels keeps its place in the list, so that entry m stays storm m.
        m_LevelSeriesPerStorm.AddTail(levels);
    }
}

// ---------------------------------------------------------------------------------------------
// Copies, connections and data completeness

void CConveyance::CopyLinkData(const CConveyance* source)
{
    // Only plain link data are copied. The peak arrays, the level profile and the series lists
    // stay with the source, since they are owned by raw pointers and a shared one would be freed
    // twice.
    if (!source) return;
    CopyFrom(source);
    m_ReachCount = source->m_ReachCount;
    m_FirstReachNode = source->m_FirstReachNode;
    m_LastReachLink = source->m_LastReachLink;
    m_FirstReachLink = source->m_FirstReachLink;
    m_RunPeakFlow = source->m_RunPeakFlow;
    m_LargestPeakFlow = source->m_LargestPeakFlow;
    m_StartFlow = source->m_StartFlow;
    m_StartX = source->m_StartX;
    m_StartY = source->m_StartY;
    m_EndX = source->m_EndX;
    m_EndY = source->m_EndY;
    m_ManningN = source->m_ManningN;
    m_AlternativeCoefficient = source->m_AlternativeCoefficient;
    m_Length = source->m_Length;
    m_UpstreamInvert = source->m_UpstreamInvert;
    m_DownstreamInvert = source->m_DownstreamInvert;
    m_RoughnessK = source->m_RoughnessK;
    m_Status = source->m_Status;
    m_Direction = source->m_Direction;
    std::copy(std::begin(source->m_EnsembleValuesA), std::end(source->m_EnsembleValuesA), m_EnsembleValuesA);
    std::copy(std::begin(source->m_EnsembleValuesB), std::end(source->m_EnsembleValuesB), m_EnsembleValuesB);
    m_RoutingLag = source->m_RoutingLag;
    // The copy still points to the source's own nodes after this. For a working copy,
    // LinkWorkingCopy later replaces them with the nodes' copies.
    m_UpstreamNode = source->m_UpstreamNode;
    m_DownstreamNode = source->m_DownstreamNode;
}

void CConveyance::SaveConnections()
{
    m_SavedUpstreamNode = m_UpstreamNode;
    m_SavedDownstreamNode = m_DownstreamNode;
}

bool CConveyance::ConnectionsChanged()
{
    // Nodes are compared by address and end by end, so swapping the two ends counts as a change
    // too.
    return m_SavedUpstreamNode != m_UpstreamNode || m_SavedDownstreamNode != m_DownstreamNode;
}

int CConveyance::DetachNode(Node* node)
{
    // Nodes are matched by name and not by address, so a link attached to another Node object of
    // the same name lets go as well. Both ends are tested, and losing either one makes the link's
    // data incomplete.
    if (!node) return m_DataComplete;
    if (m_UpstreamNode && m_UpstreamNode->GetName() == node->GetName()) {
        m_UpstreamNode = nullptr;
        m_DataComplete = 0;
    }
    if (m_DownstreamNode && m_DownstreamNode->GetName() == node->GetName()) {
        m_DownstreamNode = nullptr;
        m_DataComplete = 0;
    }
    return m_DataComplete;
}

void CConveyance::AppendFromToText(std::string& text) const
{
    text += " from ";
    text += m_UpstreamNode ? m_UpstreamNode->GetName() : std::string("????");
    text += " to ";
    text += m_DownstreamNode ? m_DownstreamNode->GetName() : std::string("????");
}

void CConveyance::ValidateData()
{
    // A multiple channel may have no length of its own; every other kind needs both nodes and a
    // length above zero.
    m_DataComplete =
        m_UpstreamNode && m_DownstreamNode && (m_Length > 0.0f || m_Kind == kKindMultiChannel) ? 1 : 0;
    // Pipes (CPipe), irregular channels (CIrregularChannel) and multiple channels (CMultiChannel)
    // add the rules of their own data in their classes; the prismatic channel's rule reads only link
    // fields.
    if (m_Kind == kKindChannel) {
        // Just the coefficient of the friction mode in force is tested, and zero counts as not
        // entered. A channel that has only a Manning n is complete in mode 1 and incomplete in
        // mode 0, so the check must be repeated when the mode changes.
        const float roughness = g_ChannelFrictionMode == 0   ? m_RoughnessK
                                : g_ChannelFrictionMode == 1 ? m_ManningN
                                                             : m_AlternativeCoefficient;
        if (roughness == 0.0f) m_DataComplete = 0;
    }
}

bool CConveyance::GetInfoText(std::string& text, std::string& title)
{
    if (m_Kind == kKindMultiChannel) return false;
    title = m_Name;
    text = Format("\nLength = %.1f m", m_Length);
    text += Format("\nUpstream IL = %.3f", m_UpstreamInvert);
    text += Format("\nDownstream IL = %.3f", m_DownstreamInvert);
    // A link without a length has no slope to show.
    if (m_Length > 0.0f) text += Format("\nSlope = %.1f%%", (m_UpstreamInvert - m_DownstreamInvert) / m_Length * 100.0);
    if (g_ResultsAvailable) {
        // With one storm its own entry 0 is shown. With two or more, the worst-case entry behind
        // the last storm is shown, such as entry 3 for 3 storms.
        const int entry = g_RunStormCount < 2 ? 0 : g_RunStormCount;
        text += Format("\n\nPeak Flow = %.3lf cu.m/s", ValueAt(m_PeakFlow, entry, m_ResultCount, 0.0f));
        if (m_Kind == kKindChannel || m_Kind == kKindIrregularChannel)
            text += Format("\nVmax = %.2lf m/s", GetChannelPeakVelocity());
    }
    return true;
}

bool CConveyance::EditData(CPluvixView*) { return false; }
bool CConveyance::CheckFlowOscillation() { return false; }

float CConveyance::GetReachPondedArea() const { return 0.0f; }
double CConveyance::GetChannelPeakVelocity() const { return 0.0; }

// ---------------------------------------------------------------------------------------------
// Runs

float CConveyance::ComputeFlowFromLevels(int, float, int) { return 0.0f; }
float CConveyance::ComputeUpstreamLevel(int, float) { return 0.0f; }
// Returns 1 for overflow routes and for the kinds above the headwall, which are pumps, hydro
// brakes, orifices and weirs. Pipes and channels get 0 here.
int CConveyance::Design() { return m_Kind == kKindOverflowRoute || m_Kind > kKindHeadwall ? 1 : 0; }
void CConveyance::ResetRoutingLag() { m_RoutingLag = 1; }
void CConveyance::ResetRoutingLagForRun() { m_RoutingLag = 1; }
float CConveyance::GetTravelTime() { return m_Length / 60.0f; }
void CConveyance::FormatDataRow(std::string&) {}
void CConveyance::FormatResultsRow(std::string&) {}
float CConveyance::GetBankLevel() { return 999999.0f; }
void CConveyance::SetModelSection(int, int, int, UnsteadyNetworkData&) {}

void CConveyance::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    const int e = counters.links;
    UnsteadyLinkRecord& link = data.LinkAt(e);
    m_ModelIndices.link = e;
    // An unsplit link is both its own first and last reach. AddReachesToModel changes these two
    // indices when it adds reaches.
    m_FirstReachLink = e;
    m_LastReachLink = e;
    link.m_InletControl = 0;
    CopyUnsteadyName(link.m_Name, m_Name);
    ++counters.links;

    // A link leaving a headwall or culvert starts at the structure's second model node.
    int upstream = -1;
    if (m_UpstreamNode)
        upstream = m_UpstreamNode->m_Kind == kKindHeadwall || m_UpstreamNode->m_Kind == kKindCulvert
                       ? m_UpstreamNode->m_ModelIndices.secondNode
                       : m_UpstreamNode->m_ModelIndices.node;
    const int downstream = m_DownstreamNode ? m_DownstreamNode->m_ModelIndices.node : -1;
    link.m_UpstreamNode = upstream;
    link.m_DownstreamNode = downstream;
    // An offset is the height of the link's invert above the node's: 10.20 at a node of 10.00
    // gives 0.20. The nodes must therefore be in the model, with their invert levels filled in,
    // before their links are added. An end whose index is -1 gets no offset.
    if (upstream >= 0) link.m_UpstreamOffset = m_UpstreamInvert - data.NodeAt(upstream).m_InvertLevel;
    if (downstream >= 0) link.m_DownstreamOffset = m_DownstreamInvert - data.NodeAt(downstream).m_InvertLevel;
    link.m_EntryLoss = 0.0f;
    link.m_ExitLoss = 0.0f;
    link.m_AverageLoss = 0.0f;

    const int conduitIndex = counters.conduits++;
    m_ModelIndices.conduit = conduitIndex;
    link.m_LinkType = kUnsteadyConduitLink;
    link.m_SubIndex = conduitIndex;
    UnsteadyConduitRecord& conduit = data.ConduitAt(conduitIndex);
    conduit.m_Barrels = 1;
    // The model length is at least 1 and at least ten times the fall, which limits the slope to
    // one in ten. A link 5 long with a fall of 2 becomes 20 long. AddReachesToModel replaces this
    // value for the links it is called for.
    conduit.m_Length = std::max({1.0f, 10.0f * std::fabs(m_UpstreamInvert - m_DownstreamInvert), m_Length});

    // SetModelSection does nothing in this class. An override receives the indices of a link and a
    // conduit that are already assigned and connected.
    SetModelSection(e, conduitIndex, m_ModelIndices.transect, data);
}

void CConveyance::AddReachesToModel(UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // A count below one is taken as one reach. With four reaches, the link's own record becomes
    // reach 2 counted from zero, and new links are appended for reaches 0, 1 and 3. Three new
    // nodes join them in a chain from the upstream to the downstream node.
    const int reaches = std::max(1, m_ReachCount);
    const float length = m_Length;
    const float fall = m_UpstreamInvert - m_DownstreamInvert;
    const float slope = length > 0.0f ? fall / length : 0.0f;
    const int own = m_ModelIndices.link;

    m_EngineWork = 0;
    UnsteadyConduitRecord& ownConduit = data.ConduitAt(m_ModelIndices.conduit);
    ownConduit.m_Length = length / static_cast<float>(reaches);
    ownConduit.m_Slope = slope;
    if (reaches == 1) return;

    const float pondedArea = g_ProceduresVersion > 2012.051 || g_EnsembleMode ? GetReachPondedArea() : 0.0f;
    // These values are taken out before the loop, because the link's own record is rewritten when
    // it becomes the middle reach. The last reach still needs the original downstream node and
    // exit loss after that.
    const int lastNode = data.LinkAt(own).m_DownstreamNode;
    const float inletOffset = data.LinkAt(own).m_UpstreamOffset;
    const float entryLoss = data.LinkAt(own).m_EntryLoss;
    const float exitLoss = data.LinkAt(own).m_ExitLoss;
    const float roughness = ownConduit.m_Roughness;
    const std::int32_t barrels = ownConduit.m_Barrels;
    const float step = fall / static_cast<float>(reaches);

    // Adds an inner node at the counter's current value and advances the counter, so each call
    // uses the next free record.
    auto newNode = [&](float invert) {
        const int index = counters.nodes++;
        UnsteadyNodeRecord& node = data.NodeAt(index);
        node.m_InvertLevel = invert;
        node.m_FullDepth = 9999.0f;
        node.m_SurchargeDepth = 0.0f;
        node.m_InitialDepth = 0.0f;
        node.m_PondedArea = pondedArea;
        return index;
    };

    int previousNode = data.LinkAt(own).m_UpstreamNode;
    float invert = m_UpstreamInvert;
    for (int i = 0; i < reaches; ++i) {
        // The inner nodes lie on the straight line between the two inverts. A fall from 10.0 to
        // 8.0 over four reaches gives a step of 0.5 and nodes at 9.5, 9.0 and 8.5.
        invert -= step;
        if (i == reaches / 2) {
            UnsteadyLinkRecord& link = data.LinkAt(own);
            link.m_UpstreamNode = previousNode;
            link.m_DownstreamNode = newNode(invert);
            // The inner nodes take their inverts from the link's own line, so a reach between two
            // of them starts and ends without an offset.
            link.m_UpstreamOffset = 0.0f;
            link.m_DownstreamOffset = 0.0f;
            previousNode = link.m_DownstreamNode;
            continue;
        }
        const int index = counters.links++;
        const int conduitIndex = counters.conduits++;
        UnsteadyLinkRecord& link = data.LinkAt(index);
        CopyUnsteadyName(link.m_Name, m_Name);
        CopyUnsteadyName(link.m_ParentName, m_Name);
        link.m_LinkType = kUnsteadyConduitLink;
        link.m_SubIndex = conduitIndex;
        link.m_UpstreamOffset = 0.0f;
        link.m_DownstreamOffset = 0.0f;
        link.m_UpstreamNode = previousNode;
        // The first reach takes over the connection to the upstream node, so the original inlet
        // offset and entry loss belong to it.
        if (i == 0) {
            link.m_UpstreamOffset = inletOffset;
            link.m_EntryLoss = entryLoss;
            m_FirstReachLink = index;
        }
        if (i == reaches - 1) {
            link.m_DownstreamNode = lastNode;
            // The offset is worked out afresh from the downstream invert. The node chain ends at
            // the original node, whose invert may lie below the link's.
            if (lastNode >= 0) link.m_DownstreamOffset = m_DownstreamInvert - data.NodeAt(lastNode).m_InvertLevel;
            link.m_ExitLoss = exitLoss;
            m_LastReachLink = index;
        } else {
            link.m_DownstreamNode = newNode(invert);
            previousNode = link.m_DownstreamNode;
        }
        if (i == 0) m_FirstReachNode = link.m_DownstreamNode;
        // The section is set before the length, slope, roughness and barrels below, so the values
        // common to all reaches win over anything an override writes into those fields.
        SetModelSection(index, conduitIndex, m_ModelIndices.transect, data);
        UnsteadyConduitRecord& conduit = data.ConduitAt(conduitIndex);
        conduit.m_Length = length / static_cast<float>(reaches);
        conduit.m_Slope = slope;
        conduit.m_Roughness = roughness;
        conduit.m_Barrels = barrels;
    }
    UnsteadyLinkRecord& link = data.LinkAt(own);
    // The entry and exit losses have moved to the first and last reaches. Left here as well, they
    // would count a second time in the middle of the link.
    link.m_EntryLoss = 0.0f;
    link.m_ExitLoss = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Working copies

void CConveyance::LinkWorkingCopy(int k)
{
    if (!m_UpstreamNode || !m_DownstreamNode) return;
    auto* copy = static_cast<CConveyance*>(GetWorkingCopy(k));
    if (!copy) return;
    // GetWorkingCopy returns null for a node without copy k, so the nodes' copies must exist
    // before the links are connected. The copies are not owned through these pointers.
    copy->m_UpstreamNode = static_cast<Node*>(m_UpstreamNode->GetWorkingCopy(k));
    copy->m_DownstreamNode = static_cast<Node*>(m_DownstreamNode->GetWorkingCopy(k));
}

void CConveyance::BeginWorkingCopies(int count)
{
    // Starting from zero makes the first merge of the new run discard the profile of the previous
    // one. The list gets one empty place per storm, and a merge with an index beyond it stores no
    // separate profile.
    m_ProfilesMerged = 0;
    m_StormPeakProfiles.assign(static_cast<std::size_t>(std::max(count, 0)), std::vector<float>());
}

void CConveyance::ForgetWorkingCopyResults()
{
    // Swapping with an empty vector releases the memory, whereas clear would keep the capacity.
    std::vector<std::vector<float>>().swap(m_StormPeakProfiles);
    m_ProfilesMerged = 0;
}

void CConveyance::MergeWorkingCopyResults(int copyIndex)
{
    auto* copy = static_cast<CConveyance*>(GetWorkingCopy(copyIndex));
    if (!copy) return;
    const int k = copyIndex;

    // The array itself changes owner and is not copied. The copy's pointer is cleared right after,
    // so that its destructor does not free a series that the master now holds.
    PlaceSeriesEntry(m_StormSeries, k, copy->m_CurrentSeries);
    copy->m_CurrentSeries = nullptr;

    if (m_Kind != kKindCircularChannel && m_Kind != kKindMultiChannel) {
        PlaceSeriesEntry(m_LevelSeriesPerStorm, k, copy->m_CurrentLevelSeries);
        copy->m_CurrentLevelSeries = nullptr;
        const bool liteRoute = m_Kind == kKindOverflowRoute && g_LiteHydraulics;
        if (!liteRoute && copy->m_MaxLevels) {
            // The peak profile of the run starts with the first copy merged: the master's own is
            // from an earlier run, or none.
            if (m_ProfilesMerged == 0 || !m_MaxLevels || m_ReachCount != copy->m_ReachCount) {
                delete[] m_MaxLevels;
                // The reach count is taken over before the allocation, because it sets the size of
                // the array: one more entry than there are reaches. A different count would make
                // the two profiles impossible to compare point by point.
                m_ReachCount = copy->m_ReachCount;
                m_MaxLevels = new float[static_cast<std::size_t>(m_ReachCount) + 1];
                std::fill(m_MaxLevels, m_MaxLevels + m_ReachCount + 1, -9999.0f);
            }
            ++m_ProfilesMerged;
            // The master keeps the highest level at each point over the storms merged so far.
            // Profiles of 10.2, 10.0 and 10.1, 10.3 give 10.2, 10.3, which need not have occurred
            // in any one storm.
            for (int i = 0; i <= m_ReachCount; ++i) m_MaxLevels[i] = std::max(m_MaxLevels[i], copy->m_MaxLevels[i]);
        }
    }
    // The storm's own peak profile stays readable after its copy is gone.
    if (copy->m_MaxLevels && k >= 0 && static_cast<std::size_t>(k) < m_StormPeakProfiles.size())
        m_StormPeakProfiles[static_cast<std::size_t>(k)].assign(copy->m_MaxLevels,
                                                                copy->m_MaxLevels + copy->m_ReachCount + 1);

    // Peak values move only when both sides have an entry k. This method allocates no peak arrays,
    // so the master's must be in place beforehand, and it works out no worst-case entry.
    const bool inMaster = k < m_ResultCount;
    const bool inCopy = k < copy->m_ResultCount;
    if (inMaster && inCopy && m_Kind == kKindPipe && m_MaxUpstreamLevels && copy->m_MaxUpstreamLevels) {
        m_MaxUpstreamLevels[k] = copy->m_MaxUpstreamLevels[k];
        m_MaxDownstreamLevels[k] = copy->m_MaxDownstreamLevels[k];
    }

    PlaceSeriesEntry(m_SecondSeriesPerStorm, k, copy->m_CurrentSecondSeries);
    copy->m_CurrentSecondSeries = nullptr;

    if (inMaster && inCopy && m_PeakFlow && copy->m_PeakFlow) {
        m_PeakFlow[k] = copy->m_PeakFlow[k];
        m_PeakOutflow[k] = copy->m_PeakOutflow[k];
        if (m_LargerPeak) m_LargerPeak[k] = std::max(m_PeakFlow[k], m_PeakOutflow[k]);
        m_Volume[k] = copy->m_Volume[k];
        m_Velocity[k] = copy->m_Velocity[k];
        if (m_Kind == kKindOverflowRoute && m_Depth && copy->m_Depth) {
            m_Depth[k] = copy->m_Depth[k];
            m_DepthVelocity[k] = copy->m_DepthVelocity[k];
        }
    }

    // The copy no longer owns what it handed over.
    copy->m_StormSeries.RemoveAll();
    copy->m_LevelSeriesPerStorm.RemoveAll();
    copy->m_SecondSeriesPerStorm.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Geometry and drawing

void CConveyance::SetEndPoints(CDC* dc, CPoint start, CPoint end)
{
    m_StartX = start.x;
    m_StartY = start.y;
    m_EndX = end.x;
    m_EndY = end.y;
    // The added one rounds a half up in whole numbers: ends at 3 and 6 give (3 + 6 + 1) / 2 = 5.
    // UpdateEndPoints works in doubles and would give 4.5.
    m_X = (start.x + end.x + 1) / 2;
    m_Y = (start.y + end.y + 1) / 2;
    PlaceLabel(dc);
}

void CConveyance::UpdateEndPoints()
{
    if (m_UpstreamNode) {
        m_StartX = m_UpstreamNode->m_X;
        m_StartY = m_UpstreamNode->m_Y;
    }
    if (m_DownstreamNode) {
        m_EndX = m_DownstreamNode->m_X;
        m_EndY = m_DownstreamNode->m_Y;
    }
    // Pump-like links have a position of their own, which must not be pulled back to the midpoint
    // when a node moves. For the other links the position is the midpoint.
    if (!IsPumpLikeKind(m_Kind)) {
        m_X = (m_StartX + m_EndX) / 2.0;
        m_Y = (m_StartY + m_EndY) / 2.0;
    }
}

void CConveyance::SnapEndsToNodes()
{
    if (IsPumpLikeKind(m_Kind)) return;
    // Two pipes joining the same two nodes stay apart on the drawing.
    if (m_Kind == kKindPipe && m_UpstreamNode) {
        const CConveyance* twin = m_UpstreamNode->m_TwinPipe;
        const CConveyance* outgoing = m_UpstreamNode->m_OutgoingLink;
        // Both pipes must run between the same two nodes in the same direction. Returning then
        // leaves the ends where they are drawn; snapping would lay both pipes on one line.
        if (twin && outgoing && (this == twin || this == outgoing) &&
            twin->m_UpstreamNode == outgoing->m_UpstreamNode && twin->m_DownstreamNode == outgoing->m_DownstreamNode)
            return;
    }
    UpdateEndPoints();
}

void CConveyance::MoveBy(double dx, double dy)
{
    m_StartX += dx;
    m_StartY += dy;
    m_EndX += dx;
    m_EndY += dy;
    m_X += dx;
    m_Y += dy;
}

void CConveyance::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                                CVessaDoc* document)
{
    RotatePointAbout(m_StartX, m_StartY, centreX, centreY, dx, dy, angle);
    RotatePointAbout(m_EndX, m_EndY, centreX, centreY, dx, dy, angle);
    RotatePointAbout(m_X, m_Y, centreX, centreY, dx, dy, angle);
    // The drawing grows to hold both ends with a margin of 50.
    if (!document) return;
    CSize& size = document->m_DrawingSize;
    // The size can only grow here, so moving a link back towards the origin does not shrink the
    // drawing.
    size.cx = std::max(size.cx, static_cast<int>(std::max(m_StartX, m_EndX) + 50.0));
    size.cy = std::max(size.cy, static_cast<int>(std::max(m_StartY, m_EndY) + 50.0));
}

void CConveyance::ScaleBy(double factor)
{
    // An end on a node keeps its unscaled offset from the node.
    auto scaleEnd = [factor](double& x, double& y, const Node* node) {
        if (node) {
            // For a node at 100, an end at 104 and a factor of 2, the end goes to 200 - (100 -
            // 104) = 204, still 4 from the node. The node's coordinates must be unscaled at this
            // moment, so links have to be scaled before their nodes.
            x = node->m_X * factor - static_cast<float>(node->m_X - x);
            y = node->m_Y * factor - static_cast<float>(node->m_Y - y);
        } else {
            x *= factor;
            y *= factor;
        }
    };
    scaleEnd(m_StartX, m_StartY, m_UpstreamNode);
    scaleEnd(m_EndX, m_EndY, m_DownstreamNode);
    if (IsPumpLikeKind(m_Kind)) {
        m_X *= factor;
        m_Y *= factor;
    } else {
        m_X = (m_StartX + m_EndX) / 2.0;
        m_Y = (m_StartY + m_EndY) / 2.0;
    }
}

void CConveyance::ExtendBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    for (auto [x, y] : {std::pair{m_StartX, m_StartY}, std::pair{m_EndX, m_EndY}}) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
}

void CConveyance::UpdateVisibility(const CRect& viewRect)
{
    // A link is out of view only when both ends lie beyond the same side, with a margin of 64
    // across and 48 down. A long link whose ends lie beyond opposite sides stays in view, as it
    // may cross the visible area.
    const bool out = (m_StartX < viewRect.left - 64 && m_EndX < viewRect.left - 64) ||
                     (m_StartX > viewRect.right + 64 && m_EndX > viewRect.right + 64) ||
                     (m_StartY < viewRect.top - 48 && m_EndY < viewRect.top - 48) ||
                     (m_StartY > viewRect.bottom + 48 && m_EndY > viewRect.bottom + 48);
    m_InView = out ? 0 : 1;
}

float CConveyance::DistanceSquaredTo(double x, double y)
{
    const double xs = m_StartX, ys = m_StartY, xe = m_EndX, ye = m_EndY;
    const double toStart = Squared(x - xs) + Squared(y - ys);
    const double toEnd = Squared(x - xe) + Squared(y - ye);
    const double nearerEnd = std::min(toStart, toEnd);
    // With nearly equal x the test by x further down could not tell whether the point lies beside
    // the link, so y decides here. When the two ends coincide, the result is the squared distance
    // to that point.
    if (std::fabs(xs - xe) < 0.001) {
        const bool between = !(y < ys && y < ye) && !(y > ys && y > ye);
        return static_cast<float>(between ? Squared(x - xs) : nearerEnd);
    }
    if (ys == ye) {
        const bool between = !(x < xs && x < xe) && !(x > xs && x > xe);
        return static_cast<float>(between ? Squared(y - ys) : nearerEnd);
    }
    // The foot of the perpendicular from the point on the line through the ends.
    const double dx = xe - xs, dy = ye - ys;
    // The divisor cannot be zero, because the ends differ in x at this point. For a link from (0,
    // 0) to (10, 10) and the point (10, 0), t is 100 / 200 = 0.5, the foot is (5, 5) and the
    // result is 50.
    const double t = ((x - xs) * dx + (y - ys) * dy) / (dx * dx + dy * dy);
    const double fx = xs + t * dx, fy = ys + t * dy;
    const bool between = !(fx < xs && fx < xe) && !(fx > xs && fx > xe);
    return static_cast<float>(between ? Squared(x - fx) + Squared(y - fy) : nearerEnd);
}

int CConveyance::PickGrip(CPoint point)
{
    // An end wins only when it is strictly nearer than the position, so a link whose ends and
    // position coincide is picked as a whole. The choice is kept in m_Grip, which DragGrip reads,
    // so picking must come before dragging.
    const double toStart = Squared(point.x - m_StartX) + Squared(point.y - m_StartY);
    const double toEnd = Squared(point.x - m_EndX) + Squared(point.y - m_EndY);
    const double toPosition = Squared(point.x - m_X) + Squared(point.y - m_Y);
    // Within squared distance 100 of an end, the limit included.
    if (toStart <= 100.0 && toStart < toEnd && toStart < toPosition)
        m_Grip = kGripStart;
    else if (toEnd <= 100.0 && toEnd < toPosition)
        m_Grip = kGripEnd;
    else
        m_Grip = kGripWhole;
    return m_Grip;
}

void CConveyance::DragGrip(CDC* dc, CPoint from, CPoint to)
{
    Deselect(dc);
    // Drawing the same line twice with R2_NOTXORPEN restores the background, so this call erases
    // the old line. It must come before the coordinates change, and the last call then draws the
    // new line.
    Draw(nullptr, dc);
    const double dx = to.x - from.x, dy = to.y - from.y;
    const bool pumpLike = IsPumpLikeKind(m_Kind);
    if (m_Grip == kGripStart || m_Grip == kGripEnd) {
        if (m_Grip == kGripStart) {
            m_StartX += dx;
            m_StartY += dy;
        } else {
            m_EndX += dx;
            m_EndY += dy;
        }
        if (!pumpLike) {
            m_X = (m_StartX + m_EndX) / 2.0;
            m_Y = (m_StartY + m_EndY) / 2.0;
        }
    } else if (pumpLike) {
        // Dragging a pump-like link as a whole moves its position alone and leaves both ends in
        // place.
        m_X += dx;
        m_Y += dy;
    } else {
        MoveBy(dx, dy);
    }
    PlaceLabel(dc);
    Draw(nullptr, dc);
}

void CConveyance::Select(CDC* dc)
{
    // The handles are drawn by inverting the screen, so drawing them a second time would remove
    // them. The flag, here and in Deselect, keeps drawing and erasing in pairs.
    if (m_Selected) return;
    DrawSelectionHandles(dc);
    m_Selected = 1;
}

void CConveyance::Deselect(CDC* dc)
{
    if (!m_Selected) return;
    DrawSelectionHandles(dc);
    m_Selected = 0;
}

void CConveyance::DrawSelectionHandles(CDC* dc)
{
    if (!dc) return;
    const CPoint ends[] = {CPoint(Truncate(m_StartX), Truncate(m_StartY)), CPoint(Truncate(m_EndX), Truncate(m_EndY))};
    for (CPoint end : ends) dc->InvertRect(CRect(end.x - 10, end.y - 10, end.x + 10, end.y + 10));
}

void CConveyance::Draw(CPluvixView*, CDC* dc)
{
    if (!dc) return;
    CPen pen;
    switch (m_Kind) {
    case kKindPipe:
    case kKindPump:
    case kKindHydroBrake:
    case kKindOrifice:
    case kKindWeir:
        // A COLORREF has blue in its highest colour byte and red in its lowest, so 0x0080FF is
        // orange and the 0xFF0000 used for channels is blue.
        pen.CreatePen(PS_SOLID, 1, m_Status == 2 ? 0x0080FF : 0x000000);
        break;
    case kKindChannel:
    case kKindIrregularChannel:
    case kKindCircularChannel:
    case kKindMultiChannel:
        pen.CreatePen(PS_SOLID, 1, 0xFF0000);
        break;
    case kKindOverflowRoute:
        pen.CreatePen(PS_DOT, 1, IsStream() ? 0xFF0000 : 0x000000);
        break;
    default:
        break;
    }
    CPen* previous = pen.IsCreated() ? dc->SelectObject(&pen) : nullptr;
    dc->SetROP2(R2_NOTXORPEN);
    dc->MoveTo(RoundHalfUp(m_StartX), RoundHalfUp(m_StartY));
    dc->LineTo(RoundHalfUp(m_EndX), RoundHalfUp(m_EndY));
    // The old pen goes back before the local pen is destroyed at the end of the method, since a
    // GDI object should not be deleted while it is selected. A kind without a pen of its own draws
    // with the one already selected.
    if (previous) dc->SelectObject(previous);
}

void CConveyance::PrintShape(CPluvixView* view, CDC* dc) { Draw(view, dc); }

void CConveyance::DrawLine(CPluvixView*, CDC* dc)
{
    if (!dc) return;
    dc->MoveTo(RoundHalfUp(m_StartX), RoundHalfUp(m_StartY));
    dc->LineTo(RoundHalfUp(m_EndX), RoundHalfUp(m_EndY));
}

double CConveyance::GetAngle(int fromPosition) const
{
    // A negative direction means that water runs from the end point to the start point, so the two
    // are swapped before the angle is taken.
    const bool reversed = m_Direction < 0;
    const double upX = reversed ? m_EndX : m_StartX, upY = reversed ? m_EndY : m_StartY;
    const double downX = reversed ? m_StartX : m_EndX, downY = reversed ? m_StartY : m_EndY;
    double ax, ay, bx, by;
    // The position of a pump-like link can lie off the line between its ends, so the link has two
    // directions: from the upstream end to the position, and from the position to the downstream
    // end. The argument chooses between them; other links ignore it.
    if (!IsPumpLikeKind(m_Kind)) {
        ax = upX, ay = upY, bx = downX, by = downY;
    } else if (fromPosition) {
        ax = m_X, ay = m_Y, bx = downX, by = downY;
    } else {
        ax = upX, ay = upY, bx = m_X, by = m_Y;
    }
    const int xa = Truncate(ax), ya = Truncate(ay), xb = Truncate(bx), yb = Truncate(by);
    // Equal x would divide by zero below. Two points that truncate to the same place count as
    // pointing to larger y.
    if (xa == xb) return yb < ya ? -kHalfPi : kHalfPi;
    double angle = std::atan(static_cast<double>(ya - yb) / static_cast<double>(xa - xb));
    // The arctangent covers just the half circle with growing x, so half a turn is added for the
    // other half. From (0, 0) to (-10, 10) it gives -45 degrees, which becomes 135.
    if (xb < xa) angle += kPi;
    return angle;
}

void CConveyance::DrawFlowArrow(CDC* dc)
{
    if (!dc) return;
    if (m_Kind == kKindOverflowRoute && !g_ShowOverflowRoutes) return;
    const double a = GetAngle(1);
    const bool pumpLike = IsPumpLikeKind(m_Kind);
    // The anchor is rounded as the line's ends are (Draw), so that the arrow stays on the line at
    // positions between whole units, after a zoom.
    const int x = RoundHalfUp(pumpLike ? m_EndX : m_X);
    const int y = RoundHalfUp(pumpLike ? m_EndY : m_Y);

    CPen pen;
    if (m_Kind == kKindOverflowRoute)
        pen.CreatePen(PS_SOLID, 0, IsStream() ? 0xFF0000 : 0x000000);
    else if (m_Kind == kKindPipe)
        pen.CreatePen(PS_SOLID, m_Status == 2 ? 1 : 0, m_Status == 2 ? 0x0080FF : 0x000000);
    CPen* previous = pen.IsCreated() ? dc->SelectObject(&pen) : nullptr;
    // The barbs point backwards from the tip. At an angle of zero they end at (x - 6, y - 3) and
    // (x - 6, y + 3), because 6.93 and a value just short of 4 are truncated.
    for (double side : {kArrowHalfAngle, -kArrowHalfAngle}) {
        dc->MoveTo(x, y);
        dc->LineTo(x - static_cast<int>(8.0 * std::cos(a + side)), y - static_cast<int>(8.0 * std::sin(a + side)));
    }
    if (previous) dc->SelectObject(previous);
}

bool CConveyance::IsStream() const { return false; }

void CConveyance::PlaceLabelPoint() {}

void CConveyance::PlaceLabel(CDC* dc)
{
    const bool vertical = std::fabs(m_StartX - m_EndX) < 0.0001;
    // Both differences change sign when the ends are swapped, so the angle and the label's place
    // do not depend on which end is the start. The offset then stands at right angles to the link,
    // about 3 units long: at 45 degrees, 2.12 is truncated to 2 each way.
    const double d = vertical ? kHalfPi : std::atan((m_StartY - m_EndY) / (m_EndX - m_StartX));
    int dx = static_cast<int>(3.0 * std::sin(d));
    int dy = static_cast<int>(3.0 * std::cos(d));
    if (IsPumpLikeKind(m_Kind)) {
        // The enlargement works on the truncated numbers, so an offset of 2 becomes 12.
        dx = static_cast<int>(dx * 6.0);
        dy = static_cast<int>(dy * 6.0);
    }
    dx = std::abs(dx);
    if (!vertical) {
        dy = std::abs(dy);
        // When the slope is negative the label goes to the other side of the link in y. It is then
        // shifted by the height of the text as well, since the offset gives the label's top
        // corner. Without a device context the height counts as zero.
        if (std::tan(d) < 0.0) dy = -(dy + (dc ? dc->GetTextExtent("?").cy : 0));
    }
    m_LabelOffsetX = dx;
    m_LabelOffsetY = dy;
}

void CConveyance::FormatLabelName(std::string& line1, std::string& line2, COLORREF&)
{
    // Lengths and positions count characters (a name holds single-byte characters in the files).
    if (CharacterCount(m_Name, m_Name.size()) < 20) {
        line1 = CutToCharacters(m_Name, 20);
        return;
    }
    const std::string text = (m_DataComplete ? std::string() : std::string("??")) + m_Name;
    const long long middle = static_cast<long long>(CharacterCount(text, text.size()) / 2);
    // Split before the word that stands nearest the middle: at the start e of a word as soon as the
    // next word's start g lies past the middle and the middle is nearer to e than to g; otherwise
    // before the last word.
    std::size_t e = 0;
    // For "Northern Trunk Main Drain", 25 characters long, the middle is 12. The word at 9 is
    // passed over because 12 - 9 = 3 is not less than 15 - 12 - 1 = 2. The word at 15 is taken,
    // giving "Northern Trunk " and "Main Drain".
    std::size_t split = 0;
    while (true) {
        const std::size_t space = text.find(' ', e);
        if (space == std::string::npos) {
            split = e;
            break;
        }
        const long long g = static_cast<long long>(CharacterCount(text, space + 1));
        const long long start = static_cast<long long>(CharacterCount(text, e));
        if (middle < g && middle - start < g - middle - 1) {
            split = e;
            break;
        }
        e = space + 1;
    }
    // A split at zero means that the text has no space or that its first word already reaches well
    // past the middle. A first line would be empty then, so the text stays in one piece.
    if (split == 0) {
        line1 = text;
        line2.clear();
        return;
    }
    line1 = text.substr(0, split);
    line2 = text.substr(split);
}

double CConveyance::SetLengthFromScale(double factor)
{
    // The factor is a ratio of squared lengths, so it is applied before the root is taken. With a
    // factor of 0.25, a link drawn 40 units long gives the root of 1600 × 0.25, which is 20.
    const double length = std::sqrt((Squared(m_EndX - m_StartX) + Squared(m_EndY - m_StartY)) * factor);
    m_Length = static_cast<float>(length);
    return length;
}

double CConveyance::GetScaledLength()
{
    double factor = 0.0;
    if (!GetDrawingScale(factor)) return -1.0;
    // SetLengthFromScale writes its result into m_Length, so the stored length is set aside and
    // put back. The caller gets the scaled length without changing the link; -1 means that no
    // scale could be had.
    const float stored = m_Length;
    const double length = SetLengthFromScale(factor);
    m_Length = stored;
    return length;
}

int CConveyance::GetDrawingScale(double& factor)
{
    // The second button is the default, so pressing Enter answers No. On every return of 0 the
    // factor is left unchanged.
    if (!g_NetworkFromGis && g_BackgroundShapes.IsEmpty() &&
        AfxMessageBox("It appears this drawing is not to scale.  We recommend you do not scale off a length.  Do you "
                      "still want to scale off the length?",
                      MB_YESNO | MB_DEFBUTTON2) == IDNO)
        return 0;

    // The reference is the longest other link with a length (overflow routes excluded; the first of
    // equal lengths). A link drawn without length on the plan cannot give a scale.
    const CConveyance* reference = nullptr;
    double referenceDrawn = 0.0;
    for (cadshape* element = g_ShapeList ? g_ShapeList->GetHead() : nullptr; element; element = element->m_Next) {
        const auto* link = dynamic_cast<const CConveyance*>(element);
        if (!link || link == this || !link->m_IsLink || link->m_Kind == kKindOverflowRoute || link->m_Length <= 0.0f)
            continue;
        const double drawn = Squared(link->m_EndX - link->m_StartX) + Squared(link->m_EndY - link->m_StartY);
        if (drawn <= 0.0) continue;
        if (!reference || link->m_Length > reference->m_Length) {
            reference = link;
            referenceDrawn = drawn;
        }
    }
    if (!reference) {
        AfxMessageBox("Error:  You need to specify the length for at least one pipe or channel before PLUVIX can scale "
                      "off lengths.  We suggest you specify a length for a long pipe or channel (for better accuracy) "
                      "then try again.");
        return 0;
    }
    // A Yes is remembered for all links, and later calls use the scale without asking. After a No
    // the question comes again next time.
    if (!g_ScaleConfirmed) {
        const char* name = reference->m_Name.c_str();
        const std::string question =
            Format("This length will be calculated based on the length specified for %s.  You should only continue if "
                   "%s is drawn accurately and its specified length of %g metres is correct.  Continue?",
                   name, name, static_cast<double>(reference->m_Length));
        if (AfxMessageBox(question, MB_YESNO) == IDNO) return 0;
        g_ScaleConfirmed = 1;
    }
    // A reference 50 long that is drawn 100 units long gives 2500 / 10000 = 0.25. The cast comes
    // first so that the square is formed in double precision.
    factor = static_cast<double>(reference->m_Length) * reference->m_Length / referenceDrawn;
    return 1;
}

void CConveyance::WriteDxf(CVessaDoc*, std::FILE* file, const std::string& layer)
{
    WriteDxfLine(file, static_cast<float>(m_StartX), static_cast<float>(m_StartY), static_cast<float>(m_EndX),
                 static_cast<float>(m_EndY), layer);
}

void CConveyance::WriteDxfLine(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer)
{
    // DXF expects a different handle for each entity in a file, so every line takes the next
    // number, written in hexadecimal. The counter advances even when the file is null and nothing
    // is written.
    const int handle = g_DxfHandleCounter++;
    // The conversion changes its arguments in place. They are this method's own copies, so the
    // caller's coordinates stay in drawing units.
    DrawingToMap(x1, y1);
    DrawingToMap(x2, y2);
    WriteDxfText(file, Format("  0\nLINE\n  5\n%X\n  8\n%s\n", static_cast<unsigned>(handle), layer.c_str()));
    WriteDxfText(file, Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x1, y1));
    WriteDxfText(file, Format(" 11\n%lf\n 21\n%lf\n 31\n0.0\n", x2, y2));
}

void CConveyance::WriteDxfArrow(std::FILE* file, const std::string& arrowSize)
{
    const double d = std::atof(arrowSize.c_str()) * g_MapScale;
    // With the angle negated and the sine added instead of subtracted, the two barbs point the
    // same way as in DrawFlowArrow, in the opposite order. They are worked out in drawing units,
    // and WriteDxfLine converts them to the map.
    const double b = -GetAngle(1);
    for (double side : {kArrowHalfAngle, -kArrowHalfAngle})
        WriteDxfLine(file, m_X, m_Y, m_X - static_cast<int>(d * std::cos(b + side)),
                     m_Y + static_cast<int>(d * std::sin(b + side)), "1");
}
