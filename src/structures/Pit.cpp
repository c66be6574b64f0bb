/*
 * Models a drainage pit that takes in surface water, ponds or passes on what its inlet cannot
 * take, and feeds an outlet pipe. Inlet capacity comes from a size of the pit data base or, in the
 * old format, from four coefficients; sag pits read it by ponded depth or volume, on-grade pits by
 * approach flow. PrepareForRun must come before the time steps, which carry m_StoredVolume from
 * one to the next. Storms may run on working copies whose results are merged back. Design runs
 * start from the smallest size and enlarge it step by step. The record's layout depends on the
 * file version.
 */
#include "structures/Pit.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "conveyance/Pipe.h"
#include "conveyance/ThreadMemo.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

IMPLEMENT_SERIAL(CPit, Node, 0)

namespace {

// Marks a value that was not entered or computed. ValidateData compares coefficients with -9998
// instead of testing for equality, so a small rounding of the float does not matter.
constexpr float kNotGiven = -9999.0f;

// Without a default hydrological model the answer is false, so the callers then take their paths
// for the other models.
bool RationalMethodIsDefault()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
}

// Results are stored with the elements while the project holds results of a run whose default
// hydrological model is not the Rational Method.
bool ModelResultsStored()
{
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

// Under this model PassFlowToOutlet returns at once and PondingDepthFor no longer holds the volume
// to the full pond.
bool FullUnsteadyModel()
{
    return g_UnsteadyHydraulics != 0 && g_LiteHydraulics == 0;
}

// Used for both storing and loading, because the count sizes the result vectors and drives the
// loops over storms, including the one that indexes g_StepCounts.
int CheckedRunStormCount(const CArchive& ar)
{
    if (g_RunStormCount < 0 || g_RunStormCount > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic, Format("%d run storms", g_RunStormCount));
    return g_RunStormCount;
}

// A count read from the record: negative counts and counts the remaining bytes cannot hold end the
// read.
int ReadCheckedCount(CArchive& ar, std::size_t bytesPerItem, const std::string& name, const char* what)
{
    const std::int32_t count = ar.ReadInt();
    if (count < 0) ar.ThrowError(CArchiveException::generic, Format("pit %s: %d %s", name.c_str(), count, what));
    ar.CheckCount(static_cast<std::uint64_t>(count), bytesPerItem);
    return count;
}

float ValueAt(const std::vector<float>& values, std::size_t index, float fallback)
{
    return index < values.size() ? values[index] : fallback;
}

// Raises a link's peak of the storm, its overall peak and its entry for the run storm to a flow.
void RaisePeakFlows(CConveyance& link, float flow, int runStormIndex)
{
    // Using the maximum lets this be called at every step in any order. The per-storm entry is
    // left alone when the link has no such array or the index lies outside it.
    link.m_RunPeakFlow = std::max(link.m_RunPeakFlow, flow);
    link.m_LargestPeakFlow = std::max(link.m_LargestPeakFlow, flow);
    if (link.m_PeakFlow && runStormIndex >= 0 && runStormIndex < link.m_ResultCount)
        link.m_PeakFlow[runStormIndex] = std::max(link.m_PeakFlow[runStormIndex], flow);
}

void SkipBytes(CArchive& ar, std::size_t count)
{
    // The count is checked before the buffer is made, so a damaged record ends the read instead of
    // causing a huge allocation.
    ar.CheckCount(count, 1);
    std::vector<std::uint8_t> skipped(count);
    if (count) ar.Read(skipped.data(), count);
}

// The position among 1 .. n-2 whose x is nearest to x (the lower one of two equally near); 1 for
// an x below the second point.
int CentrePoint(const std::vector<float>& xs, float x)
{
    // At least three points are needed, which the callers ensure by treating shorter tables first.
    // Leaving out both ends guarantees a neighbour on each side for ParabolaAt. With xs 0, 1, 2, 4
    // and x = 3 the distances are 2 and 1, so position 2 is returned and the parabola runs through
    // 1, 2 and 4.
    const int n = static_cast<int>(xs.size());
    if (x < xs[1]) return 1;
    int best = 1;
    float bestDistance = std::fabs(x - xs[1]);
    for (int i = 2; i <= n - 2; ++i) {
        const float distance = std::fabs(x - xs[static_cast<std::size_t>(i)]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

float ParabolaAt(const std::vector<float>& xs, const std::vector<float>& ys, int e, float x)
{
    const auto i = static_cast<std::size_t>(e);
    const float px[3] = {xs[i - 1], xs[i], xs[i + 1]};
    const float py[3] = {ys[i - 1], ys[i], ys[i + 1]};
    return FitQuadraticThroughPoints(px, py, x);
}

// The pond's storage below the level z of a table of (elevation, surface area) pairs, elevations
// rising: the area taken as varying linearly between the points and as the last area above the
// last point; nothing at or below the first point.
double PondTableVolumeBelow(const std::vector<float>& elevations, const std::vector<float>& areas, double z)
{
    // With elevations 10 and 11 and areas 0 and 100, z = 10.5 gives an area of 50 there and a
    // volume of 25 * 0.5 = 12.5. For z = 12 the slice gives 50 and the last area adds 100 * 1,
    // together 150.
    const std::size_t n = std::min(elevations.size(), areas.size());
    if (n == 0 || z <= elevations[0]) return 0.0;
    double volume = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double z0 = elevations[i - 1];
        const double z1 = elevations[i];
        const double a0 = areas[i - 1];
        const double a1 = areas[i];
        // Two points at the same elevation hold no volume, and going on would divide by zero in
        // the interpolation below.
        if (z1 <= z0) continue;
        if (z >= z1) {
            volume += (a0 + a1) / 2.0 * (z1 - z0);
            continue;
        }
        const double az = a0 + (a1 - a0) * (z - z0) / (z1 - z0);
        return volume + (a0 + az) / 2.0 * (z - z0);
    }
    return volume + areas[n - 1] * (z - elevations[n - 1]);
}

// The level at which the storage of the table reaches the volume (the inverse of the above).
double PondTableLevelForVolume(const std::vector<float>& elevations, const std::vector<float>& areas, double volume)
{
    const std::size_t n = std::min(elevations.size(), areas.size());
    if (n == 0) return 0.0;
    if (volume <= 0.0) return elevations[0];
    double below = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double z0 = elevations[i - 1];
        const double z1 = elevations[i];
        const double a0 = areas[i - 1];
        const double a1 = areas[i];
        if (z1 <= z0) continue;
        const double slice = (a0 + a1) / 2.0 * (z1 - z0);
        if (below + slice < volume) {
            below += slice;
            continue;
        }
        // Solve a0 h + (a1 - a0) h² / (2 (z1 - z0)) = volume - below for the height h above z0.
        const double rest = volume - below;
        // For elevations 10 and 11, areas 0 and 100 and a volume of 12.5, k is 50 and h is sqrt(4
        // * 50 * 12.5) / 100 = 0.5, so the level is 10.5. Equal areas make k zero, which the
        // quadratic formula would divide by, so that case is solved as a plain prism.
        const double k = (a1 - a0) / (2.0 * (z1 - z0));
        double h = 0.0;
        if (std::fabs(k) < 1e-12)
            h = a0 > 0.0 ? rest / a0 : 0.0;
        else
            h = (-a0 + std::sqrt(std::max(0.0, a0 * a0 + 4.0 * k * rest))) / (2.0 * k);
        return z0 + std::clamp(h, 0.0, z1 - z0);
    }
    const double last = areas[n - 1];
    // Above the table the last area goes on upwards, as in PondTableVolumeBelow. A last area of
    // zero cannot hold more, so the level stays at the last elevation.
    return elevations[n - 1] + (last > 0.0 ? (volume - below) / last : 0.0);
}

// True when the list of names separated by ", " holds the name.
bool NameListHolds(const std::string& list, const std::string& name)
{
    // Whole entries are compared, so "Pit1" is not found in "Pit12, Pit3". There the first
    // separator is at 5 and the next entry starts at 7. A plain search for the name would match
    // part of a longer one.
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = list.find(", ", start);
        const std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (entry == name) return true;
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return false;
}

float* SeriesEntry(const cadshape* element, int step)
{
    // Null stands for a missing element, a missing series or a negative step, and callers test for
    // it. The upper end of the step is not checked here: it must lie within the series.
    return element && element->m_CurrentSeries && step >= 0 ? element->m_CurrentSeries + step : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CPit::CPit()
{
    SetDefaults();
    ++g_PitNameCounter;
    m_LabelOffsetX = 6;
    m_LabelOffsetY = 6;
}

// Sets the same defaults but leaves g_PitNameCounter alone, so a pit built this way uses up no
// number of the automatic names.
CPit::CPit(Temporary)
{
    SetDefaults();
    m_LabelOffsetX = 6;
    m_LabelOffsetY = 6;
}

CPit::CPit(CDC* dc, CPoint point, int pitKind) : Node(dc, point)
{
    SetDefaults();
    ++g_PitNameCounter;
    m_PitKind = pitKind;
    SetName(Format("Pit%d", g_PitNameCounter));
    // Moves the label left by half the width of five characters plus 12: an extent of 40 gives -20
    // - 12 = -32. Without a device context there is no text to measure, so the fixed offset is
    // used.
    m_LabelOffsetX = dc ? -(dc->GetTextExtent("?????").cx / 2) - 12 : 6;
    m_LabelOffsetY = 6;
}

CPit::~CPit() = default;

void CPit::SetDefaults()
{
    m_Kind = kKindPit;
    m_Name.clear();
    m_DataComplete = 0;
    m_PitKind = kOnGrade;
    m_FamilyIndex = m_SizeIndex = -1;
    m_OldPitTypeIndex = 0;
    for (float& c : m_Coefficients) c = kNotGiven;
    m_BlockingFactor = 0.0f;
    m_UsesDefaultBlocking = 1;
    BoltDownLid() = 0;
    m_FullDepth = -0.001f;
    // These values mean that no safe depth was set. For a sag pit PrepareForRun replaces anything
    // outside 0.05 to 5 by a depth derived from the full depth.
    m_MinorSafeDepth = m_MajorSafeDepth = 99999.0f;
    m_HasPondTable = 0;
    m_Ku = 1.5f;
    m_PartFullMethod = kMultiplyKu;
    // The minimum fall is read at the moment the pit is set up; a later change of
    // g_MinFallAcrossPits does not reach this field.
    m_NominalLoss = g_MinFallAcrossPits + 5.0f;
    m_FactorText.assign(1, '1');
    m_FactorValue = 1.0f;
    m_InflowAlignment = -1;
    m_KuLocked = 0;
    m_PitIs = kPitNew;
    m_OwnFall = 0;
    m_ImportedWithFamilies = 1;
    m_StoredVolume = m_CapturedFlow = m_PeakStoredVolume = m_PeakSurfaceInflow = m_RunValue = 0.0f;
    m_MinInletCapacity = 0.0f;
    m_FreeboardLimitLevel = 0.0f;
    m_WaterLost = m_SurfaceOverflow = m_CapacityLimited = m_DesignTooSmall = m_InletDataGiven = 0;
    m_RunStorm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The record

void CPit::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        WritePitPart(ar);
    else
        ReadPitPart(ar);
}

// The order and the types written here are the file format, and ReadPitPart must take the fields
// in the same order. A new field needs a place in both, with a version test on the reading side so
// that older files still load.
void CPit::WritePitPart(CArchive& ar)
{
    ar << m_SurfaceLevelText << m_ImportedWithFamilies << m_Comments;
    for (float c : m_Coefficients) ar << c;
    ar << m_BlockingFactor << m_PitKind << m_BaseFlowOn << m_UserInflowOn << m_Ku << m_OldPitTypeIndex;
    ar << m_UsesDefaultBlocking << BoltDownLid();
    if (g_PitDataFormat >= 1) {
        ar << m_FamilyIndex << m_SizeIndex << m_PitIs << m_FullDepth << m_NominalLoss << m_PartFullMethod
           << m_FactorText;
    } else {
        ar << m_FullDepth;
    }
    const bool sag = m_PitKind == kSag;
    if (ModelResultsStored()) {
        const auto n = static_cast<std::size_t>(CheckedRunStormCount(ar));
        if (sag)
            for (std::size_t k = 0; k < n; ++k) ar << ValueAt(m_StormStoredVolume, k, 0.0f);
        ar << m_RunValue;
    }
    if (g_ResultsAvailable) {
        const auto n = static_cast<std::size_t>(CheckedRunStormCount(ar));
        for (std::size_t k = 0; k < n; ++k) ar << ValueAt(m_PeakPondingDepth, k, kNotGiven);
    }
    // Taking the shorter of the two vectors keeps the pairs whole. A count of zero is written for
    // a pit without a table, and the reader takes it as no table.
    const std::size_t points = m_HasPondTable ? std::min(m_PondElevations.size(), m_PondAreas.size()) : 0;
    ar << static_cast<std::int32_t>(points);
    for (std::size_t i = 0; i < points; ++i) ar << m_PondElevations[i] << m_PondAreas[i];
    ar << m_ChartText << m_InflowAlignment << m_PitWidthText << m_KuLocked;
    if (g_ResultsAvailable && sag) {
        const bool holdsSeries = !m_StepSeries.empty();
        ar << (holdsSeries ? 1 : 0);
        if (holdsSeries) {
            const int n = CheckedRunStormCount(ar);
            for (int j = 0; j < n; ++j) {
                const auto index = static_cast<std::size_t>(j);
                const bool present = index < m_StepSeries.size() && !m_StepSeries[index].empty();
                ar << (present ? 1 : 0);
                if (!present) continue;
                // The length comes from the storm's step count and not from the vector: with 200
                // steps and 150 stored values, 50 zeros follow, and values beyond step 200 are
                // dropped. The count and the values written therefore agree.
                const int steps = std::max(g_StepCounts[j], 0);
                ar << steps;
                for (int i = 0; i < steps; ++i) ar << ValueAt(m_StepSeries[index], static_cast<std::size_t>(i), 0.0f);
            }
            ar << m_PeakStoredVolume;
        }
    }
    ar << m_OwnFall << m_OwnFallText << m_MinorSafeDepth << m_MajorSafeDepth;
}

void CPit::ReadPitPart(CArchive& ar)
{
    // Each version test below decides whether a field is present in the file. A wrong limit would
    // shift the reading of everything after it, so the tests must stay in step with the layouts
    // they describe.
    const double v = VersionNumber(g_FileVersion);
    // 1. to 7.
    ar >> m_SurfaceLevelText;
    // Worked out at once because the pond volume further down is taken at the surface level plus
    // the full depth.
    m_SurfaceLevel = SurfaceLevelForRun();
    ar >> m_ImportedWithFamilies >> m_Comments;
    for (float& c : m_Coefficients) ar >> c;
    ar >> m_BlockingFactor >> m_PitKind;
    // Older sag records carry 12 * 3 * 4 = 144 bytes here that are not used; they are passed over
    // so that the next field is read from its right place.
    if (m_PitKind == kSag && v < 2000.16) SkipBytes(ar, 12 * 3 * 4);
    if (v < 1.25) {
        ar.ReadInt();
        ar >> m_BaseFlow;
    }
    ar >> m_BaseFlowOn >> m_UserInflowOn;
    if (v < 1.25) m_InflowHydrograph.Serialize(ar);
    if (v < 1.02) ar.ReadInt();
    // 8. to 11.
    m_Ku = v > 1.02 ? ar.ReadFloat() : 1.5f;
    if (v > 99.212) {
        ar >> m_OldPitTypeIndex;
        const int count = static_cast<int>(g_OldPitTypeList.size());
        // An index beyond the loaded list falls back to the last entry. With an empty list there
        // is nothing to compare with, so the index stays as read.
        if (count > 0 && m_OldPitTypeIndex >= count) m_OldPitTypeIndex = count - 1;
    }
    m_UsesDefaultBlocking = v > 99.22 ? ar.ReadInt() : 0;
    if (v > 2000.14)
        ar >> BoltDownLid();
    else
        BoltDownLid() = m_Coefficients[0] == 0.0f && m_Coefficients[1] == 0.0f && m_Coefficients[2] == 0.0f ? 1 : 0;
    // 12.
    if (g_PitDataFormat >= 1) {
        ar >> m_FamilyIndex >> m_SizeIndex >> m_PitIs >> m_FullDepth;
        if (m_FullDepth < 0.0f) m_FullDepth = 0.0f;
        if (v > 2001.01) {
            ar >> m_NominalLoss >> m_PartFullMethod;
        } else {
            // Records without these two fields get the nominal loss method, which differs from the
            // kMultiplyKu that SetDefaults gives a new pit.
            m_PartFullMethod = kNominalLoss;
            m_NominalLoss = g_MinFallAcrossPits + 5.0f;
        }
        if (v > 2003.36) ar >> m_FactorText;
    } else {
        if (v > 2001.011) {
            ar >> m_FullDepth;
            if (m_FullDepth < 0.0f) m_FullDepth = 0.0f;
        } else {
            m_FullDepth = 0.0f;
        }
        m_PartFullMethod = kNominalLoss;
    }
    const bool sag = m_PitKind == kSag;
    // 13. and 14.
    if (ModelResultsStored() && v > 2005.14) {
        const int n = CheckedRunStormCount(ar);
        if (sag) {
            ar.CheckCount(static_cast<std::uint64_t>(n), sizeof(float));
            m_StormStoredVolume.assign(static_cast<std::size_t>(n), 0.0f);
            for (float& value : m_StormStoredVolume) ar >> value;
        }
        ar >> m_RunValue;
    }
    if (g_ResultsAvailable && v > 2005.15) {
        const int n = CheckedRunStormCount(ar);
        ar.CheckCount(static_cast<std::uint64_t>(n), sizeof(float));
        // The vector gets one entry more than the record holds, at the index GetInfoText reads for
        // two or more storms. The extra entry starts as not given.
        m_PeakPondingDepth.assign(static_cast<std::size_t>(n) + 1, kNotGiven);
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) ar >> m_PeakPondingDepth[k];
    }
    // 15.
    if (v > 2006.03 && v < 2006.06) {
        const int n = ReadCheckedCount(ar, 2 * sizeof(float), m_Name, "old table points");
        SkipBytes(ar, 4);
        for (int i = 0; i < 3; ++i) ar.ReadString();
        ar.CheckCount(static_cast<std::uint64_t>(n), 2 * sizeof(float));
        SkipBytes(ar, static_cast<std::size_t>(n) * 2 * sizeof(float));
    }
    // 16.
    m_PondElevations.clear();
    m_PondAreas.clear();
    m_HasPondTable = 0;
    if (v > 2006.12) {
        const int count = ReadCheckedCount(ar, 2 * sizeof(float), m_Name, "pond table points");
        m_PondElevations.resize(static_cast<std::size_t>(count));
        m_PondAreas.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) ar >> m_PondElevations[i] >> m_PondAreas[i];
        if (count > 0) {
            m_HasPondTable = 1;
            if (sag) {
                // For a sag pit with a table the fourth coefficient is replaced by the table's
                // volume at full depth, so the stored figure gives way to the table. The table and
                // m_HasPondTable must be set before this call, otherwise the volume would come
                // from the frustum formula.
                const float volume = PondVolumeAtLevel(m_SurfaceLevel + m_FullDepth);
                // Cut to whole litres without passing through an int, which a pond of any size
                // would overflow.
                m_Coefficients[3] = std::trunc(volume * 1000.0f + 0.001f) / 1000.0f;
            }
        }
    }
    // 17. and 18.
    if (v > 2008) ar >> m_ChartText >> m_InflowAlignment >> m_PitWidthText;
    m_KuLocked = v >= 2020.05 ? ar.ReadInt() : 0;
    // 19.
    m_StepSeries.clear();
    if (g_ResultsAvailable && sag && v > 2008.07) {
        if (ar.ReadInt() == 1) {
            const int n = CheckedRunStormCount(ar);
            m_StepSeries.resize(static_cast<std::size_t>(n));
            for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
                // Files up to 2016.05 have no flag per storm, so a series is read for every storm.
                const bool present = v > 2016.05 ? ar.ReadInt() == 1 : true;
                if (!present) continue;
                const int steps = ReadCheckedCount(ar, sizeof(float), m_Name, "steps");
                // Records of this one version have four more bytes after the step count. The
                // version is compared as text, which avoids an equality test on a floating-point
                // number.
                if (g_FileVersion == "2016.051") SkipBytes(ar, 4);
                ar.CheckCount(static_cast<std::uint64_t>(steps), sizeof(float));
                m_StepSeries[j].resize(static_cast<std::size_t>(steps));
                for (float& value : m_StepSeries[j]) ar >> value;
            }
            if (v > 2010.03) ar >> m_PeakStoredVolume;
        }
    }
    // 20. and 21.
    if (v > 2016.02) ar >> m_OwnFall >> m_OwnFallText;
    // Files from before the safe depths were stored take the full depth for the minor storms and
    // 0.05 more for the major ones: a full depth of 0.2 gives 0.2 and 0.25.
    m_MinorSafeDepth = v > 2017.08 ? ar.ReadFloat() : m_FullDepth;
    m_MajorSafeDepth = v > 2017.12 ? ar.ReadFloat() : m_FullDepth + 0.05f;
    if (m_MajorSafeDepth < 0.01f) m_MajorSafeDepth = m_FullDepth + 0.05f;
}

