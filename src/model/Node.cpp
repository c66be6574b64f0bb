/*
 * Holds a network node through its whole life: its defaults and stored record, the copies used by
 * runs, its connections, and its drawing, labels and exports. Serialize writes and reads the same
 * field order, with gates on the file version, and its results part depends on the global storm
 * and step counts being set first. For a run, MakeWorkingCopy copies the data, LinkWorkingCopy
 * then joins the copies to each other, and MergeWorkingCopyResults moves the result arrays back to
 * the master. Labels and exports read the merged per-storm values and treat a level of -998 or
 * less as not computed.
 */
#include "model/Node.h"

#include "analysis/Globals.h"
#include "app/MapTransform.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/gis/DBField.h"
#include "model/Shapelist.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "app/MapTransform.h"
#include "app/TextRoutines.h"
#include "platform/SharedSeries.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

IMPLEMENT_SERIAL(Node, cadshape, 0)

namespace {

// Results are stored with the elements while the project holds results of a run whose default
// hydrological model is not the Rational Method.
bool ElementResultsStored()
{
    // Writing and reading both ask this question, and the answer must be the same both times or
    // the reader loses its place in the record. The results flag and default model must therefore
    // be set before any node is read.
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

void WriteLevelList(CArchive& ar, const CSafePtrList<float>& list, int storms)
{
    // At most one value per storm is written: 12 values with 10 storms give a count of 10. A
    // negative storm count is taken as 0.
    const int count = std::min(list.GetCount(), std::max(storms, 0));
    ar << count;
    int written = 0;
    for (const float* value : list) {
        if (written == count) break;
        // A null entry is stored as -999, so the number of values still agrees with the count.
        ar << (value ? *value : -999.0f);
        ++written;
    }
}

void ReadLevelList(CArchive& ar, CSafePtrList<float>& list)
{
    const int count = ar.ReadInt();
    if (count < 0)
        ar.ThrowError(CArchiveException::generic,
                                Format("a node's outlet-level count is %d", count));
    // The count is tested against the archive before anything is allocated, so a damaged count
    // raises an error instead of starting a huge loop.
    ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(float));
    // The list owns its floats, so the old ones are freed and reading replaces the list instead of
    // adding to it.
    list.DeleteAllAndClear();
    for (int i = 0; i < count; ++i) list.AddTail(new float(ar.ReadFloat()));
}

// Each list frees its own floats, so the values are copied into new ones; sharing the pointers
// would free them twice. The target is cleared first, so target and source must be different
// lists.
void CopyLevelList(CSafePtrList<float>& target, const CSafePtrList<float>& source)
{
    target.DeleteAllAndClear();
    for (const float* value : source) target.AddTail(new float(value ? *value : -999.0f));
}

float ValueAt(const std::vector<float>& values, int index)
{
    // A missing entry is written as -9999, which keeps the number of pairs in the record equal to
    // the storm count.
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : -9999.0f;
}

// The run storm count of the results being read or written, checked for sense.
int CheckedRunStormCount(const CArchive& ar)
{
    // Array sizes and loops below depend on this global, so a count outside 0 to kMaxRunStorms
    // stops the archive with an error.
    if (g_RunStormCount < 0 || g_RunStormCount > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic,
                                Format("%d run storms", g_RunStormCount));
    return g_RunStormCount;
}

template <class T>
T* CopyAt(T* master, int k)
{
    // The cast relies on a working copy having the type of its master. No master, or a master
    // without copy k, gives null.
    return master ? static_cast<T*>(master->GetWorkingCopy(k)) : nullptr;
}

} // namespace

// Returns an array with unset values that the caller must own and fill. A negative count is
// treated as 0, and a failed allocation goes to AllocateArrayFallback.
float* NewResultSeries(int count)
{
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    float* series = new (std::nothrow) float[size];
    if (!series) AllocateArrayFallback(&series, static_cast<long long>(size));
    return series;
}

// ---------------------------------------------------------------------------------------------
// Construction

Node::Node()
{
    SetNodeDefaults();
}

Node::Node(CDC* dc, CPoint point) : cadshape(point)
{
    SetNodeDefaults();
    m_X = point.x;
    m_Y = point.y;
    m_LabelOffsetX = dc ? -12 - dc->GetTextExtent("?????").cx / 2 : 4;
    m_LabelOffsetY = 4;
}

