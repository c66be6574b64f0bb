/*
 * Keeps the link that carries flow from an upstream node to a downstream node: its drawn polyline,
 * its routing and spill data, and its result series for each storm. The polyline is a singly
 * linked chain that starts at the downstream end, and its middle segment gives the link its end
 * points and position. Working copies receive the route's data, and their series, peak and flags
 * are merged back by storm index. Records are written in one layout but read in several older
 * ones, so g_FileVersion, the storm and step counts and the state behind RecordsHoldResults must
 * be set before a route is read.
 */
#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/TextRoutines.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

// Both classes register with schema 0. Differences between file layouts are told apart by
// g_FileVersion inside the read code, not by the schema number.
IMPLEMENT_SERIAL(PolyPoint, CObject, 0)
IMPLEMENT_SERIAL(COverflowRoute, CConveyance, 0)

namespace {

// The smallest number of bytes a stored vertex takes: its object tag and two 32-bit coordinates.
constexpr std::size_t kMinVertexBytes = 2 + 2 * sizeof(std::int32_t);

// The project holds results blocks in its element records: results exist and the default
// hydrological model is not the Rational Method.
bool RecordsHoldResults()
{
    // A missing default model counts as no results. The answer must be the same when a record is
    // written and when it is read: the record has no marker for the whole block, so a different
    // answer would shift all the fields that follow it.
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

// A per-storm series of count floats, through the fallback allocator when memory is short.
float* NewSeries(long long count)
{
    // A count of 0 or less still gives an array of one zero, so a storm without steps has a real
    // array and stays distinct from an absent (null) series.
    const long long size = std::max(count, 1LL);
    float* array = new (std::nothrow) float[static_cast<std::size_t>(size)];
    if (!array) AllocateArrayFallback(&array, size);
    std::fill(array, array + size, 0.0f);
    return array;
}

// Null means either that the list has no entry at this index or that the entry itself is null; the
// record writer treats both as an absent series.
float* EntryAt(const CSafePtrList<float>& list, int index)
{
    POSITION pos = list.FindIndex(index);
    return pos ? list.GetAt(pos) : nullptr;
}

// Frees every array of the list except the one kept, and empties the list.
void FreeListExcept(CSafePtrList<float>& list, const float* kept)
{
    while (!list.IsEmpty()) {
        float* array = list.RemoveHead();
        if (array != kept) DeleteSeries(array);
    }
}

// An array held beside a list belongs to the list once it is one of its entries; otherwise the
// holder frees it.
void FreeIfNotListed(float*& array, const CSafePtrList<float>& list)
{
    // The pointer is cleared in both cases. A listed array stays alive until its list is released.
    if (array && !list.Find(array)) DeleteSeries(array);
    array = nullptr;
}

// Reads count (level or depth, discharge) pairs of floats into the two tables.
void ReadFloatPairs(CArchive& ar, std::int32_t count, std::vector<float>& first, std::vector<float>& second,
                    const char* what, const std::string& name)
{
    if (count < 0)
        ar.ThrowError(CArchiveException::generic, Format("route %s: %d rows in its %s", name.c_str(), count, what));
    // The count comes from the file, so it is checked at 8 bytes a pair before it is used to size
    // the vectors.
    ar.CheckCount(static_cast<std::uint64_t>(count), 2 * sizeof(float));
    std::vector<float> a(static_cast<std::size_t>(count));
    std::vector<float> b(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        a[i] = ar.ReadFloat();
        b[i] = ar.ReadFloat();
    }
    // The caller's tables are replaced only after all pairs have been read, so an exception on the
    // way leaves them as they were.
    first = std::move(a);
    second = std::move(b);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Vertices

void PolyPoint::Serialize(CArchive& ar)
{
    // Coordinates are stored as doubles whatever the width they were read in. The link to the next
    // vertex is not stored; ReadVertices rebuilds it from the order of the records.
    if (ar.IsStoring()) {
        ar << m_X << m_Y;
        return;
    }
    const double version = VersionNumber(g_FileVersion);
    // The width of a stored coordinate depends on the file version: doubles above 2001.1, floats
    // above 2000.13, integers up to that. Version 2001.1 itself therefore still reads floats.
    if (version > 2001.1) {
        m_X = ar.ReadDouble();
        m_Y = ar.ReadDouble();
    } else if (version > 2000.13) {
        m_X = ar.ReadFloat();
        m_Y = ar.ReadFloat();
    } else {
        m_X = ar.ReadInt();
        m_Y = ar.ReadInt();
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

COverflowRoute::COverflowRoute()
{
    // The name counter also advances for routes built without a name here, such as working copies,
    // so the numbers in drawn names can have gaps.
    m_Kind = kKindOverflowRoute;
    ++g_OverflowRouteNameCounter;
}

COverflowRoute::COverflowRoute(CDC* dc, CPoint point) : CConveyance(dc, point)
{
    m_Kind = kKindOverflowRoute;
    // The first click is the upstream end. Later vertices are put in front of it by AddVertex, so
    // the finished chain runs from downstream to upstream.
    m_FirstVertex = new PolyPoint(point.x, point.y, nullptr);
    m_CursorVertex = m_FirstVertex;
    // The name takes the counter before it advances: with the counter at 5 the route becomes "OF5"
    // and the next drawn one "OF6".
    SetName(Format("OF%d", g_OverflowRouteNameCounter));
    ++g_OverflowRouteNameCounter;
    // A newly drawn route starts with the first section whose name contains "Dummy" and a slope of
    // 1. Without such a section both fields keep their initial values.
    for (const auto& section : g_OverflowCrossSectionList) {
        if (section && section->m_Name.find("Dummy") != std::string::npos) {
            m_SectionId = section->m_Id;
            m_Slope.assign(1, '1');   // "1"
            break;
        }
    }
}

COverflowRoute::~COverflowRoute()
{
    DeleteVertices();
    FreeResultSeries();
}

// The current arrays must be looked up while the lists still hold their entries. With the lists
// released first, a listed array would look like the route's own and be released twice.
void COverflowRoute::FreeResultSeries()
{
    // The current arrays are entries of their lists once a storm is set up; an array that never
    // joined its list is still this route's own.
    FreeIfNotListed(m_CurrentOutflowSeries, m_OutflowSeriesPerStorm);
    FreeIfNotListed(m_CurrentPitOverflowSeries, m_PitOverflowSeriesPerStorm);
    DeleteSeriesList(m_OutflowSeriesPerStorm);
    DeleteSeriesList(m_PitOverflowSeriesPerStorm);
}

// ---------------------------------------------------------------------------------------------
// Polyline

int COverflowRoute::GetVertexCount() const
{
    int count = 0;
    for (const PolyPoint* v = m_FirstVertex; v; v = v->m_Next) ++count;
    return count;
}

// An empty polyline has 0 segments, not -1, which keeps the halving in FindMiddleVertex at 0
// steps.
int COverflowRoute::CountSegments() const
{
    const int vertices = GetVertexCount();
    return vertices > 0 ? vertices - 1 : 0;
}

PolyPoint* COverflowRoute::GetLastVertex() const
{
    PolyPoint* last = m_FirstVertex;
    while (last && last->m_Next) last = last->m_Next;
    return last;
}

// Adds at the upstream end and walks the whole chain to find it. Used to copy a chain in its
// existing order, where AddVertex would reverse it.
void COverflowRoute::AppendVertex(double x, double y)
{
    auto* vertex = new PolyPoint(x, y, nullptr);
    if (PolyPoint* last = GetLastVertex())
        last->m_Next = vertex;
    else
        m_FirstVertex = vertex;
}

// Adds at the downstream end, the head of the chain, which is the order in which a route is drawn
// from its upstream node.
void COverflowRoute::AddVertex(CPoint point)
{
    m_FirstVertex = new PolyPoint(point.x, point.y, m_FirstVertex);
}

// The cursor and middle pointers point into the chain and own nothing, so they are cleared with
// it. A caller that builds a new chain has to set them again.
void COverflowRoute::DeleteVertices()
{
    while (m_FirstVertex) {
        PolyPoint* next = m_FirstVertex->m_Next;
        delete m_FirstVertex;
        m_FirstVertex = next;
    }
    m_CursorVertex = nullptr;
    m_MiddleVertex = nullptr;
}

// Yields the downstream vertex of the middle segment. Four vertices make 3 segments, 3 / 2 = 1
// step, so the second vertex is chosen and the segment runs to the third. With at least one
// segment the chosen vertex has a successor, which SetDirectionFromSegment needs.
void COverflowRoute::FindMiddleVertex()
{
    const int steps = CountSegments() / 2;
    PolyPoint* vertex = m_FirstVertex;
    for (int i = 0; i < steps && vertex; ++i) vertex = vertex->m_Next;
    m_MiddleVertex = vertex;
}

// Relinks the existing vertices in place without allocating. Only the polyline is turned round;
// the upstream and downstream node pointers are left as they are.
void COverflowRoute::ReverseVertices()
{
    PolyPoint* reversed = nullptr;
    while (m_FirstVertex) {
        PolyPoint* next = m_FirstVertex->m_Next;
        m_FirstVertex->m_Next = reversed;
        reversed = m_FirstVertex;
        m_FirstVertex = next;
    }
    m_FirstVertex = reversed;
    m_CursorVertex = nullptr;
    // The middle has to be found again: with 2 segments the middle pointer sits on the centre
    // vertex, whose successor is now the other end.
    FindMiddleVertex();
    SetDirectionFromSegment(m_MiddleVertex);
}

// Kinds from kKindPump up keep their own end points, so the call does nothing for them. It also
// does nothing for a polyline of a single vertex, which has no segment.
void COverflowRoute::SetDirectionFromSegment(PolyPoint* vertex)
{
    if (m_Kind >= kKindPump || !vertex || !vertex->m_Next) return;
    // The link points in the direction of flow: from the segment's upstream vertex to its
    // downstream vertex.
    m_StartX = vertex->m_Next->m_X;
    m_StartY = vertex->m_Next->m_Y;
    m_EndX = vertex->m_X;
    m_EndY = vertex->m_Y;
    m_X = (m_StartX + m_EndX) / 2.0;
    m_Y = (m_StartY + m_EndY) / 2.0;
}

// Expects the chain to hold the upstream vertex already and puts three more in front of it: two
// bend points and the downstream end. The result is a line set off sideways from the straight
// connection, so it does not lie on top of another link between the same nodes.
void COverflowRoute::BuildDefaultPolyline()
{
    if (!m_UpstreamNode || !m_DownstreamNode) return;
    const double ux = m_UpstreamNode->m_X;
    const double uy = m_UpstreamNode->m_Y;
    const double dX = m_DownstreamNode->m_X;
    const double dY = m_DownstreamNode->m_Y;
    const float dx = static_cast<float>(0.1 * (dX - ux));
    const float dy = static_cast<float>(0.1 * (dY - uy));
    // The offset is a tenth of the connection, turned by a right angle; the comparison picks the
    // side. From (0,0) to (100,0), dx = 10 and dy = 0 give the shift (0,-10) and bends at (10,-10)
    // and (90,-10). From (0,0) to (0,100) the shift is (-10,0), with bends at (-10,10) and
    // (-10,90).
    const float shiftX = dy > dx ? -dy : dy;
    const float shiftY = dy > dx ? dx : -dx;
    auto shifted = [shiftX, shiftY](double x, double y) {
        return CPoint(static_cast<int>(static_cast<int>(x) + shiftX), static_cast<int>(static_cast<int>(y) + shiftY));
    };
    // The order matters because each call adds at the head: the bend near the upstream node, the
    // bend near the downstream node, then the downstream node itself. The middle segment is then
    // the one between the two bends.
    AddVertex(shifted(ux + dx, uy + dy));
    AddVertex(shifted(dX - dx, dY - dy));
    AddVertex(CPoint(static_cast<int>(dX), static_cast<int>(dY)));
    FindMiddleVertex();
    SetDirectionFromSegment(m_MiddleVertex);
}

// The head of the chain follows the downstream node and the tail the upstream node. In a chain of
// one vertex both are the same object, and the upstream position, written last, wins.
void COverflowRoute::UpdateEndPoints()
{
    if (m_DownstreamNode && m_FirstVertex) {
        m_FirstVertex->m_X = m_DownstreamNode->m_X;
        m_FirstVertex->m_Y = m_DownstreamNode->m_Y;
    }
    PolyPoint* last = GetLastVertex();
    if (m_UpstreamNode && last) {
        last->m_X = m_UpstreamNode->m_X;
        last->m_Y = m_UpstreamNode->m_Y;
    }
}

void COverflowRoute::SnapEndsToNodes()
{
    UpdateEndPoints();
    if (m_Kind < kKindPump) {
        // The end points and the position follow the middle segment as it now lies: a snapped end
        // vertex may be one of its two ends, and the record writes the end points.
        SetDirectionFromSegment(m_MiddleVertex);
    } else {
        // These kinds do not take their end points from the polyline, so the position is the
        // midpoint of the end points they hold.
        m_X = (m_StartX + m_EndX) / 2.0;
        m_Y = (m_StartY + m_EndY) / 2.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Length scaled off the drawing

void COverflowRoute::MeasureDrawnLength(double factor, bool ask)
{
    // With fewer than three vertices the straight distance and the length along the line are the
    // same, so there is nothing to ask.
    if (ask && GetVertexCount() >= 3) {
        CLineMeasuringData data;
        DialogService().RunDialog("CLineMeasuringDlg", data);
        if (data.m_Choice == 0) {
            const PolyPoint* last = GetLastVertex();
            const double dx = m_FirstVertex->m_X - last->m_X;
            const double dy = m_FirstVertex->m_Y - last->m_Y;
            // The factor multiplies the squared distance and so must be the square of the length
            // scale. With a map scale of 2 the factor is 0.25, and a drawn offset of 3 by 4 gives
            // √(25 × 0.25) = 2.5.
            m_Length = static_cast<float>(std::sqrt((dx * dx + dy * dy) * factor));
            m_LengthMeasureMode = 1;
            return;
        }
    }
    m_LengthMeasureMode = 0;
    double length = 0.0;
    for (const PolyPoint* v = m_FirstVertex; v && v->m_Next; v = v->m_Next) {
        const double dx = v->m_Next->m_X - v->m_X;
        const double dy = v->m_Next->m_Y - v->m_Y;
        length += std::sqrt((dx * dx + dy * dy) * factor);
    }
    m_Length = static_cast<float>(length);
}

// Works out whether the stored length matches the length along the polyline, without changing the
// stored length. A network that is not from GIS and has no background is skipped, as is a route
// without a length.
void COverflowRoute::CheckDrawnLength()
{
    if (!g_NetworkFromGis && g_BackgroundShapes.IsEmpty()) return;
    if (m_Length < 0.001f) return;
    // MeasureDrawnLength writes its result into m_Length, so the stored value is set aside here
    // and put back afterwards. The mode it sets is overwritten below.
    const float stored = m_Length;
    MeasureDrawnLength(1.0 / (g_MapScale * g_MapScale), false);
    const float measured = m_Length;
    m_Length = stored;
    const double ratio = static_cast<double>(stored) / measured;
    // A match within 1.5 % either way counts as measured along the line (0), otherwise 1. Stored
    // 100 against measured 101 gives 0.990 and mode 0; against 90 it gives 1.11 and mode 1.
    m_LengthMeasureMode = ratio > 0.985 && ratio < 1.015 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Data

CCrossSection* COverflowRoute::FindCrossSection(int id) const
{
    // An id of -1 asks for the route's own section. If that is -1 as well, the route has no
    // section and the result is null.
    if (id == -1) id = m_SectionId;
    if (id == -1) return nullptr;
    for (const auto& section : g_OverflowCrossSectionList)
        if (section && section->m_Id == id) return section.get();
    return nullptr;
}

// Starts from complete and lets each test clear the flag. For a stream the routing method may be
// set here, so this must come before the tests that depend on the method.
void COverflowRoute::ValidateData()
{
    m_DataComplete = 1;
    if (!m_UpstreamNode || !m_DownstreamNode) {
        m_DataComplete = 0;
        return;
    }
    if (!m_StreamFlag) {
        // A negative share means that none was given; 0 is a valid value. Streams are not tested
        // for it.
        if (m_DownstreamAreaShare < 0.0f) m_DataComplete = 0;
    } else {
        const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
        // The default model's type or the runoff routing layout decides a stream's method and
        // overrides the one it had. A route whose m_KcMSource is 0 also follows the default model
        // from here on.
        if (type == 6 || g_RunoffRoutingLayout == 0) {
            m_RoutingMethod = kRoutingRorb;
            if (m_KcMSource == 0) m_KcMModel = g_DefaultHydrologicalModel;
        } else if (type == 7 || g_RunoffRoutingLayout == 2) {
            m_RoutingMethod = kRoutingWbnm;
        }
    }
    // In travel time mode 0 the time is computed, as on reading a record, so a time of 0 is
    // missing data only in the other modes.
    const bool noTravelTime = m_RoutingMethod == kRoutingTranslation && m_TravelTime <= 0.0f && m_TravelTimeMode != 0;
    const bool noReachLength =
        m_ReachLength.empty() && (m_RoutingMethod == kRoutingSection || m_RoutingMethod == kRoutingRorb);
    const bool noLagFactor = m_StreamLagFactor.empty() && m_RoutingMethod == kRoutingWbnm;
    // S = kQ^m needs both its coefficient and its exponent.
    double k = 0.0;
    double m = 0.0;
    const bool noStorageParameters = !GetStorageParameters(k, m);
    if (noTravelTime || noReachLength || noLagFactor || noStorageParameters)
        m_DataComplete = 0;
    else if (!m_StreamFlag && g_PitDataFormat > 0 && m_SectionId == -1)
        m_DataComplete = 0;

    const int upstreamKind = m_UpstreamNode->m_Kind;
    // Spill data are required only when water leaves a detention basin or a headwall: a positive
    // coefficient in weir mode, otherwise a table of at least two rows.
    if (upstreamKind == kKindDetentionBasin || upstreamKind == kKindHeadwall) {
        if (m_SpillMode == kSpillWeir) {
            if (m_WeirCoefficient <= 0.0f) m_DataComplete = 0;
        } else if (GetSpillRowCount() < 2) {
            m_DataComplete = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet rows and imports

void COverflowRoute::FormatDataRow(std::string& row)
{
    row.clear();
    // Routes with these two methods leave the row empty, without even a line end, so they take up
    // no line in the sheet.
    if (m_RoutingMethod == kRoutingRorb || m_RoutingMethod == kRoutingWbnm) return;
    // Every text goes in as one cell, whatever characters it holds.
    const std::string name = TabSeparatedCellText(m_Name);
    const std::string upstream = TabSeparatedCellText(m_UpstreamNode ? m_UpstreamNode->GetName() : std::string());
    const std::string downstream = TabSeparatedCellText(m_DownstreamNode ? m_DownstreamNode->GetName() : std::string());
    // An incomplete route gives just its name and the nodes it has. With only a downstream node a
    // blank cell stands in for the upstream one, so the downstream name stays in its column.
    if (!m_DataComplete) {
        if (m_UpstreamNode && m_DownstreamNode)
            row = Format("%s\t%s\t%s\r\n", name.c_str(), upstream.c_str(), downstream.c_str());
        else if (m_UpstreamNode)
            row = Format("%s\t%s\r\n", name.c_str(), upstream.c_str());
        else if (m_DownstreamNode)
            row = Format("%s\t\t%s\r\n", name.c_str(), downstream.c_str());
        else
            row = Format("%s\r\n", name.c_str());
        return;
    }
    if (m_RoutingMethod == kRoutingSection)
        row = Format("%s\t%s\t%s\t%s", name.c_str(), upstream.c_str(), downstream.c_str(),
                     TabSeparatedCellText(m_ReachLength).c_str());
    else
        row = Format("%s\t%s\t%s\t%g", name.c_str(), upstream.c_str(), downstream.c_str(), m_TravelTime);
    const int upstreamKind = m_UpstreamNode ? m_UpstreamNode->m_Kind : 0;
    if (upstreamKind == kKindDetentionBasin || upstreamKind == kKindHeadwall) {
        row += Format("\t%.3f", m_CrestLevel);
        // Table mode has no crest length or coefficient to show, but both cells are still written
        // blank. Each branch of this method adds the same number of cells so that later columns
        // stay in place.
        row += m_SpillMode == kSpillTable ? std::string("\t\t") : Format("\t%g\t%g", m_CrestLength, m_WeirCoefficient);
    } else {
        row += "\t\t\t";
    }
    if (const CCrossSection* section = FindCrossSection())
        row += Format("\t%s\t%g\t%g\t%g\t%s\t%g", TabSeparatedCellText(section->m_Name).c_str(), m_SafeDepthMajor,
                      m_SafeDepthMinor, m_SafeDepthVelocity, TabSeparatedCellText(m_Slope).c_str(),
                      m_DownstreamAreaShare);
    else
        row += "\t\t\t\t\t\t";
    // One blank cell comes before the id. Counting the name as cell 0, the id is cell 14 and the
    // two inverts are cells 15 and 16, where ValidateImportRow looks for them.
    row += Format("\t\t%d", m_Id);
    // An upstream invert of -999 or lower means that no inverts are set, and both cells stay
    // blank; the downstream invert is not tested by itself.
    if (m_UpstreamInvert > -999.0f)
        row += Format("\t%g\t%g", m_UpstreamInvert, m_DownstreamInvert);
    else
        row += "\t\t";
    if (m_Length > 0.001f) row += Format("\t%g", m_Length);
    row += "\r\n";
}

// Returns 1 when the row can be imported and 0 when not, and adds to the report either way.
// Missing required cells end the check at once; values out of range are all collected first, so
// one pass shows every such cell.
int COverflowRoute::ValidateImportRow(const ImportRow& row, std::string& report, int recordType)
{
    std::string line;
    constexpr std::array<int, 2> kNodeCells = {1, 2};
    if (!CheckRequiredFields(line, row, kNodeCells)) {
        report += line;
        return 0;
    }
    // Record type 6 has its three spill cells from cell 7 on, the others from cell 4, as
    // FormatDataRow writes them.
    const int spillLevelCell = recordType == 6 ? 7 : 4;
    const std::array<int, 3> spillCells = {spillLevelCell, spillLevelCell + 1, spillLevelCell + 2};
    const std::string& spillLevel = row.Cell(spillLevelCell);
    // A blank or "N/A" spill level means the route has no spill data. Once a level is given, the
    // crest length and coefficient beside it become required.
    const bool hasSpill = !spillLevel.empty() && spillLevel != "N/A";
    if (hasSpill && !CheckRequiredFields(line, row, spillCells)) {
        report += line;
        return 0;
    }

    line = row.Cell(0);
    int accepted = 1;
    auto check = [&](int cell, const char* minText, const char* maxText) {
        const std::string& text = row.Cell(cell);
        if (text.empty() || CheckNumberInRange(text, nullptr, minText, maxText, true, false)) return;
        line += "\t?? " + text + " ??";
        accepted = 0;
    };
    // For record type 0 a zero in this cell is accepted as it stands; for the other types it is
    // checked and fails the minimum of 0.1.
    if (!row.IsCellEmpty(3) && (TextToDouble(row.Cell(3)) != 0.0 || recordType != 0)) check(3, "0.1", "99999");
    if (hasSpill) {
        check(spillCells[0], "-999.0", "20000");
        check(spillCells[1], "0.1", "999");
        check(spillCells[2], "0.1", "4");
        if (!row.IsCellEmpty(15)) {
            check(15, "-999.0", "20000");
            check(16, "-999.0", "20000");
        }
    }
    report += line + "\r\n";
    return accepted;
}

// ---------------------------------------------------------------------------------------------
// Copies

void COverflowRoute::CopyRouteData(const COverflowRoute* source)
{
    // Copying a route onto itself must stop here, because DeleteVertices below would destroy the
    // chain that is about to be read.
    if (!source || source == this) return;
    m_SafeDepthMode = source->m_SafeDepthMode;
    m_ModelOutfallNode = source->m_ModelOutfallNode;
    m_DownstreamAreaShare = source->m_DownstreamAreaShare;
    m_ChannelCondition = source->m_ChannelCondition;
    m_KcMSource = source->m_KcMSource;
    m_StreamLagFactor = source->m_StreamLagFactor;
    for (int i = 0; i < 3; ++i) m_RoutingTexts[i] = source->m_RoutingTexts[i];
    m_RoutingMethod = source->m_RoutingMethod;
    m_SavedRoutingMethod = source->m_SavedRoutingMethod;
    m_PreviousStepInflow = source->m_PreviousStepInflow;
    m_SafeDepthMajor = source->m_SafeDepthMajor;
    m_SafeDepthMinor = source->m_SafeDepthMinor;
    CopyLinkData(source);
    m_Slope = source->m_Slope;
    m_SafeDepthVelocity = source->m_SafeDepthVelocity;
    m_StreamFlag = source->m_StreamFlag;
    m_SpillMode = source->m_SpillMode;
    m_TravelTime = source->m_TravelTime;
    m_TravelTimeMode = source->m_TravelTimeMode;
    m_WeirCoefficient = source->m_WeirCoefficient;
    m_CrestLength = source->m_CrestLength;
    m_SagWeirTexts[0] = source->m_SagWeirTexts[0];
    m_CrestLevel = source->m_CrestLevel;
    m_KcMModel = source->m_KcMModel;
    m_Length = source->m_Length;
    m_ReachLength = source->m_ReachLength;
    m_SectionId = source->m_SectionId;
    m_SagWeirType = source->m_SagWeirType;
    m_SagWeirTexts[1] = source->m_SagWeirTexts[1];
    m_SagWeirTexts[2] = source->m_SagWeirTexts[2];
    m_SpillLevels = source->m_SpillLevels;
    m_SpillFlows = source->m_SpillFlows;
    // The vertices are duplicated, not shared, since each route deletes its own chain. Cursor and
    // middle are then set again to point into the new chain.
    DeleteVertices();
    for (const PolyPoint* v = source->m_FirstVertex; v; v = v->m_Next) AppendVertex(v->m_X, v->m_Y);
    m_CursorVertex = m_FirstVertex;
    FindMiddleVertex();
    m_SagWeirDepths = source->m_SagWeirDepths;
    m_SagWeirFlows = source->m_SagWeirFlows;
}

// The copy gets the route's data and polyline. CopyRouteData itself leaves out the per-storm
// series, which come back through MergeWorkingCopyResults.
std::unique_ptr<cadshape> COverflowRoute::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<COverflowRoute>();
    copy->CopyRouteData(this);
    return copy;
}

void COverflowRoute::MergeWorkingCopyResults(int copyIndex)
{
    CConveyance::MergeWorkingCopyResults(copyIndex);
    auto* copy = dynamic_cast<COverflowRoute*>(GetWorkingCopy(copyIndex));
    if (!copy) return;

    // The copy's current arrays move to this route as entry copyIndex (the route's current arrays
    // are the last storm's); anything else the copy's lists held is its own.
    const bool last = copyIndex == GetWorkingCopyCount() - 1;
    auto takeOver = [copyIndex, last](float*& current, CSafePtrList<float>& list, float*& copyCurrent,
                                      CSafePtrList<float>& copyList) {
        if (last) current = copyCurrent;
        // The array now belongs to this route's list at the storm's index. The copy's list is
        // emptied and its pointer cleared, so the copy's destructor finds nothing to release a
        // second time.
        PlaceSeriesEntry(list, copyIndex, copyCurrent);
        FreeListExcept(copyList, copyCurrent);
        copyCurrent = nullptr;
    };
    takeOver(m_CurrentOutflowSeries, m_OutflowSeriesPerStorm, copy->m_CurrentOutflowSeries,
             copy->m_OutflowSeriesPerStorm);
    takeOver(m_CurrentPitOverflowSeries, m_PitOverflowSeriesPerStorm, copy->m_CurrentPitOverflowSeries,
             copy->m_PitOverflowSeriesPerStorm);

    // The peak is the highest over the storms: 0.4 held and 0.7 in the copy gives 0.7. The two
    // flags stay set once one storm has set them.
    m_RoutePeakFlow = std::max(m_RoutePeakFlow, copy->m_RoutePeakFlow);
    if (copy->m_Unsafe) m_Unsafe = 1;
    if (copy->m_CarriedUphill) m_CarriedUphill = 1;
}

// ---------------------------------------------------------------------------------------------
// The record

void COverflowRoute::Serialize(CArchive& ar)
{
    CConveyance::Serialize(ar);
    if (ar.IsStoring())
        WriteRoutePart(ar);
    else
        ReadRoutePart(ar);
}

// The order and types of the fields are the file format, and ReadRoutePart has to read them in the
// same order. A new field needs a version test on the reading side so that older files still load.
void COverflowRoute::WriteRoutePart(CArchive& ar)
{
    ar << static_cast<std::int32_t>(GetVertexCount());
    for (const PolyPoint* v = m_FirstVertex; v; v = v->m_Next) ar.WriteObject(v);
    ar << m_TravelTime;
    ar.WriteShort(m_SpillMode);
    ar << m_WeirCoefficient << m_CrestLength << m_CrestLevel;
    ar << static_cast<std::int32_t>(GetSpillRowCount());
    for (int i = 0; i < GetSpillRowCount(); ++i) ar << m_SpillLevels[i] << m_SpillFlows[i];
    // The nodes are stored by name, not by pointer, so the names are brought up to date just
    // before they are written.
    RefreshNodeNames();
    ar << m_UpstreamNodeName << m_DownstreamNodeName;
    ar << m_SectionId << m_Slope << m_DownstreamAreaShare;
    ar << m_SafeDepthMajor << m_SafeDepthMinor << m_SafeDepthVelocity;
    ar << m_SafeDepthMode;
    ar << m_StreamLagFactor << m_ReachLength << m_RoutingTexts[0] << m_RoutingTexts[1] << m_RoutingTexts[2];
    ar << m_RoutingMethod;
    ar << std::string();   // a text of earlier formats, kept empty
    ar << (m_KcMModel ? m_KcMModel->m_Name : std::string()) << m_KcMSource;
    ar << m_ChannelCondition;
    // The series stand in the middle of the record, so reader and writer must agree on whether
    // they are there.
    if (RecordsHoldResults()) WriteResultSeries(ar);
    ar << static_cast<std::int32_t>(GetSagWeirRowCount()) << m_SagWeirType;
    ar << m_SagWeirTexts[0] << m_SagWeirTexts[1] << m_SagWeirTexts[2];
    for (int i = 0; i < GetSagWeirRowCount(); ++i) ar << m_SagWeirDepths[i] << m_SagWeirFlows[i];
    ar << m_RoutePeakFlow;
    if (m_Kind > kKindHeadwall) ar << m_X << m_Y;
    ar << m_TravelTimeMode;
    ar << m_LengthMeasureMode;
}

void COverflowRoute::WriteResultSeries(CArchive& ar)
{
    // The count is limited to the range that ReadResultSeries accepts; it throws on a count
    // outside it.
    const int storms = std::clamp(g_RunStormCount, 0, kMaxRunStorms);
    for (int i = 0; i < storms; ++i) {
        const int steps = std::max(g_StepCounts[i], 0);
        const StoredSeries outflowValues(EntryAt(m_OutflowSeriesPerStorm, i));
        const float* outflow = outflowValues.Values();
        // A presence flag precedes each series. Without an outflow series the storm ends after its
        // 0, and no pit overflow flag follows; the reader relies on this.
        ar << (outflow ? 1 : 0);
        if (!outflow) continue;
        for (int k = 0; k < steps; ++k) ar << outflow[k];
        // Kinds from kKindPump up have no pit overflow series and write no flag for one, so the
        // reader needs the kind to be known before it gets here.
        if (m_Kind >= kKindPump) continue;
        const StoredSeries pitOverflowValues(EntryAt(m_PitOverflowSeriesPerStorm, i));
        const float* pitOverflow = pitOverflowValues.Values();
        ar << (pitOverflow ? 1 : 0);
        if (pitOverflow)
            for (int k = 0; k < steps; ++k) ar << pitOverflow[k];
    }
}

void COverflowRoute::ReadVertices(CArchive& ar)
{
    DeleteVertices();
    const std::int32_t count = ar.ReadInt();
    if (count < 0)
        ar.ThrowError(CArchiveException::generic, Format("route %s: %d vertices", m_Name.c_str(), count));
    // Uses the smallest size a vertex can have, since older files hold shorter coordinates than
    // the current ones.
    ar.CheckCount(static_cast<std::uint64_t>(count), kMinVertexBytes);
    PolyPoint* last = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        bool created = false;
        CObject* object = ar.ReadObject(RUNTIME_CLASS(PolyPoint), &created);
        // Each vertex is a new object of its own; a null or an earlier object cannot be one.
        if (!object || !created)
            ar.ThrowError(CArchiveException::generic,
                          Format("route %s: vertex %d is not a vertex of its own", m_Name.c_str(), i + 1));
        auto* vertex = dynamic_cast<PolyPoint*>(object);
        if (!vertex) {
            delete object;
            ar.ThrowError(CArchiveException::badClass, Format("route %s: vertex %d", m_Name.c_str(), i + 1));
        }
        // Each vertex is linked into the chain before the next one is read. If a later one throws,
        // those already read are still reached by DeleteVertices.
        vertex->m_Next = nullptr;
        if (last)
            last->m_Next = vertex;
        else
            m_FirstVertex = vertex;
        last = vertex;
    }
    m_CursorVertex = m_FirstVertex;
    FindMiddleVertex();
    SetDirectionFromSegment(m_MiddleVertex);
}

void COverflowRoute::ReadResultSeries(CArchive& ar, double version)
{
    const int storms = g_RunStormCount;
    // The count is tested before it is used as an index limit for g_StepCounts.
    if (storms < 0 || storms > kMaxRunStorms)
        ar.ThrowError(CArchiveException::generic, Format("route %s: %d run storms", m_Name.c_str(), storms));
    // Both lists must start empty, because the entries are added at the tail and entry i has to be
    // storm i.
    FreeResultSeries();
    const bool route = m_Kind < kKindPump;
    auto readSeries = [&](int steps) {
        ar.CheckCount(static_cast<std::uint64_t>(steps), sizeof(float));
        float* series = NewSeries(steps);
        for (int k = 0; k < steps; ++k) series[k] = ar.ReadFloat();
        return series;
    };
    for (int i = 0; i < storms; ++i) {
        const int steps = g_StepCounts[i];
        if (steps < 0)
            ar.ThrowError(CArchiveException::generic, Format("route %s: %d time steps", m_Name.c_str(), steps));
        // Files up to 2016.05 have no presence flags, so the outflow series is taken as present
        // there.
        const bool outflowPresent = version > 2016.05 ? ar.ReadInt() != 0 : true;
        if (!outflowPresent) {
            // An absent outflow series has no pit overflow series either; both lists keep storm i
            // at entry i.
            m_OutflowSeriesPerStorm.AddTail(nullptr);
            if (route) m_PitOverflowSeriesPerStorm.AddTail(nullptr);
            continue;
        }
        m_OutflowSeriesPerStorm.AddTail(readSeries(steps));
        if (!route) continue;
        float* pitOverflow = nullptr;
        // Files up to 2008.07 hold no pit overflow. A null entry is added below all the same, so
        // that the list keeps one entry per storm.
        if (version > 2008.07) {
            const bool present = version > 2016.05 ? ar.ReadInt() != 0 : true;
            if (present) pitOverflow = readSeries(steps);
        }
        m_PitOverflowSeriesPerStorm.AddTail(pitOverflow);
    }
}

// Reads what WriteRoutePart writes, with a version test for each field added later. Fields that an
// older file lacks keep the values they had before the call.
void COverflowRoute::ReadRoutePart(CArchive& ar)
{
    const double version = VersionNumber(g_FileVersion);

    ReadVertices(ar);
    m_TravelTime = ar.ReadFloat();
    if (version > 1.1) {
        m_SpillMode = ar.ReadShort();
        m_WeirCoefficient = ar.ReadFloat();
        m_CrestLength = ar.ReadFloat();
        m_CrestLevel = ar.ReadFloat();
        const std::int32_t rows = ar.ReadInt();
        std::vector<float> levels;
        std::vector<float> flows;
        ReadFloatPairs(ar, rows, levels, flows, "spill table", m_Name);
        // An empty table in the file leaves the present one unchanged, unlike the sag weir table
        // further down, which is replaced even by no rows.
        if (rows > 0) {
            m_SpillLevels = std::move(levels);
            m_SpillFlows = std::move(flows);
        }
    }
    if (version > 99.19) {
        m_UpstreamNodeName = ar.ReadString();
        m_DownstreamNodeName = ar.ReadString();
    }
    if (version > 2000.2) {
        m_SectionId = ar.ReadInt();
        m_Slope = ar.ReadString();
        m_DownstreamAreaShare = ar.ReadFloat();
    }
    if (version > 2001) {
        m_SafeDepthMajor = ar.ReadFloat();
        m_SafeDepthMinor = ar.ReadFloat();
        m_SafeDepthVelocity = ar.ReadFloat();
        m_SafeDepthMode = ar.ReadInt();
    }
    if (version > 2001.062) {
        m_StreamLagFactor = ar.ReadString();
        m_ReachLength = ar.ReadString();
        for (std::string& text : m_RoutingTexts) text = ar.ReadString();
        m_RoutingMethod = ar.ReadInt();
        // The stream flag is not in the current record; it follows from the routing method. It has
        // to be set before the model name is looked up below, which is done only for streams.
        if (m_RoutingMethod == kRoutingRorb || m_RoutingMethod == kRoutingWbnm) m_StreamFlag = 1;
    }
    // This is the text WriteRoutePart keeps empty. It is read and dropped to reach the next field.
    if (version > 2002.01) (void)ar.ReadString();
    if (version > 2002.08) {
        const std::string modelName = ar.ReadString();
        m_KcMSource = ar.ReadInt();
        if (!modelName.empty() && m_StreamFlag) {
            // Matched exactly; the last model of that name wins.
            for (CLossModel* model : g_HydrologicalModels)
                if (model && model->m_Name == modelName) m_KcMModel = model;
        }
    }
    // Only files in this narrow version range store the stream flag itself, between the model
    // source and the channel condition.
    if (version > 2002.081 && version <= 2002.082) m_StreamFlag = ar.ReadInt();
    if (version > 2002.081) m_ChannelCondition = ar.ReadInt();
    if (RecordsHoldResults() && version > 2005.14) ReadResultSeries(ar, version);
    if (version > 2006.05) {
        const std::int32_t rows = ar.ReadInt();
        m_SagWeirType = ar.ReadInt();
        for (std::string& text : m_SagWeirTexts) text = ar.ReadString();
        ReadFloatPairs(ar, rows, m_SagWeirDepths, m_SagWeirFlows, "sag-pit weir table", m_Name);
    }
    if (version > 2009.03) m_RoutePeakFlow = ar.ReadFloat();
    if (m_Kind > kKindHeadwall && version > 2012.12) {
        m_X = ar.ReadDouble();
        m_Y = ar.ReadDouble();
    }
    // Files without the mode hold typed travel times; a computed one is computed again.
    m_TravelTimeMode = version > 2016.01 ? ar.ReadInt() : 1;
    // Done late in the record, when the route's slope, section, reach length and node names have
    // been read. The stored time is replaced by the computed one.
    if (m_TravelTimeMode == 0) m_TravelTime = ComputeTravelTime();
    if (version > 2018.04) m_LengthMeasureMode = ar.ReadInt();
}