// ---------------------------------------------------------------------------------------------
// Copies and working copies

void CPit::CopyStructureData(const CPit* other)
{
    if (!other || other == this) return;
    CopyNodeData(other);
    m_KuLocked = other->m_KuLocked;
    BoltDownLid() = other->BoltDownLid();
    m_UsesDefaultBlocking = other->m_UsesDefaultBlocking;
    m_Ku = other->m_Ku;
    m_Comments = other->m_Comments;
    // The coefficients, the blocking factor, the kind and the family and size indices go over
    // together, since ComputeInletCapacity needs them all to give the copy the same capacity. The
    // pond table is copied by value, so the two pits share no storage.
    std::copy(std::begin(other->m_Coefficients), std::end(other->m_Coefficients), std::begin(m_Coefficients));
    m_FullDepth = other->m_FullDepth;
    m_BlockingFactor = other->m_BlockingFactor;
    m_PitKind = other->m_PitKind;
    m_OldPitTypeIndex = other->m_OldPitTypeIndex;
    m_FamilyIndex = other->m_FamilyIndex;
    m_SizeIndex = other->m_SizeIndex;
    m_StoredVolume = other->m_StoredVolume;
    m_BaseFlowOn = other->m_BaseFlowOn;
    m_UserInflowOn = other->m_UserInflowOn;
    m_HasPondTable = other->m_HasPondTable;
    m_PondElevations = other->m_PondElevations;
    m_PondAreas = other->m_PondAreas;
    m_SurfaceLevel = other->m_SurfaceLevel;
    m_OwnFall = other->m_OwnFall;
    m_OwnFallText = other->m_OwnFallText;
}