void Node::SetNodeDefaults()
{
    m_Kind = kKindNode;
    m_IsNode = 1;
    m_DataComplete = 1;
    m_Selected = 0;
    // Every construction uses up a name number, including working copies and nodes about to be
    // read from a file, whose names are replaced afterwards.
    SetName(Format("N%d", g_NodeNameCounter));
    ++g_NodeNameCounter;
    m_RunSetUp = 0;
    m_ReservedB = 0;
    m_ReservedC = 0;
    m_ReservedD = 0;
    m_SmallFlag1 = 0;
    m_SmallFlag2 = 0;
    m_SmallFlag3 = 0;
    m_StructureLevel = -9999.0f;
    m_BaseFlow = 0.0f;
    m_LabelOffsetX = 4;
    m_LabelOffsetY = 4;
    m_ReservedE = -1;
    m_InflowHydrograph.m_Amc = -99.0f;
}

Node::~Node()
{
    // The upstream nodes belong to the network, so only the list is emptied. The series and the
    // level lists are owned by this node and are freed.
    m_UpstreamNodes.RemoveAll();
    DeleteSeriesList(m_LevelSeriesPerStorm);
    DeleteSeriesList(m_SeriesBPerStorm);
    DeleteSeriesList(m_SeriesCPerStorm);
    // These three point at series without owning them, so they are cleared once the arrays are
    // gone.
    m_LevelSeries = m_SeriesB = m_SeriesC = nullptr;
    m_OutletLevels.DeleteAllAndClear();
    m_EnsembleOutletLevels.DeleteAllAndClear();
    m_UpstreamTravelTimes.DeleteAllAndClear();
}

// ---------------------------------------------------------------------------------------------
// The node record

void Node::Serialize(CArchive& ar)
{
    // The base part comes first in both directions. Any field added here needs the same place in
    // the reading branch below, behind a version gate.
    cadshape::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Name << m_ReservedC << m_ReservedD;
        WriteLevelList(ar, m_OutletLevels, g_StormList.GetCount());
        WriteLevelList(ar, m_EnsembleOutletLevels, g_EnsembleStormList ? g_EnsembleStormList->GetCount() : 0);
        ar << m_SurfaceLevelText << m_BaseFlow;
        m_InflowHydrograph.Serialize(ar);
        ar << m_ReservedE << m_ReservedB;
        if (!ElementResultsStored()) return;

        const int n = CheckedRunStormCount(ar);
        for (int k = 0; k < n; ++k) ar << ValueAt(m_HighestLevelPerStorm, k) << ValueAt(m_SecondValuePerStorm, k);
        ar << m_HighestLevel << m_LargestFlow;
        for (int k = 0; k < n; ++k) {
            // The position in the list is the storm's index; a list that is too short gives a null
            // position, which counts as no series.
            POSITION levelPos = m_LevelSeriesPerStorm.FindIndex(k);
            POSITION seriesCPos = m_SeriesCPerStorm.FindIndex(k);
            const StoredSeries levelValues(levelPos ? m_LevelSeriesPerStorm.GetAt(levelPos) : nullptr);
            const StoredSeries seriesCValues(seriesCPos ? m_SeriesCPerStorm.GetAt(seriesCPos) : nullptr);
            // These pointers refer to what the two StoredSeries objects provide, so those objects
            // must live until the values are written.
            const float* levels = levelValues.Values();
            const float* seriesC = seriesCValues.Values();
            // Levels and the C series are stored as a pair; when either is missing, a 0 is written
            // and neither follows.
            const bool present = levels && seriesC;
            ar << (present ? 1 : 0);
            if (!present) continue;
            for (int i = 0; i < g_StepCounts[k]; ++i) ar << levels[i] << seriesC[i];
        }
        return;
    }

    // Each gate below admits a field only for files new enough to hold it, and the fields passed
    // over keep their defaults. A file of version 1.22, for example, has the surface level text
    // but no base flow or inflow hydrograph.
    const double version = VersionNumber(g_FileVersion);
    SetName(ar.ReadString());
    ar >> m_ReservedC >> m_ReservedD;
    if (version > 1.08) ReadLevelList(ar, m_OutletLevels);
    if (version > 2017.02 && version > 1.08) ReadLevelList(ar, m_EnsembleOutletLevels);
    if (version > 1.21) ar >> m_SurfaceLevelText;
    if (version > 1.24) {
        ar >> m_BaseFlow;
        m_InflowHydrograph.Serialize(ar);
    }
    if (version > 2000.12) ar >> m_ReservedE;
    if (version > 2003.21)
        ar >> m_ReservedB;
    else
        m_ReservedB = 1;
    if (!ElementResultsStored() || version <= 2005.14) return;

    const int n = CheckedRunStormCount(ar);
    if (version > 2016.04) {
        ar.CheckCount(static_cast<std::uint64_t>(n), 2 * sizeof(float));
        // One entry more than there are storms: the entry at index n is the one the exports read
        // when there are two or more storms. It is not part of the record and keeps -9999 here.
        m_HighestLevelPerStorm.assign(static_cast<std::size_t>(n) + 1, -9999.0f);
        m_SecondValuePerStorm.assign(static_cast<std::size_t>(n) + 1, -9999.0f);
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            m_HighestLevelPerStorm[k] = ar.ReadFloat();
            m_SecondValuePerStorm[k] = ar.ReadFloat();
        }
    }
    ar >> m_HighestLevel >> m_LargestFlow;
    for (int k = 0; k < n; ++k) {
        // Files up to version 2016.05 carry no presence flag, so there a series is expected for
        // every storm.
        const bool present = version > 2016.05 ? ar.ReadInt() != 0 : true;
        float* levels = nullptr;
        float* seriesC = nullptr;
        if (present) {
            const int steps = g_StepCounts[k];
            if (steps < 0)
                ar.ThrowError(CArchiveException::generic,
                                        Format("run storm %d has %d steps", k, steps));
            // Each step takes two floats, and the archive is asked for that many bytes before the
            // arrays are made.
            ar.CheckCount(static_cast<std::uint64_t>(steps), 2 * sizeof(float));
            // Each array is owned by its list as soon as it exists: nothing is lost should the
            // second one fail.
            std::unique_ptr<float[]> levelArray(NewResultSeries(steps));
            std::unique_ptr<float[]> seriesCArray(NewResultSeries(steps));
            levels = levelArray.get();
            seriesC = seriesCArray.get();
            m_LevelSeriesPerStorm.AddTail(levelArray.release());
            m_SeriesCPerStorm.AddTail(seriesCArray.release());
            for (int i = 0; i < steps; ++i) {
                levels[i] = ar.ReadFloat();
                seriesC[i] = ar.ReadFloat();
            }
        } else {
            // The null entries keep the list positions equal to the storm indexes, which the
            // writing branch and the merge of copies depend on.
            m_LevelSeriesPerStorm.AddTail(nullptr);
            m_SeriesCPerStorm.AddTail(nullptr);
        }
        // The record holds no values for m_StormSeries, so nodes other than detention basins get
        // one empty place per storm.
        if (m_Kind != kKindDetentionBasin) m_StormSeries.AddTail(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Copying and working copies

void Node::CopyNodeData(const Node* source)
{
    // Copying a node onto itself would clear its level lists before they were read.
    if (!source || source == this) return;
    CopyFrom(source);
    m_SurfaceLevelText = source->m_SurfaceLevelText;
    m_HighestLevel = source->m_HighestLevel;
    m_OutletLevel = source->m_OutletLevel;
    m_BaseFlow = source->m_BaseFlow;
    m_StructureLevel = source->m_StructureLevel;
    // The hydrograph and both level lists are copied in full, so the copy shares no storage for
    // the lists with its source. Connections are left to LinkWorkingCopy and results start apart
    // from those of the source.
    m_InflowHydrograph.CopyFrom(source->m_InflowHydrograph);
    CopyLevelList(m_OutletLevels, source->m_OutletLevels);
    CopyLevelList(m_EnsembleOutletLevels, source->m_EnsembleOutletLevels);
}

std::unique_ptr<cadshape> Node::MakeWorkingCopy(int) const
{
    // The copy number is not needed here: every copy begins with the same data.
    auto copy = std::make_unique<Node>();
    copy->CopyNodeData(this);
    return copy;
}

// Points copy k at the k-th copies of this node's neighbours, so a run on one copy does not touch
// the master network. The neighbours' copies must exist already; one without a copy becomes null,
// or is left out of the lists.
void Node::LinkWorkingCopy(int k)
{
    auto* copy = static_cast<Node*>(GetWorkingCopy(k));
    if (!copy) return;
    if (m_Catchment) copy->m_Catchment = CopyAt(m_Catchment, k);
    if (m_OutgoingLink) copy->m_OutgoingLink = CopyAt(m_OutgoingLink, k);
    if (m_TwinPipe) copy->m_TwinPipe = CopyAt(m_TwinPipe, k);
    copy->m_DownstreamNode = CopyAt(m_DownstreamNode, k);
    for (CConveyance* link : m_IncomingLinks)
        if (CConveyance* linkCopy = CopyAt(link, k)) copy->m_IncomingLinks.AddTail(linkCopy);
    for (CConveyance* route : m_OutgoingRoutes)
        if (CConveyance* routeCopy = CopyAt(route, k)) copy->m_OutgoingRoutes.AddTail(routeCopy);
}

// The copy index is also the storm index under which the results are filed in the master.
void Node::MergeWorkingCopyResults(int copyIndex)
{
    auto* copy = static_cast<Node*>(GetWorkingCopy(copyIndex));
    if (!copy) return;
    // The copy hands its arrays over: its lists are emptied without freeing them.
    PlaceSeriesEntries(m_StormSeries, copyIndex, copy->m_StormSeries);
    // The arrays now belong to the master, so the copy must not keep pointers into them. The same
    // holds for the three pointers cleared below.
    copy->m_CurrentSeries = nullptr;
    PlaceSeriesEntries(m_LevelSeriesPerStorm, copyIndex, copy->m_LevelSeriesPerStorm);
    PlaceSeriesEntries(m_SeriesBPerStorm, copyIndex, copy->m_SeriesBPerStorm);
    PlaceSeriesEntries(m_SeriesCPerStorm, copyIndex, copy->m_SeriesCPerStorm);
    copy->m_LevelSeries = copy->m_SeriesB = copy->m_SeriesC = nullptr;
    const auto k = static_cast<std::size_t>(copyIndex);
    // Both arrays are checked, because either may lack this storm; the master's value then stays
    // as it is.
    if (k < m_HighestLevelPerStorm.size() && k < copy->m_HighestLevelPerStorm.size())
        m_HighestLevelPerStorm[k] = copy->m_HighestLevelPerStorm[k];
    if (k < m_SecondValuePerStorm.size() && k < copy->m_SecondValuePerStorm.size())
        m_SecondValuePerStorm[k] = copy->m_SecondValuePerStorm[k];
    // Taking the larger value makes the outcome independent of the order in which the copies are
    // merged. The overflow flag is likewise only raised, never lowered.
    m_LargestFlow = std::max(m_LargestFlow, copy->m_LargestFlow);
    m_HighestLevel = std::max(m_HighestLevel, copy->m_HighestLevel);
    if (copy->m_SurfaceOverflow) m_SurfaceOverflow = 1;
}

// ---------------------------------------------------------------------------------------------
// Connections

void Node::SaveConnections()
{
    // Takes a snapshot for ConnectionsChanged. The saved lists are emptied first and hold plain
    // pointers, so they own nothing and are only good for comparing.
    m_SavedOutgoingLink = m_OutgoingLink;
    m_SavedTwinPipe = m_TwinPipe;
    m_SavedCatchment = m_Catchment;
    m_SavedIncomingLinks.RemoveAll();
    for (CConveyance* link : m_IncomingLinks) m_SavedIncomingLinks.AddTail(link);
    m_SavedOutgoingRoutes.RemoveAll();
    for (CConveyance* route : m_OutgoingRoutes) m_SavedOutgoingRoutes.AddTail(route);
    m_SavedX = m_X;
    m_SavedY = m_Y;
}

bool Node::ConnectionsChanged()
{
    if (m_OutgoingLink != m_SavedOutgoingLink || m_TwinPipe != m_SavedTwinPipe || m_Catchment != m_SavedCatchment)
        return true;
    auto differ = [](const CSafePtrList<CConveyance>& current, const CSafePtrList<CConveyance>& saved) {
        // The counts are compared first because std::equal walks the saved list for as long as the
        // current one lasts. Order matters too: the same links in another order count as a change.
        return current.GetCount() != saved.GetCount() || !std::equal(current.begin(), current.end(), saved.begin());
    };
    return differ(m_IncomingLinks, m_SavedIncomingLinks) || differ(m_OutgoingRoutes, m_SavedOutgoingRoutes);
}

void Node::AppendUpstreamNodes(const Node* other)
{
    if (!other) return;
    // Nothing is filtered, so a node reached along two branches is listed twice.
    for (Node* node : other->m_UpstreamNodes) m_UpstreamNodes.AddTail(node);
}

// True when this node is upstream of the other, or when both have an upstream node in common. The
// question is not symmetric: that the other node is upstream of this one is not tested by itself.
bool Node::SharesUpstreamNodeWith(const Node* other) const
{
    if (!other) return false;
    if (other->m_UpstreamNodes.Find(this)) return true;
    for (Node* node : m_UpstreamNodes)
        if (other->m_UpstreamNodes.Find(node)) return true;
    return false;
}

CConveyance* Node::GetDeviceLink() const
{
    CConveyance* device = nullptr;
    // Relies on the kind codes being ordered, with the device links from kKindHydroBrake upwards.
    // When several routes qualify, the last in the list is returned.
    for (CConveyance* route : m_OutgoingRoutes)
        if (route && route->m_Kind >= kKindHydroBrake) device = route;
    return device;
}

// The outgoing link must be a pipe, while incoming links may also be overflow routes or pumps. A
// node with no incoming links passes, and the outgoing routes are not looked at.
bool Node::HasOnlyPipeLinks() const
{
    if (!m_OutgoingLink || m_OutgoingLink->m_Kind != kKindPipe) return false;
    for (CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        const int kind = link->m_Kind;
        if (kind != kKindPipe && kind != kKindOverflowRoute && kind != kKindPump) return false;
    }
    return true;
}

float Node::GetStartWaterLevel() const { return m_LevelSeries ? m_LevelSeries[0] : 0.0f; }

// ---------------------------------------------------------------------------------------------
// Runs

float Node::SurfaceLevelForRun() const
{
    // Text of only spaces and tabs counts as no level and gives 9999, since 0 would be a real
    // level. Other text goes through atof, which reads \"12.5\" as 12.5 and gives 0 for text that
    // does not begin with a number.
    const bool blank = m_SurfaceLevelText.find_first_not_of(" \t") == std::string::npos;
    return blank ? 9999.0f : static_cast<float>(std::atof(m_SurfaceLevelText.c_str()));
}

float Node::RunSurfaceLevel()
{
    // The parsed level is kept with the text it came from and is worked out again only when that
    // text changes, so repeated calls in a run avoid the parsing.
    if (m_SurfaceLevelRead.text != m_SurfaceLevelText) {
        m_SurfaceLevelRead.level = SurfaceLevelForRun();
        m_SurfaceLevelRead.text = m_SurfaceLevelText;
    }
    return m_SurfaceLevelRead.level;
}

float Node::GetInflowHydrographValue(int step, float timeStep) const
{
    // A working copy reads the hydrograph of its master, so all copies use the same inflow.
    const Node* owner = m_Master ? static_cast<const Node*>(m_Master) : this;
    const CStorm& hydrograph = owner->m_InflowHydrograph;
    const float t = static_cast<float>(step) * timeStep;
    if (t > hydrograph.m_Duration) return 0.0f;
    // Written as a negated comparison so that a step that is not a number is refused along with 0
    // and negative ones.
    if (!(hydrograph.m_PatternStep > 0.0f)) throw std::invalid_argument("inflow hydrograph without a pattern step");
    const float position = t / hydrograph.m_PatternStep;
    const int k = static_cast<int>(position);
    const auto& pattern = hydrograph.m_Pattern;
    auto entry = [&pattern](int index) {
        if (index < 0 || index >= static_cast<int>(pattern.size()))
            throw std::invalid_argument("inflow hydrograph index outside its pattern");
        return pattern[static_cast<std::size_t>(index)];
    };
    // At the last entry there is no next one to interpolate towards. With duration 60 and pattern
    // step 5, t = 60 gives k = 12 and entry 12 is returned as it is. The 0.0001 keeps a quotient
    // that comes out just under a whole number from being cut to the one below.
    if (k == static_cast<int>(hydrograph.m_Duration / hydrograph.m_PatternStep + 0.0001f)) return entry(k);
    const float value = entry(k);
    // Linear between neighbouring entries: with a pattern step of 5, t = 12 gives position 2.4, so
    // the result is entry 2 plus 0.4 of the difference to entry 3.
    return value + (entry(k + 1) - value) * (position - static_cast<float>(k));
}

float Node::GetPondingDepth(float, int, int) { return 0.0f; }

float Node::GetOwnValueOrDefault() { return 0.0f; }

// ---------------------------------------------------------------------------------------------
// Display

bool Node::GetInfoText(std::string&, std::string&) { return false; }

namespace {

// Symbols are squares of this size, and Draw starts them 9 units up and left of the node so that
// they are centred on it.
constexpr int kSymbolSize = 18;

int Truncate(double value) { return static_cast<int>(value); }

// The view's symbol of a node kind; false for a kind that has none.
bool SymbolOfKind(const Node& node, PlanSymbol& symbol, int& variant)
{
    variant = 0;
    switch (node.m_Kind) {
    case kKindBridge: symbol = PlanSymbol::Bridge; return true;
    case kKindCulvert: symbol = PlanSymbol::Culvert; return true;
    case kKindPit:
        symbol = PlanSymbol::Pit;
        // Only pits have more than one symbol; for the other kinds the variant stays 0.
        variant = PitSymbolVariant(node);
        return true;
    case kKindDetentionBasin: symbol = PlanSymbol::DetentionBasin; return true;
    case kKindHeadwall: symbol = PlanSymbol::Headwall; return true;
    default: return false;
    }
}

// A label line holds at most 22 characters.
std::string LabelLine(std::string_view text) { return CutToCharacters(text, 22); }

// The per-storm value at index, or false when the array has no such entry.
bool ValueAt(const std::vector<float>& values, int index, float& value)
{
    // On failure value keeps what the caller put in it, and WriteXml uses that to supply its
    // fallback.
    if (index < 0 || index >= static_cast<int>(values.size())) return false;
    value = values[static_cast<std::size_t>(index)];
    return true;
}

} // namespace

void Node::Draw(CPluvixView* view, CDC* dc)
{
    if (!dc) return;
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    if (m_Kind == kKindNode) {
        const int oldRop = dc->SetROP2(R2_NOT);
        // GDI leaves out the right and bottom edges of the rectangle, so -3 and +4 give a circle
        // centred on the node: at x = 100 it covers 97 to 103.
        dc->Ellipse(Truncate(m_X - 3), Truncate(m_Y - 3), Truncate(m_X + 4), Truncate(m_Y + 4));
        dc->SetROP2(oldRop);
    } else {
        PlanSymbol symbol{};
        int variant = 0;
        CPlanViewAccess* access = PlanViewAccess();
        // Without a plan view, or for a kind that has no symbol, nothing is drawn.
        CDC* symbolDC = access && SymbolOfKind(*this, symbol, variant) ? access->GetSymbolDC(view, symbol, variant)
                                                                      : nullptr;
        if (symbolDC)
            dc->BitBlt(Truncate(m_X - 9), Truncate(m_Y - 9), kSymbolSize, kSymbolSize, symbolDC, 0, 0, SRCINVERT);
    }
    if (oldBrush) dc->SelectObject(oldBrush);
}

void Node::DrawNodeMarker(CPluvixView*, CDC* dc)
{
    if (!dc || g_DrawingZoom == 0.0) return;
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int oldRop = dc->SetROP2(R2_NOT);
    // Position and radius are divided by the zoom: at zoom 2 a node at x = 300 is marked at 150
    // with radius 2. R2_NOT means that a second call removes the marker.
    const int r = Truncate(4.0 / g_DrawingZoom);
    const int x = Truncate(m_X / g_DrawingZoom);
    const int y = Truncate(m_Y / g_DrawingZoom);
    dc->Ellipse(x - r, y - r, x + r, y + r);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
}

void Node::PrintShape(CPluvixView*, CDC* dc)
{
    if (!dc) return;
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int oldRop = dc->SetROP2(R2_NOT);
    const int a = Truncate(4.0 * g_PrintScale);
    const int x = Truncate(m_X);
    const int y = Truncate(m_Y);
    if (m_Kind == kKindNode) {
        dc->Ellipse(x - a, y - a, x + a, y + a);
    } else if (m_Kind == kKindPit) {
        // Polyline does not close a figure by itself, so the first corner is repeated at the end;
        // the triangle below does the same.
        const CPoint square[] = {{x - a, y + a}, {x - a, y - a}, {x + a, y - a}, {x + a, y + a}, {x - a, y + a}};
        dc->Polyline(square, 5);
    } else {
        const CPoint triangle[] = {{x - a, y + a}, {x, y - a}, {x + a, y + a}, {x - a, y + a}};
        dc->Polyline(triangle, 4);
    }
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
}

void Node::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    // This is the label of a node with incomplete data: the name behind two question marks, or
    // just question marks for a pit that lacks its size. The colour is then left as the caller set
    // it.
    line1 = "??" + CutToCharacters(m_Name, 14);
    line2.clear();
    if (m_Kind == kKindPit && PitLacksSize(*this)) line1 = "????";
    if (!m_DataComplete) return;
    colour = 0x0FDF60;
    const int storm = g_DisplayedStormIndex;
    int mode = g_NodeLabelMode;
    // Without results the level labels fall back to names.
    if (mode == 1 && !g_ResultsAvailable) mode = 0;
    switch (mode) {
    case 1: {
        colour = 0xFF7FFF;
        float highest = -999.0f;
        line1.clear();
        // The start value of -999 fails the test, so a storm without an entry leaves the line
        // empty.
        if (ValueAt(m_HighestLevelPerStorm, storm, highest) && highest > -998.0f)
            line1 = LabelLine(Format("%.2f", highest));
        // A level of -998 or less is the mark of a level the run did not compute: no text, on either
        // line.
        float second = 0.0f;
        if ((m_Kind == kKindBridge || m_Kind == kKindCulvert || m_Kind == kKindDetentionBasin) && m_OutgoingLink &&
            ValueAt(m_SecondValuePerStorm, storm, second) && second > -998.0f)
            line2 = LabelLine(Format("%.2f", second));
        float ponding = 0.0f;
        if (IsSagPit(*this) && g_UnsteadyHydraulics && GetPitPeakPondingDepth(*this, storm, ponding)) {
            // While a sag pit is ponding, the water surface takes the first line and the level
            // moves down to the second: surface level 10.00 with 0.25 of ponding shows 10.25. The
            // move has to happen before line1 is overwritten.
            line2 = line1;
            line1 = LabelLine(Format("%.2lf", static_cast<double>(m_SurfaceLevel + ponding)));
        }
        break;
    }
    case 0:
        colour = 0xFFFFFF;
        line1 = LabelLine(m_Name);
        break;
    case 3: {
        line1.clear();
        float highest = 0.0f;
        if (m_Kind == kKindPit && g_ResultsAvailable && ValueAt(m_HighestLevelPerStorm, storm, highest) &&
            highest > -998.0f)
            line1 = LabelLine(Format("%.3f", static_cast<double>(m_SurfaceLevel - highest) + 0.0001));
        break;
    }
    case 4:
        line1 = LabelLine(m_SurfaceLevelText);
        break;
    case 5:
        line1 = m_Kind == kKindPit ? LabelLine(Format("%g", static_cast<double>(GetPitKu(*this)))) : std::string();
        break;
    default:
        line1.clear();
        break;
    }
}

void Node::WriteDxf(CVessaDoc*, std::FILE* file, const std::string& layer)
{
    if (!file) return;
    // DrawingToMap changes its arguments, so it is given local copies and the node stays where it
    // is on the plan. The other exports do the same.
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    // Dividing by the map scale turns the symbol size from drawing units into map units, to match
    // the converted centre.
    WriteDxfCircleEntity(file, layer, x, y, g_NodeSymbolSize / g_MapScale);
}

void Node::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    WriteNodeShapefileRecord(shapes, attributes, recordIndex, "N/A");
}