// Must come before the results are merged: MergeWorkingCopyResults writes a storm's verdicts and
// stored volume just where a slot exists and otherwise drops them. Negative counts are treated as
// none.
void CPit::BeginWorkingCopies(int count)
{
    const auto storms = static_cast<std::size_t>(std::clamp(g_RunStormCount, 0, kMaxRunStorms));
    if (m_PitKind == kSag) m_StormStoredVolume.assign(storms, 0.0f);
    m_StormVerdicts.assign(static_cast<std::size_t>(std::max(count, 0)), StormVerdicts());
}

// Swapping with an empty vector releases the memory, which clear() need not do.
void CPit::ForgetWorkingCopyResults() { std::vector<StormVerdicts>().swap(m_StormVerdicts); }

std::unique_ptr<cadshape> CPit::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CPit>();
    copy->CopyStructureData(this);
    if (m_PitKind == kSag)
        copy->m_StormStoredVolume.assign(static_cast<std::size_t>(std::clamp(g_RunStormCount, 0, kMaxRunStorms)), 0.0f);
    return copy;
}

// The copy index serves as the storm index in the per-storm vectors. Peaks are merged by maximum
// and flags are only raised, so those results do not depend on the order in which the copies are
// merged.
void CPit::MergeWorkingCopyResults(int copyIndex)
{
    Node::MergeWorkingCopyResults(copyIndex);
    auto* copy = dynamic_cast<CPit*>(GetWorkingCopy(copyIndex));
    if (!copy) return;
    const auto k = static_cast<std::size_t>(copyIndex);
    // The pit ends the run holding the last storm's stored volume.
    if (copyIndex == GetWorkingCopyCount() - 1) m_StoredVolume = copy->m_StoredVolume;
    if (k < m_StormVerdicts.size()) m_StormVerdicts[k] = {copy->m_CapacityLimited, copy->m_SurfaceOverflow};
    m_PeakStoredVolume = std::max(m_PeakStoredVolume, copy->m_PeakStoredVolume);
    if (k < m_PeakPondingDepth.size() && k < copy->m_PeakPondingDepth.size())
        m_PeakPondingDepth[k] = copy->m_PeakPondingDepth[k];
    if (copy->m_WaterLost) m_WaterLost = 1;
    // In ensemble mode with selection mode 0, one storm of the ensemble does not mark the whole
    // pit as limited or too small. Its capacity verdict is still kept in m_StormVerdicts above.
    if (!g_EnsembleMode || g_StormSelectionMode != 0) {
        if (copy->m_CapacityLimited) m_CapacityLimited = 1;
        if (copy->m_DesignTooSmall) m_DesignTooSmall = 1;
    }
    m_PeakSurfaceInflow = std::max(m_PeakSurfaceInflow, copy->m_PeakSurfaceInflow);
    if (m_PitKind == kSag && k < m_StormStoredVolume.size()) m_StormStoredVolume[k] = copy->m_StoredVolume;
}