void Node::WriteNodeShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex, const std::string& ku)
{
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    // A negative recordIndex means a new record. Its number then comes from the shape just
    // written, so shape and attributes stay paired; without a shape file it is the present record
    // count, which is one past the last record.
    int record = recordIndex;
    if (shapes) {
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        if (point) {
            // The shape index -1 makes shapelib append the point to the file.
            const int written = SHPWriteObject(shapes, -1, point);
            if (record < 0) record = written;
            SHPDestroyObject(point);
        }
    }
    if (!attributes) return;
    if (record < 0) record = DBFGetRecordCount(attributes);
    auto writeText = [&](int field, const std::string& value) {
        g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, record, value.c_str(), nullptr, nullptr);
    };
    writeText(GisField::Name, m_Name);
    // WriteValue takes a text, an integer or a number, each by pointer, and exactly one of the
    // three is given.
    g_GisFields[GisField::PluvixId].WriteValue(attributes, record, nullptr, &m_Id, nullptr);
    writeText(GisField::NodeType, m_Kind == kKindDetentionBasin ? "Detention Basin"
                                  : m_Kind == kKindHeadwall     ? "Headwall"
                                                                : "Node");
    if (!m_SurfaceLevelText.empty()) writeText(GisField::NodeSurfaceLevel, m_SurfaceLevelText);
    const double baseFlow = m_BaseFlow;
    g_GisFields[GisField::NodeBaseFlow].WriteValue(attributes, record, nullptr, nullptr, &baseFlow);
    for (int field : {GisField::NodePondingVolume, GisField::NodeFamily, GisField::NodeSize, GisField::NodePondDepth,
                      GisField::NodeBlockage, GisField::NodeBoltedLid})
        writeText(field, "N/A");
    writeText(GisField::NodeKu, ku);
    // With two or more storms the entry after the last storm is read: index 3 for 3 storms. With
    // one or none it is index 0. When the array is too short, m_HighestLevel stands in.
    const std::size_t worst = static_cast<std::size_t>(g_RunStormCount >= 2 ? g_RunStormCount : 0);
    const float peak = worst < m_HighestLevelPerStorm.size() ? m_HighestLevelPerStorm[worst] : m_HighestLevel;
    // The negated test also stops on a value that is not a number. The carried-over attributes and
    // the highest level are then not written.
    if (!g_ResultsAvailable || !(peak > -998.0f)) return;
    WriteCarriedOverAttributes(attributes, record, shapelist::kNodeAttributeFields);
    writeText(GisField::NodeMaxHgl, Format("%.2f", static_cast<double>(peak)));
}

void Node::WriteMifRecord(std::FILE* mif, std::FILE* mid)
{
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    if (mif) std::fprintf(mif, "Point %10lf %10lf\n", x, y);
    if (!mid) return;
    const auto* headwall = dynamic_cast<const CHeadwall*>(this);
    const char* type = m_Kind == kKindDetentionBasin ? "Detention Basin" : m_Kind == kKindHeadwall ? "Headwall" : "Node";
    // Name, id, type, family, size, ponding volume, Ku, surface level, pond depth, base flow, blocking
    // factor and bolted-down lid: a plain node has no inlet, so most columns are "N/A".
    std::string line = QuoteMidText(m_Name) + Format(",%d,", m_Id) + QuoteMidText(type) + ",\"N/A\",\"N/A\",\"N/A\",";
    // Only a headwall has a Ku of its own here, printed with two decimals.
    line += headwall ? QuoteMidText(Format("%.2f", std::atof(headwall->m_EntryLossCoefficient.c_str()))) : "\"N/A\"";
    line += "," + QuoteMidText(m_SurfaceLevelText) + ",\"N/A\",";
    line += QuoteMidText(Format("%g", static_cast<double>(m_BaseFlow))) + ",\"N/A\",\"N/A\"";
    line += MifResultsTail() + "\n";
    std::fputs(line.c_str(), mid);
}