// ---------------------------------------------------------------------------------------------
// Data base, validation and texts

const CPitSize* CPit::GetPitSize() const
{
    // A new pit has the family index -1, so null is an ordinary result here and the callers check
    // for it.
    if (m_FamilyIndex < 0 || m_FamilyIndex >= static_cast<int>(g_PitFamilyList.size())) return nullptr;
    const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_FamilyIndex)].get();
    return family ? family->GetSize(m_SizeIndex) : nullptr;
}

// Refreshes the coefficients from the chosen size. When no size is found the present values stay,
// so a pit whose family is gone keeps what it had. For a sag pit the fourth coefficient is not
// touched, because ReadPitPart may have put the pond volume there.
void CPit::LoadCapacityCoefficients()
{
    if (m_PitKind == kIlludas) return;
    const CPitSize* size = GetPitSize();
    if (!size) return;
    if (m_PitKind == kSag) {
        m_Coefficients[0] = size->m_VCAP1;
        m_Coefficients[1] = size->m_VCAP2;
        m_Coefficients[2] = size->m_VCAP3;
    } else {
        m_Coefficients[0] = size->m_CAP1;
        m_Coefficients[1] = size->m_CAP2;
        m_Coefficients[2] = size->m_CAP3;
        m_Coefficients[3] = size->m_CAP4;
    }
}

void CPit::ValidateData()
{
    const bool hasInlet = m_PitKind == kSag || m_PitKind == kOnGrade;
    bool complete = !m_SurfaceLevelText.empty();
    // Overflow routes alone do not drain a pit: it counts as incomplete when it has routes but
    // neither an outgoing link nor a device link.
    if (!m_OutgoingLink && !m_OutgoingRoutes.IsEmpty() && !GetDeviceLink()) complete = false;
    if (hasInlet) {
        if (g_PitDataFormat == 0 && m_Coefficients[0] < -9998.0f) complete = false;
        if (g_PitDataFormat > 0 && (m_FamilyIndex < 0 || m_SizeIndex < 0)) complete = false;
    }
    m_DataComplete = complete ? 1 : 0;
    m_InletDataGiven = 0;
    if (hasInlet) {
        if (g_PitDataFormat == 0)
            m_InletDataGiven = m_Coefficients[0] >= -9998.0f ? 1 : 0;
        else
            m_InletDataGiven = m_FamilyIndex >= 0 && !m_SurfaceLevelText.empty() ? 1 : 0;
    }
}