std::string Node::MifResultsTail() const
{
    const std::size_t worst = static_cast<std::size_t>(g_RunStormCount >= 2 ? g_RunStormCount : 0);
    const float peak = worst < m_HighestLevelPerStorm.size() ? m_HighestLevelPerStorm[worst] : m_HighestLevel;
    // The index and the test for a computed level are those of the shapefile record. With a level,
    // the imported attributes come first in their list order and the level last; a null attribute
    // becomes an empty quoted text.
    if (!g_ResultsAvailable || !(peak > -998.0f)) return ",\"N/A\"";
    std::string tail;
    for (const std::string* attribute : m_ImportedAttributes) tail += "," + QuoteMidText(attribute ? *attribute : "");
    return tail + "," + QuoteMidText(Format("%.2f", static_cast<double>(peak)));
}

// An empty text tells the caller that there is no row. The test is made on the peak even when
// checkLayout puts m_CheckLevel into the row.
void Node::FormatResultsRow(std::string& text, int checkLayout)
{
    text.clear();
    const std::size_t entry = static_cast<std::size_t>(g_RunStormCount >= 2 ? g_RunStormCount : 0);
    const float peak = entry < m_HighestLevelPerStorm.size() ? m_HighestLevelPerStorm[entry] : m_HighestLevel;
    if (!(peak > -998.0f)) return;
    text = Format("%s\t%.2f\t\t%.3f\r\n", m_Name.c_str(), static_cast<double>(checkLayout ? m_CheckLevel : peak),
                  static_cast<double>(m_LargestFlow));
}

void Node::FormatDataRow(std::string& text)
{
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    // Runs of tabs keep the columns that do not apply to a plain node empty, so their number fixes
    // where the level and the base flow land.
    text = Format("%s\tNode\t\t\t\t\t\t\t%s\t%g", m_Name.c_str(), m_SurfaceLevelText.c_str(), static_cast<double>(m_BaseFlow));
    text += Format("\t\t%.3lf\t%.3lf", x, y);
    text += "\r\n";
}

void Node::FormatDataRowWithId(std::string& text)
{
    if (g_PitDataFormat == 0) {
        // The qualified name calls this class's version even when the object is of a derived type
        // with its own FormatDataRow.
        Node::FormatDataRow(text);
        return;
    }
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    text = Format("%s\tNode\t\t\t\t\t%s\t\t%g", m_Name.c_str(), m_SurfaceLevelText.c_str(), static_cast<double>(m_BaseFlow));
    text += Format("\t\t%.3lf\t%.3lf\t\t%d", x, y, m_Id);
    const std::vector<float>& pattern = m_InflowHydrograph.m_Pattern;
    // The test for an empty pattern comes first because max_element would then return the end,
    // which must not be read. A peak of 0.0005 or less counts as no inflow.
    const bool ownInflow = !pattern.empty() && *std::max_element(pattern.begin(), pattern.end()) > 0.0005f;
    text += ownInflow ? "\t\tYes" : "\t\tNo";
    text += "\r\n";
}