float CPit::GetOwnValueOrDefault()
{
    return m_OwnFall ? static_cast<float>(TextToDouble(m_OwnFallText)) : g_MinFallAcrossPits;
}

void CPit::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    Node::GetLabelText(line1, line2, colour);
}

bool CPit::GetInfoText(std::string& text, std::string& title)
{
    // The array is indexed by m_PitKind, so its order must follow kIlludas, kSag and kOnGrade.
    static const char* const kKindNames[] = {" (Illudas)", " (sag)", " (on-grade)"};
    title = m_Name;
    if (m_PitKind >= kIlludas && m_PitKind <= kOnGrade) title += kKindNames[m_PitKind];
    const bool hasInlet = m_PitKind == kSag || m_PitKind == kOnGrade;
    text.clear();
    if (hasInlet && g_PitDataFormat > 0) {
        const CPitFamily* family = m_FamilyIndex >= 0 && m_FamilyIndex < static_cast<int>(g_PitFamilyList.size())
                                       ? g_PitFamilyList[static_cast<std::size_t>(m_FamilyIndex)].get()
                                       : nullptr;
        const CPitSize* size = family ? family->GetSize(m_SizeIndex) : nullptr;
        text += family ? family->m_Name : std::string();
        text += Format("\n%s\n", size ? size->m_Name.c_str() : "");
    }
    text += Format("Surface RL = %s", m_SurfaceLevelText.c_str());
    if (BoltDownLid()) text += ", bolt down lid";
    text += Format("\nKu = %.1f", m_Ku);
    if (hasInlet) text += Format(", \tBlockage = %.0f%%", m_BlockingFactor * 100.0);
    if (m_PitKind == kSag) {
        const float volume = FullPondVolume();
        text += volume < 10.0f ? Format("\nFull Volume = %.1f cu.m,", volume) : Format("\nFull Volume = %.0f cu.m,", volume);
        text += Format(" \tFull Depth = %.1f m", m_FullDepth);
    }
    if (hasInlet && g_ResultsAvailable) {
        // With five storms the entry at index 5, one past the single storms, is shown; with one
        // storm or none the entry at index 0.
        const std::size_t k = g_RunStormCount >= 2 ? static_cast<std::size_t>(g_RunStormCount) : 0;
        const float peak = ValueAt(m_HighestLevelPerStorm, k, kNotGiven);
        const float surface = SurfaceLevelForRun();
        // A surface at 50 and a peak at 49.85 show a freeboard of 0.150, where the small addition
        // does not reach the third decimal. A peak above the surface shows 0 instead of a negative
        // freeboard.
        text += Format("\n\nPeak HGL = %.2fm, \tMin. freeboard = %.3fm", peak, std::max(0.0f, surface - peak + 0.0001f));
        if (m_PitKind == kSag) {
            const float ponded = ValueAt(m_PeakPondingDepth, k, 0.0f);
            // Outside the full unsteady model the ponding depth stops at the full depth, so a pond
            // that has reached it is reported as deeper than that and not as exactly that deep.
            if (FullUnsteadyModel() || m_FullDepth > ponded)
                text += Format("\nPeak ponded depth = %.2fm", ponded);
            else
                text += Format("\nPeak ponded depth > %.2fm", m_FullDepth);
        }
    }
    return true;
}

float CPit::EstimateSagPitArea() const
{
    if (m_PitKind != kSag || g_PitDataFormat <= 0) return -1.0f;
    const double c = ComputeInletCapacity(0.1f);
    // The side grows in proportion to the capacity at 0.1 m depth: 0.539 gives 10 * 0.0625 = 0.625
    // and an area of 0.39. Blocking lowers the capacity and so the estimated area too.
    const double side = c / 0.0539 * 0.0625;
    return static_cast<float>(side * side);
}

// ---------------------------------------------------------------------------------------------
// Imported rows

bool CPit::ValidateImportRow(const ImportRow& row, std::string& report)
{
    if (g_PitDataFormat == 0) return ValidateOldImportRow(row, report);
    report = Format("%s %s ", row.Cell(0).c_str(), row.Cell(1).c_str());
    const std::string& type = row.Cell(1);
    enum { kRowOnGrade, kRowSag, kRowIlludas } kind;
    if (type.find("OnGrade") != std::string::npos)
        kind = kRowOnGrade;
    else if (type.find("Sag") != std::string::npos)
        kind = kRowSag;
    else if (type.find("Illudas") != std::string::npos)
        kind = kRowIlludas;
    else
        return false;

    // The base inflow (cell 8) may be left out: the XML network file names it only when above 0,
    // and a pit keeps its own base inflow when the cell is empty.
    static constexpr int kOnGradeRequired[] = {2, 6, 9, 10, 11};
    static constexpr int kSagRequired[] = {2, 4, 6, 7, 9, 10, 11};
    static constexpr int kIlludasRequired[] = {8};
    const bool complete = kind == kRowOnGrade ? CheckRequiredFields(report, row, kOnGradeRequired)
                          : kind == kRowSag   ? CheckRequiredFields(report, row, kSagRequired)
                                              : CheckRequiredFields(report, row, kIlludasRequired);
    if (!complete) return false;

    bool ok = true;
    // A value out of range is marked in the report and the checks go on, so one import lists the
    // row's other bad cells as well.
    auto check = [&](int cell, const char* minText, const char* maxText) {
        if (CheckNumberTextInRange(row.Cell(cell), nullptr, minText, maxText, true, false)) return;
        report += "\t?? " + row.Cell(cell) + " ??";
        ok = false;
    };
    const bool sag = kind == kRowSag;
    check(5, "-5", "100");
    check(6, "-999.0", "20000");
    if (sag) check(7, "0.05", "5");
    check(8, "0", "999");
    if (sag) check(4, "0.25", "99999");
    if (kind != kRowIlludas) check(9, "0", "1");
    if (sag) {
        check(17, "200", "9999");
        check(19, "0.05", "5");
        check(20, "0.05", "5");
    }
    report += "\r\n";
    return ok;
}

bool CPit::ValidateOldImportRow(const ImportRow& row, std::string& report)
{
    report = Format("%s %s ", row.Cell(0).c_str(), row.Cell(1).c_str());
    const std::string& type = row.Cell(1);
    const bool onGrade = type.find("OnGrade") != std::string::npos;
    const bool sag = !onGrade && type.find("Sag") != std::string::npos;
    const bool illudas = !onGrade && !sag && type.find("Illudas") != std::string::npos;
    if (onGrade) {
        static constexpr int kRequired[] = {2, 3, 4, 5, 8, 9, 10};
        if (!CheckRequiredFields(report, row, kRequired)) return false;
    }
    bool ok = true;
    auto check = [&](int cell, const char* minText, const char* maxText) {
        if (CheckNumberTextInRange(row.Cell(cell), nullptr, minText, maxText, true, false)) return;
        report += "\t?? " + row.Cell(cell) + " ??";
        ok = false;
    };
    // The old layout keeps similar limits in other cells: the range -999.0 to 20000 applies to
    // cell 8 instead of 6, and 0 to 1 to cell 10 instead of 9. Cell numbers must not be carried
    // over from ValidateImportRow.
    check(7, "-5", "100");
    check(8, "-999.0", "20000");
    check(9, "0", "999");
    if (!illudas) {
        for (int cell : {2, 3, 4}) check(cell, "-10", "999");
        if (sag) check(6, "0", "9999");
        if (onGrade) check(5, "-10", "999");
        check(10, "0", "1");
    }
    report += "\r\n";
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Runs

float CPit::RunStepMinutes() const
{
    return m_RunStorm ? m_RunStorm->m_ComputationStep : 5.0f;
}

// Sets the values that the step functions rely on and empties the pond. Without it a second run
// would start with the water left by the first, and a changed surface level or factor text would
// go unnoticed.
void CPit::PrepareForRun(CStorm* storm)
{
    Node::PrepareForRun(storm);
    m_RunStorm = storm;
    m_FactorValue = static_cast<float>(TextToDouble(m_FactorText));
    m_SurfaceLevel = SurfaceLevelForRun();
    m_StoredVolume = 0.0f;
    // A bolted lid holds the water in, so its limit is set far above any level a run would reach.
    m_FreeboardLimitLevel = BoltDownLid() ? 999999.0f : m_SurfaceLevel - g_MinPitFreeboard;
    if (m_PitKind == kSag) {
        m_MinInletCapacity = 0.0f;
        // With a full depth of 0.2, an unset minor depth of 99999 becomes 0.2 and an unset major
        // depth becomes 0.25. A depth between 0.05 and 5 is kept.
        if (m_MinorSafeDepth < 0.05f || m_MinorSafeDepth > 5.0f) m_MinorSafeDepth = m_FullDepth;
        if (m_MajorSafeDepth < 0.05f || m_MajorSafeDepth > 5.0f) m_MajorSafeDepth = m_FullDepth + 0.05f;
    }
}

// The meaning of x depends on the pit: ponded depth for a sag pit with a size, ponded volume for a
// sag pit of the old format, approach flow on grade. A given size is tried in place of the pit's
// own, which lets a design run compare sizes without changing the pit.
float CPit::ComputeInletCapacity(float x, const CPitSize* size) const
{
    const float b = m_BlockingFactor;
    // Leaving here for a fully blocked inlet also keeps the division by the open share further
    // down from dividing by zero.
    if (BoltDownLid() || b > 0.9999f) return 0.0f;
    if (m_PitKind == kIlludas) return 9999.0f;
    const float open = 1.0f - b;
    if (m_PitKind == kSag) {
        if (g_PitDataFormat == 0) {
            if (x < 0.0f) return 0.0f;
            return open * (m_Coefficients[0] + m_Coefficients[1] * std::pow(x, m_Coefficients[2]));
        }
        if (x < 0.0f) return 0.0f;
        if (!size) size = GetPitSize();
        if (!size) return 0.0f;
        const std::vector<float>& d = size->m_SagDepth;
        const std::vector<float>& c = size->m_SagCapacity;
        const int n = static_cast<int>(std::min(d.size(), c.size()));
        if (n < 2) return 0.0f;
        if (n == 2) {
            if (std::fabs(c[1] - c[0]) < 0.001f) return open * c[1];
            // Two points give a straight line, which also goes on beyond them. Depths 0 and 0.2
            // with capacities 0 and 0.1 give 0.05 at a depth of 0.1, and half of that at 50 %
            // blockage.
            return open * (c[0] + (x - d[0]) / (d[1] - d[0]) * (c[1] - c[0]));
        }
        const int e = CentrePoint(d, x);
        float g = ParabolaAt(d, c, e, x);
        const auto next = static_cast<std::size_t>(e + 1);
        // This applies beyond the last point, where a parabola that bends down would let the
        // capacity fall as the water rises. The last capacity of the table is the least that is
        // used there.
        if (x > d[next]) g = std::max(g, c[next]);
        return open * std::max(0.0f, g);
    }
    // On-grade
    if (g_PitDataFormat == 0) {
        return open * (m_Coefficients[0] + m_Coefficients[1] * x + m_Coefficients[2] * std::pow(x, m_Coefficients[3]));
    }
    if (!size) size = GetPitSize();
    if (!size) return 0.0f;
    // In this mode the table is read at the flow per open share. With a flow of 0.1 and half the
    // inlet blocked it is read at 0.2; a captured flow of 0.15 there gives 0.075 in the end.
    if (g_OnGradeBlockageMode) x /= open;
    const std::vector<float>& a = size->m_OnGradeFlow;
    const std::vector<float>& q = size->m_OnGradeCaptured;
    const int n = static_cast<int>(std::min(a.size(), q.size()));
    if (n < 2) return 0.0f;
    // Where the second point captures its whole flow, the start of the table is a straight line of
    // full capture. Using x itself avoids the small deviations of a parabola fitted across the
    // bend.
    if (x <= a[1] && std::fabs(a[1] - q[1]) < 0.001f) return open * x;
    if (n == 2) {
        if (std::fabs(q[1] - q[0]) < 0.001f) return open * q[1];
        return open * (q[0] + (x - a[0]) / (a[1] - a[0]) * (q[1] - q[0]));
    }
    const int e = CentrePoint(a, x);
    // An inlet cannot capture more than arrives, which a fitted parabola might give between the
    // points.
    float h = std::min(x, ParabolaAt(a, q, e, x));
    const auto next = static_cast<std::size_t>(e + 1);
    if (x > a[next]) h = std::max(h, q[next]);
    return open * h;
}

// Wraps ComputeInletCapacity for use within a run: for a sag pit x is the ponded volume and is
// turned into a depth first, while other pits pass their approach flow straight through.
float CPit::ComputeStepInletCapacity(float x, const CPitSize* size) const
{
    if (m_PitKind != kSag) return ComputeInletCapacity(x, size);
    float depth = PondingDepthFor(x);
    bool depthLimited = false;
    // The Rational Method reads the sag inlet at a fixed depth whatever the stored volume. With a
    // full depth of 0.3 and a minor safe depth of 0.2, storm set 2 reads it at 0.2; a safe depth
    // above the full depth changes nothing.
    if (RationalMethodIsDefault()) {
        depth = m_FullDepth;
        if (g_RunStormSet == 2 && m_MinorSafeDepth < depth) {
            depth = m_MinorSafeDepth;
            depthLimited = true;
        }
        if (g_RunStormSet == 1 && g_LiteHydraulics == 0 && m_MajorSafeDepth < depth) {
            depth = m_MajorSafeDepth;
            depthLimited = true;
        }
    }
    if (g_PitDataFormat == 0) {
        // The old sag relation VCAP1 + VCAP2 x^VCAP3 is a relation of the ponded volume (m³), as the
        // data base and its wizard define it: it is read at the volume itself, held to the full
        // ponded volume as the depth is held to the full depth, or under the Rational Method at the
        // full volume or the volume up to the safe depth of the run.
        float volume = x;
        if (RationalMethodIsDefault())
            volume = depthLimited ? PondVolumeAtLevel(m_SurfaceLevel + depth) : FullPondVolume();
        else if (!FullUnsteadyModel())
            volume = std::min(volume, FullPondVolume());
        return std::max(0.0f, ComputeInletCapacity(volume, size));
    }
    return std::max(0.0f, ComputeInletCapacity(depth, size));
}

// Must be called step by step in time order, since the stored volume left by one step feeds the
// next. The flow argument is only read; the results go to the outlet's series, the peaks,
// m_StoredVolume and m_CapturedFlow.
void CPit::PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex)
{
    if (FullUnsteadyModel()) return;
    const float q = flow;
    const float stepSeconds = RunStepMinutes() * 60.0f;
    float captured = 0.0f;
    float& v = m_StoredVolume;
    if (m_PitKind == kIlludas) {
        captured = q + (g_TimeStep > 0.0f ? v / (g_TimeStep * 60.0f) : 0.0f);
        v = 0.0f;
    } else if (m_PitKind == kSag) {
        // The capacity is taken at the start volume and again at an estimated end volume, and the
        // larger one counts. With q = 0.1, an empty pond, c0 = 0.04 and a step of 60 s, w is 3.6.
        // If c1 is 0.06 there, 0.06 is captured and 0.04 * 60 = 2.4 stays ponded.
        const float c0 = std::max(0.0f, ComputeStepInletCapacity(v));
        float w = std::min(FullPondVolume(), std::max(0.0f, (q - c0) * stepSeconds + v));
        if (g_RunPurpose == 6) {
            if (g_RunStormSet == 2) w = std::min(w, PondVolumeAtLevel(m_SurfaceLevel + m_MinorSafeDepth));
            if (g_RunStormSet == 1 && g_LiteHydraulics == 0)
                w = std::min(w, PondVolumeAtLevel(m_SurfaceLevel + m_MajorSafeDepth));
        }
        const float c1 = ComputeStepInletCapacity(w);
        // The inlet can take no more than the inflow plus what is already ponded, spread over the
        // step. This keeps the volume from being drained below zero.
        captured = std::min(q + (stepSeconds > 0.0f ? v / stepSeconds : 0.0f), std::max(c0, c1));
        if (BoltDownLid()) captured = 0.0f;
        v += (q - captured) * stepSeconds;
    } else {
        captured = std::max(0.0f, std::min(q, ComputeStepInletCapacity(q)));
        if (BoltDownLid()) captured = 0.0f;
        // On grade nothing is carried over: the volume is just what passed the inlet in this step
        // and replaces the earlier value.
        v = (q - captured) * stepSeconds;
    }
    v = std::max(0.0f, v);
    captured = std::max(0.0f, captured);

    if (CConveyance* outlet = m_OutgoingLink) {
        float out = captured + static_cast<float>(extraFlow);
        if (std::fabs(out) < 1e-5f) out = 0.0f;
        if (RationalMethodIsDefault()) {
            out -= m_RationalFlowCorrection;
            if (out < -0.0001f) out = 0.0f;
        }
        float* at = SeriesEntry(outlet, step);
        if (at) *at = out;
        // A second outlet pipe takes its share of the flow by the discharges of the two pipes.
        CPipe* mainPipe = outlet->m_Kind == kKindPipe ? ElementAs<CPipe>(outlet) : nullptr;
        CPipe* twinPipe = m_TwinPipe && m_TwinPipe->m_Kind == kKindPipe ? ElementAs<CPipe>(m_TwinPipe) : nullptr;
        const float* twinAt = twinPipe ? SeriesEntry(twinPipe, step) : nullptr;
        // The total must stand in the main pipe's series before the split, and the flow is read
        // back afterwards because the split changes that entry. Otherwise the main pipe's peak
        // would include the twin's share.
        if (mainPipe && twinAt && at) {
            ComputeTwinPipeFlowSplit(mainPipe, twinPipe, step);
            out = *at;
            RaisePeakFlows(*twinPipe, *twinAt, runStormIndex);
        }
        RaisePeakFlows(*outlet, out, runStormIndex);
    }
    m_CapturedFlow = captured;
}