void Node::WriteXml(std::string& text)
{
    // Adds to text, unlike the row methods, which replace it, so the entries of several nodes can
    // be gathered in one string.
    text += "<Node>\n";
    text += Format("<PLUVIXid>%d\n", m_Id);
    text += "<Name>" + EscapeXmlText(m_Name) + "\n";
    const char* type = m_Kind == kKindDetentionBasin ? "Detention Basin" : m_Kind == kKindHeadwall ? "Headwall" : "Node";
    text += Format("<Type>%s\n", type);
    if (const auto* headwall = dynamic_cast<const CHeadwall*>(this))
        text += "<Ku>" + EscapeXmlText(headwall->m_EntryLossCoefficient) + "\n";
    if (!m_SurfaceLevelText.empty()) text += "<SurfaceEl>" + EscapeXmlText(m_SurfaceLevelText) + "\n";
    if (m_BaseFlow > 0.0f) text += Format("<BaseFlow>%g\n", static_cast<double>(m_BaseFlow));
    if (g_ResultsAvailable) {
        const int entry = g_RunStormCount > 1 ? g_RunStormCount : 0;
        float peak = m_HighestLevel;
        // The returned flag is not needed: when the entry is missing, peak keeps m_HighestLevel.
        ValueAt(m_HighestLevelPerStorm, entry, peak);
        text += Format("<MaxHGL>%.3f\n", static_cast<double>(peak));
    }
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    text += Format("<Xcoord>%lf\n", x);
    text += Format("<Ycoord>%lf\n", y);
    text += "</Node>\n";
}