CConveyance* CPit::FirstOutgoingRoute() const
{
    for (CConveyance* route : m_OutgoingRoutes)
        if (route && route->m_Kind == kKindOverflowRoute) return route;
    return nullptr;
}

// Adds up what reaches the inlet in one step: the catchment, the base flow and user inflow where
// switched on, and the incoming overflow routes. Elements without a series add nothing.
float CPit::ComputeApproachFlow(int step, float timeStep, bool inDesign) const
{
    float flow = 0.0f;
    if (const float* catchment = SeriesEntry(m_Catchment, step)) flow += *catchment;
    if (m_BaseFlowOn) flow += m_BaseFlow;
    if (m_UserInflowOn) flow += GetInflowHydrographValue(step, timeStep);
    const bool rational = RationalMethodIsDefault();
    for (CConveyance* route : m_IncomingLinks) {
        if (!route || route->m_Kind != kKindOverflowRoute) continue;
        const int method = GetRouteRoutingMethod(*route);
        const int lag = route->m_RoutingLag;
        // With a lag of 3 and method 0, step 5 takes the route's flow of step 2. At step 2 nothing
        // has arrived yet in a normal run, while a design run reads the routed outflow instead.
        // Method 1 uses routing in a normal run even under the Rational Method.
        const bool routed = inDesign ? (method != 0 && !rational) || step < lag
                                     : method == 1 || (method != 0 && !rational);
        if (routed) {
            flow += GetRouteRoutedOutflow(*route, step);
        } else if (step >= lag) {
            if (const float* lagged = SeriesEntry(route, step - lag)) flow += *lagged;
        }
    }
    return flow;
}

void CPit::SplitApproachFlow(int step, float timeStep)
{
    CConveyance* route = FirstOutgoingRoute();
    if (!route) return;
    // Once the water level in the pit is at the surface, the inlet capacity no longer decides the
    // overflow, so the route's entry is left as it is.
    if (m_LevelSeries && step >= 0 && m_LevelSeries[step] > m_SurfaceLevel - 0.0001f) return;
    const float approach = ComputeApproachFlow(step, timeStep, false);
    float capacity = ComputeStepInletCapacity(approach);
    if (capacity < -0.001f) {
        // The storm tasks of a parallel run append to the one list.
        const std::lock_guard lock(RunLock());
        // The test and the addition happen under the same lock, otherwise two storms could both
        // find the name missing and add it twice.
        if (!NameListHolds(g_NegativeCapacityPits, m_Name)) {
            if (!g_NegativeCapacityPits.empty()) g_NegativeCapacityPits += ", ";
            g_NegativeCapacityPits += m_Name;
        }
        capacity = 0.0f;
    }
    // An approach flow of 0.12 and a capacity of 0.08 send 0.04 down the route. A capacity above
    // the flow gives zero, not a negative flow.
    if (float* at = SeriesEntry(route, step)) *at = std::max(0.0f, approach - capacity);
}

bool CPit::HasInfiniteInletCapacity() const
{
    if (m_PitKind != kOnGrade) return false;
    const CPitSize* size = GetPitSize();
    if (!size || size->m_OnGradeFlow.empty() || size->m_OnGradeCaptured.size() != size->m_OnGradeFlow.size())
        return false;
    // A table whose last point captures its whole flow has no limit within its range: 0.5 captured
    // of 0.5 counts as infinite, 0.4 of 0.5 does not.
    return size->m_OnGradeCaptured.back() == size->m_OnGradeFlow.back();
}

// ---------------------------------------------------------------------------------------------
// Design runs

bool CPit::TableEndValue(const CPitSize& size, float& value) const
{
    // Sizes are ranked by the last captured value of their table, so a size without a table cannot
    // be ranked and is passed over by the caller.
    const std::vector<float>& table = m_PitKind == kSag ? size.m_SagCapacity : size.m_OnGradeCaptured;
    if (table.empty()) return false;
    value = table.back();
    return true;
}

// Starting point of a design: SizeInletForStep can only enlarge the inlet, so it has to begin at
// the smallest size. The result is 0 for a pit the design leaves alone, such as an existing one,
// and 1 otherwise.
int CPit::SelectSmallestSize()
{
    if (m_PitIs == kPitExisting) return 0;
    if (m_FamilyIndex < 0 || m_FamilyIndex >= static_cast<int>(g_PitFamilyList.size())) return 0;
    const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_FamilyIndex)].get();
    if (!family || family->GetSizeCount() == 0) return 0;
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < family->GetSizeCount(); ++i) {
        float value = 0.0f;
        const CPitSize* size = family->GetSize(i);
        if (!size || !TableEndValue(*size, value)) continue;
        if (best < 0 || value < bestValue) {
            best = i;
            bestValue = value;
        }
    }
    if (best >= 0) m_SizeIndex = best;
    if (CConveyance* route = FirstOutgoingRoute()) SetRouteDesignPeakFlow(*route, 0.0f);
    return 1;
}

int CPit::SizeInletForStep(float& carried, int step, float timeStep, float allowedRouteFlow)
{
    if (m_PitIs == kPitExisting) return 0;
    if (m_FamilyIndex < 0 || m_FamilyIndex >= static_cast<int>(g_PitFamilyList.size())) return 0;
    const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_FamilyIndex)].get();
    if (!family || family->GetSizeCount() == 0) return 0;

    const float x = m_PitKind == kSag ? m_StoredVolume : ComputeApproachFlow(step, timeStep, true);
    const CPitSize* current = family->GetSize(m_SizeIndex);
    const float c = current ? ComputeStepInletCapacity(x, current) : 0.0f;
    // The wanted capacity is what the present size takes plus the flow still carried over. Working
    // with this sum makes the sizes comparable directly.
    const float demand = c + carried;
    int best = 0;
    float bestCapacity = 0.0f;
    for (int i = 0; i < family->GetSizeCount(); ++i) {
        const float g = ComputeStepInletCapacity(x, family->GetSize(i));
        // Looks for the smallest capacity that meets the demand, or the largest one if none does.
        // For a demand of 0.08 and capacities 0.05, 0.07, 0.10 and 0.12 the choice moves to 0.07
        // and then 0.10, and 0.12 is not taken because 0.10 already suffices.
        if (i == 0 || (bestCapacity < demand && g > bestCapacity) || (g < bestCapacity && g >= demand)) {
            best = i;
            bestCapacity = g;
        }
    }
    // The size changes only for a gain in capacity, so a quiet step does not undo what a heavier
    // one required.
    if (bestCapacity > c) m_SizeIndex = best;
    carried = demand - bestCapacity;
    if (carried <= 0.0f) return 1;

    bool routeOverloaded = false;
    for (CConveyance* route : m_OutgoingRoutes) {
        if (!route || route->m_Kind != kKindOverflowRoute) continue;
        const float* at = SeriesEntry(route, step);
        // Flows up to 0.001 are ignored, so a dry route does not count as overloaded even when the
        // allowed flow is zero.
        if (at && *at > 0.001f && *at > allowedRouteFlow - 0.001f) routeOverloaded = true;
    }
    const float ponded = PondingDepthFor(m_StoredVolume);
    const bool tooDeep = (g_RunStormSet == 2 && ponded > m_MinorSafeDepth + 0.001f) ||
                         (g_RunStormSet == 1 && g_LiteHydraulics == 0 && ponded > m_MajorSafeDepth + 0.001f);
    // Flow left over is accepted as long as the routes and the pond can bear it. The design fails
    // just when one of these limits is passed.
    if (routeOverloaded || tooDeep) {
        m_DesignTooSmall = 1;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Pond

float CPit::GetPondingDepth(float volume, int, int)
{
    return PondingDepthFor(volume);
}

float CPit::PondingDepthFor(float volume) const
{
    const float d = m_FullDepth;
    if (m_PitKind != kSag || d < 0.001f) return 0.0f;
    // A negative volume asks for the depth of the water now stored in the pit.
    float v = volume < 0.0f ? m_StoredVolume : volume;
    const float full = FullPondVolume();
    if (!FullUnsteadyModel()) v = std::min(v, full);
    if (FullUnsteadyModel() && m_HasPondTable && !m_PondElevations.empty()) {
        const double level = PondTableLevelForVolume(m_PondElevations, m_PondAreas, v);
        return static_cast<float>(level - m_SurfaceLevel);
    }
    // The steps of a run ask for the depth of the same volume again and again (an empty or a full
    // pond): it is remembered per thread.
    struct PondDepthTag;
    // The key must hold every value the calculation uses; a missing one would return the depth of
    // another pit. The local tag type keeps these entries apart from other uses of the memo.
    return ThreadMemo<PondDepthTag, 3, float>::Get({v, full, d}, [&] {
        const double d3 = static_cast<double>(d) * d * d;
        // The pond widens upwards so that its volume at depth h is c * ((h + d)³ - d³), which
        // makes the full volume 7 * c * d³. With a full volume of 7 and d = 1, c is 1; a volume of
        // 2.375 gives w = 3.375, whose cube root 1.5 less 1 is a depth of 0.5.
        const double c = full / (7.0 * d3);
        const double w = v + c * d3;
        if (w < 0.001) return 0.0f;
        if (!(c > 0.0)) return d;
        return static_cast<float>(std::max(0.0, std::min<double>(d, std::cbrt(w / c) - d)));
    });
}

float CPit::PondVolumeAtLevel(float z) const
{
    if (m_HasPondTable && !m_PondElevations.empty())
        return static_cast<float>(PondTableVolumeBelow(m_PondElevations, m_PondAreas, z));
    const double d = m_FullDepth;
    if (d < 0.001) return 0.0f;
    // The factor is 3/7: a frustum with base area b, top area 4b and height d holds 7 * b * d / 3.
    // A full volume of 7 and d = 1 give b = 3 and a top of 12. This is the same shape as in
    // PondingDepthFor, so a change to one needs the same change in the other.
    const double b = FullPondVolume() * 0.42857142857142855 / d;
    if (z <= m_SurfaceLevel) return 0.0f;
    return static_cast<float>(ComputeSquareFrustumVolume(b, 4.0 * b, d, z - m_SurfaceLevel));
}

// ---------------------------------------------------------------------------------------------
// The container's refresh after the pit data base changed

void shapelist::UpdatePits()
{
    // Refreshes the stored coefficients alone. The capacity tables need no refresh, since they are
    // looked up through GetPitSize at each use.
    for (cadshape* element = m_Head; element; element = element->m_Next)
        if (element->m_Kind == kKindPit)
            if (auto* pit = dynamic_cast<CPit*>(element)) pit->LoadCapacityCoefficients();
}
