// The overflow route on the plan: its polyline geometry (vertices, moving, scaling, rotating,
// hit-testing, visibility), its drawing and that of the pump-like links, its label and hover texts,
// its DXF lines and the flood extent that the results overlay draws along it.

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Label lines of routes hold at most this many characters.
constexpr std::size_t kRouteLabelLength = 22;
// A click this close (squared drawing units) picks a vertex.
constexpr double kVertexPickDistance = 350.0;
// Radius of the symbol of pump-like links.
constexpr double kSymbolRadius = 13.0;

// A COLORREF holds blue, green and red from the high byte down, so 0xFFFF00 is cyan, 0x00FFFF
// yellow and 0xFF0000 blue.
constexpr COLORREF kPeakFlowColour = 0xFFFF00;
constexpr COLORREF kDevicePeakFlowColour = 0x00FFFF;
constexpr COLORREF kVolumeColour = 0x00FF00;
constexpr COLORREF kNameColour = 0xFFFFFF;
constexpr COLORREF kFloodColour = 0xFF0000;

// Cuts towards zero, not down: 3.7 becomes 3 and -3.7 becomes -3.
int Truncate(double value) { return static_cast<int>(value); }
double Squared(double value) { return value * value; }

// True when unsteady hydraulics run without the lite variant. The flood extent is built just in
// this case, and the labels choose their format by it.
bool FullUnsteadyModel() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics == 0; }

// Reads a result array that may be missing or shorter than the displayed storm index; a null array
// or an index outside 0 to count - 1 gives 0.
float EntryOf(const float* values, int entry, int count)
{
    return values && entry >= 0 && entry < count ? values[entry] : 0.0f;
}

// "%.3g", or "%.3f" when that is longer than five characters.
std::string LabelFlowText(float flow)
{
    std::string text = Format("%.3g", static_cast<double>(flow));
    // Catches exponents and long fractions: 1234.5 first gives "1.23e+03" and becomes "1234.500",
    // 0.0123 becomes "0.012", while 12.34 stays "12.3".
    if (text.size() > 5) text = Format("%.3f", static_cast<double>(flow));
    return text;
}

// Returns null for a null node, a node of another kind and a pit that is not on grade, so callers
// need just one test.
const CPit* OnGradePit(const Node* node)
{
    const auto* pit = node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
    return pit && pit->m_PitKind == CPit::kOnGrade ? pit : nullptr;
}

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// True when the path bends towards its left edge between a segment of direction (dx1, dy1) and the
// next of direction (dx2, dy2); a vertical segment never counts.
bool TurnsTowardsLeft(double dx1, double dy1, double dx2, double dy2)
{
    // Also keeps the divisions below from dividing by zero.
    if (dx1 == 0.0 || dx2 == 0.0) return false;
    // With y growing downwards, a falling slope value is a bend to the left: direction (1, 1)
    // followed by (1, 0) compares 1 > 0 and counts. The same comparison holds when both segments
    // run towards smaller x.
    if (dx1 > 0.0 && dx2 > 0.0) return dy1 / dx1 > dy2 / dx2;
    if (dx1 < 0.0 && dx2 < 0.0) return dy1 / dx1 > dy2 / dx2;
    // Where the path doubles back in x the slopes can't be compared, so the side it leaves on
    // decides: (-1, 0) followed by (1, 1) bends left.
    if (dx1 < 0.0 && dx2 > 0.0) return dy2 > 0.0;
    return dy2 < 0.0; // dx1 > 0, dx2 < 0
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

bool COverflowRoute::FindVertexAt(CPoint point, PolyPoint*& vertex)
{
    // Cleared first, so that a miss leaves the caller with null and not with an earlier vertex.
    vertex = nullptr;
    double nearest = std::numeric_limits<double>::max();
    PolyPoint* found = nullptr;
    for (PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        const double d = Squared(point.x - v->m_X) + Squared(point.y - v->m_Y);
        // The strict comparison lets the vertex nearer the start of the list win a tie.
        if (d < nearest) {
            nearest = d;
            found = v;
        }
    }
    // The limit is a squared distance, about 18.7 units: an offset of (10, 15) gives 325 and picks
    // the vertex, (15, 15) gives 450 and does not.
    if (!found || !(nearest < kVertexPickDistance)) return false;
    vertex = found;
    return true;
}

// Moves one vertex, or the whole polyline when vertex is null. The first Draw must run while the
// vertices still have their old positions and the second after they have moved. The nodes stay
// where they are.
void COverflowRoute::DragVertex(CDC* dc, CPoint from, CPoint to, PolyPoint* vertex)
{
    Deselect(dc);
    Draw(nullptr, dc);
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    for (PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        if (vertex && v != vertex) continue;
        v->m_X += dx;
        v->m_Y += dy;
    }
    Draw(nullptr, dc);
}

void COverflowRoute::MoveBy(double dx, double dy)
{
    m_X += dx;
    m_Y += dy;
    for (PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        v->m_X += dx;
        v->m_Y += dy;
    }
    // A pump-like link keeps its own end points. For a route these members are working values that
    // the segment loops fill from the vertices, so they need no shift.
    if (m_Kind > kKindHeadwall) {
        m_StartX += dx;
        m_StartY += dy;
        m_EndX += dx;
        m_EndY += dy;
    }
}

// Turns the vertices in place and then widens the document's drawing area if they now reach beyond
// it. The document may be null, in which case just the geometry changes.
void COverflowRoute::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                                   CVessaDoc* document)
{
    // Starts from the lowest double so that any vertex replaces it, including one with negative
    // coordinates.
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    for (PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        RotatePointAbout(v->m_X, v->m_Y, centreX, centreY, dx, dy, angle);
        maxX = std::max(maxX, v->m_X);
        maxY = std::max(maxY, v->m_Y);
    }
    // A pump-like link's symbol and end points go with its vertices.
    if (m_Kind > kKindHeadwall) {
        RotatePointAbout(m_StartX, m_StartY, centreX, centreY, dx, dy, angle);
        RotatePointAbout(m_EndX, m_EndY, centreX, centreY, dx, dy, angle);
        RotatePointAbout(m_X, m_Y, centreX, centreY, dx, dy, angle);
    }
    // Without vertices the maxima still hold their start values, which do not fit into an int.
    if (!document || !m_FirstVertex) return;
    CSize& size = document->m_DrawingSize;
    // The area grows to 50 units beyond the outermost vertex and never shrinks: with a vertex at
    // 1180.6, a width of 1200 becomes 1230 and one of 1500 stays.
    size.cx = std::max(size.cx, static_cast<int>(maxX + 50.0));
    size.cy = std::max(size.cy, static_cast<int>(maxY + 50.0));
}

// The end vertices are placed from the nodes' positions multiplied by the factor, so the nodes
// must still be unscaled when this runs. Scaling them first would apply the factor twice to the
// ends.
void COverflowRoute::ScaleBy(double factor)
{
    if (m_Kind > kKindHeadwall) CConveyance::ScaleBy(factor);
    PolyPoint* last = GetLastVertex();
    // An end vertex on a node keeps its whole-unit offset from the scaled node.
    auto scaleEnd = [factor](PolyPoint& v, const Node* node) {
        if (node) {
            // For a node at 100, a vertex at 87.4 and a factor of 2, the offset 12.6 is cut to 12
            // and the vertex lands at 200 - 12 = 188.
            v.m_X = node->m_X * factor - static_cast<int>(node->m_X - v.m_X);
            v.m_Y = node->m_Y * factor - static_cast<int>(node->m_Y - v.m_Y);
        } else {
            v.m_X *= factor;
            v.m_Y *= factor;
        }
    };
    for (PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        // The two ends are left out here because scaleEnd handles them below; scaling them here as
        // well would spoil their offset from the node.
        if (v == m_FirstVertex || v == last) continue;
        v->m_X *= factor;
        v->m_Y *= factor;
    }
    // The list starts at the downstream end, hence the first vertex goes with the downstream node
    // and the last with the upstream node.
    if (m_FirstVertex) scaleEnd(*m_FirstVertex, m_DownstreamNode);
    // With a single vertex, first and last are the same and it must not be scaled twice.
    if (last && last != m_FirstVertex) scaleEnd(*last, m_UpstreamNode);
}

// Only widens the bounds passed in, so that calls for several objects can be chained; the caller
// has to set start values. A route without vertices changes nothing.
void COverflowRoute::ExtendBounds(double& minX, double& minY, double& maxX, double& maxY)
{
    for (const PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        minX = std::min(minX, v->m_X);
        minY = std::min(minY, v->m_Y);
        maxX = std::max(maxX, v->m_X);
        maxY = std::max(maxY, v->m_Y);
    }
}

void COverflowRoute::UpdateVisibility(const CRect& viewRect)
{
    // The margins of 64 units sideways and 48 units up and down keep a route in view while it lies
    // just outside the window.
    const double left = viewRect.left - 64.0;
    const double right = viewRect.right + 64.0;
    const double top = viewRect.top - 48.0;
    const double bottom = viewRect.bottom + 48.0;
    m_InView = 0;
    for (const PolyPoint* v = m_FirstVertex; v && v->m_Next; v = v->m_Next) {
        const PolyPoint* w = v->m_Next;
        // A segment is ruled out when both its ends lie beyond the same side. The test errs
        // towards visible: a segment that passes diagonally outside a corner still counts as in
        // view.
        const bool beyond = (v->m_X < left && w->m_X < left) || (v->m_X > right && w->m_X > right) ||
                            (v->m_Y < top && w->m_Y < top) || (v->m_Y > bottom && w->m_Y > bottom);
        if (!beyond) {
            m_InView = 1;
            return;
        }
    }
}

// Loads each segment in turn into the start and end members, from which the base class measures.
// They are not restored, so afterwards they hold the segment at the upstream end. Fewer than two
// vertices give the largest float, which no other distance exceeds.
float COverflowRoute::DistanceSquaredTo(double x, double y)
{
    float nearest = std::numeric_limits<float>::max();
    for (const PolyPoint* v = m_FirstVertex; v && v->m_Next; v = v->m_Next) {
        m_StartX = v->m_Next->m_X;
        m_StartY = v->m_Next->m_Y;
        m_EndX = v->m_X;
        m_EndY = v->m_Y;
        nearest = std::min(nearest, CConveyance::DistanceSquaredTo(x, y));
    }
    return nearest;
}

// The order matters: the middle vertex must be found before the direction is taken from its
// segment, and the base class places the label after both.
void COverflowRoute::PlaceLabel(CDC* dc)
{
    FindMiddleVertex();
    SetDirectionFromSegment(m_MiddleVertex);
    CConveyance::PlaceLabel(dc);
}

void COverflowRoute::PlaceLabelPoint()
{
    // A zoom scales the vertices but not the position: the label and the arrow follow the middle
    // segment wherever it now lies.
    if (m_Kind >= kKindPump) return;
    FindMiddleVertex();
    SetDirectionFromSegment(m_MiddleVertex);
}

// Takes the direction from the middle vertex as it was last found, without a new search, so that
// vertex must be up to date before printing.
void COverflowRoute::PrintLabel(CDC* dc)
{
    SetDirectionFromSegment(m_MiddleVertex);
    cadshape::PrintLabel(dc);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void COverflowRoute::DrawSegments(CPluvixView* view, CDC* dc, bool rubberBand)
{
    // The base class draws from the start and end members, so they are borrowed for each segment
    // and put back at the end. A caller sees them unchanged.
    const double startX = m_StartX, startY = m_StartY, endX = m_EndX, endY = m_EndY;
    // The loop runs on a member and not on a local variable. It stops with the cursor on the last
    // vertex, or null when the list is empty.
    for (m_CursorVertex = m_FirstVertex; m_CursorVertex && m_CursorVertex->m_Next;
         m_CursorVertex = m_CursorVertex->m_Next) {
        const PolyPoint& down = *m_CursorVertex;
        const PolyPoint& up = *m_CursorVertex->m_Next;
        // The two ways of drawing differ in direction and precision: this one runs from the
        // downstream to the upstream vertex in whole units, the other follows the flow with the
        // full coordinates.
        if (rubberBand) {
            m_StartX = Truncate(down.m_X);
            m_StartY = Truncate(down.m_Y);
            m_EndX = Truncate(up.m_X);
            m_EndY = Truncate(up.m_Y);
            CConveyance::Draw(view, dc);
        } else {
            m_StartX = up.m_X;
            m_StartY = up.m_Y;
            m_EndX = down.m_X;
            m_EndY = down.m_Y;
            CConveyance::DrawLine(view, dc);
        }
    }
    m_StartX = startX, m_StartY = startY, m_EndX = endX, m_EndY = endY;
}

// A route obeys the g_ShowOverflowRoutes switch; a pump-like link is drawn regardless of it. A
// null device context draws nothing.
void COverflowRoute::Draw(CPluvixView* view, CDC* dc)
{
    if (!dc) return;
    if (m_Kind < kKindPump) {
        if (g_ShowOverflowRoutes) DrawSegments(view, dc, true);
        return;
    }

    // A pump-like link: two lines from its symbol to its end points and the symbol itself.
    CBrush nullBrush;
    // An empty brush leaves the inside of the circle untouched, so that the plan shows through the
    // symbol.
    nullBrush.CreateNullBrush();
    CBrush* oldBrush = dc->SelectObject(&nullBrush);
    // R2_NOT inverts the pixels under the pen, so drawing the same link a second time at the same
    // place removes it again.
    const int oldRop = dc->SetROP2(R2_NOT);
    const double x = m_X;
    const double y = m_Y;
    const double a0 = GetAngle(0);
    const double a1 = GetAngle(1);
    // The lines start on the rim of the symbol and not at its centre. With an angle of 0 and the
    // symbol at x = 100, the first starts at 100 - 13.5, cut to 86, and the second at 113.
    dc->MoveTo(Truncate(x - (kSymbolRadius * std::cos(a0) + 0.5)), Truncate(y - (kSymbolRadius * std::sin(a0) + 0.5)));
    dc->LineTo(Truncate(m_StartX), Truncate(m_StartY));
    dc->MoveTo(Truncate(x + kSymbolRadius * std::cos(a1) + 0.5), Truncate(y + kSymbolRadius * std::sin(a1) + 0.5));
    dc->LineTo(Truncate(m_EndX), Truncate(m_EndY));
    // In mouse mode 2 the link consists of its two lines alone.
    if (g_MouseMode != 2) {
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Ellipse(Truncate(x - kSymbolRadius + 0.5), Truncate(y - kSymbolRadius + 0.5),
                    Truncate(x + kSymbolRadius - 0.5), Truncate(y + kSymbolRadius - 0.5));
        // Any kind other than pump, hydro-brake and weir gets the letter O.
        const char* letter = m_Kind == kKindPump ? "P" : m_Kind == kKindHydroBrake ? "H" : m_Kind == kKindWeir ? "W" : "O";
        dc->TextOut(Truncate(x - 6.5), Truncate(y - 9.5), letter);
        // The old pen must be back in the device context before the local pen is destroyed at the
        // end of this block. The same holds for the brush below.
        dc->SelectObject(oldPen);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldBrush);
}

// Unlike Draw, this does not look at g_ShowOverflowRoutes; whether routes are wanted is up to the
// caller.
void COverflowRoute::DrawLine(CPluvixView* view, CDC* dc)
{
    if (!dc) return;
    if (m_Kind > kKindHeadwall) {
        CConveyance::DrawLine(view, dc);
        return;
    }
    DrawSegments(view, dc, false);
}

void COverflowRoute::DrawSelectionHandles(CDC* dc)
{
    if (!dc) return;
    if (m_Kind > kKindHeadwall) {
        CConveyance::DrawSelectionHandles(dc);
        return;
    }
    CBrush black;
    black.CreateStockObject(BLACK_BRUSH);
    CBrush* oldBrush = dc->SelectObject(&black);
    // Inverting makes the handles removable: a second call with unchanged vertices restores the
    // pixels.
    const int oldRop = dc->SetROP2(R2_NOT);
    for (const PolyPoint* v = m_FirstVertex; v; v = v->m_Next) {
        const int x = Truncate(v->m_X);
        const int y = Truncate(v->m_Y);
        // GDI leaves out the right and bottom edge of a rectangle, so a handle covers x - 5 to x +
        // 4.
        dc->Rectangle(x - 5, y - 5, x + 5, y + 5);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldBrush);
}

void COverflowRoute::WriteDxf(CVessaDoc*, std::FILE* file, const std::string& layer)
{
    // Writes one separate line for each segment, in flow direction and cut to whole units; there
    // is no joined polyline in the DXF.
    for (const PolyPoint* v = m_FirstVertex; v && v->m_Next; v = v->m_Next)
        WriteDxfLine(file, Truncate(v->m_Next->m_X), Truncate(v->m_Next->m_Y), Truncate(v->m_X), Truncate(v->m_Y),
                     layer);
}

// ---------------------------------------------------------------------------------------------
// Labels and hover text

void COverflowRoute::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    // These question marks are what a link with incomplete data shows. In that case the colour
    // stays as the caller set it.
    line1 = "?????";
    line2.clear();
    if (!m_DataComplete) return;
    const int g = g_DisplayedStormIndex;
    // Both the run and this link must have results; otherwise the result modes fall through to the
    // name label.
    const bool results = g_ResultsAvailable && m_ResultCount > 0;
    const bool rational = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
    const bool pumpLike = m_Kind >= kKindPump;
    const int mode = g_OverflowRouteLabelMode;

    auto peakFlowLabel = [&]() {
        colour = pumpLike ? kDevicePeakFlowColour : kPeakFlowColour;
        const float peak = EntryOf(m_PeakFlow, g, m_ResultCount);
        const float outflow = EntryOf(m_PeakOutflow, g, m_ResultCount);
        line1 = LabelFlowText(peak);
        // A second line with the outflow appears where the route changes the flow on its way: with
        // a routing method above 0, outside the rational model and the full unsteady model.
        if (!rational && m_RoutingMethod > 0 && !FullUnsteadyModel()) {
            line2 = LabelFlowText(outflow);
        } else if (!g_LegacyEnsembleFile && !rational && m_RoutingMethod == 0 && g_UnsteadyHydraulics &&
                   m_DownstreamNode && dynamic_cast<const CCatchment*>(m_DownstreamNode->m_Catchment) &&
                   m_DownstreamAreaShare > 0.0001f) {
            // For a route that picks up catchment area on its way, the outflow is shown just when
            // it differs from the peak, so that the label does not repeat a number.
            if (outflow != peak) line2 = LabelFlowText(outflow);
        }
    };

    // Mode 3 blanks the label, with or without results. Modes 1, 2 and 4 need results, and
    // whatever is left over shows the name.
    if (mode == 3) {
        line1.clear();
    } else if (mode == 1 && results) {
        peakFlowLabel();
    } else if (mode == 2 && results) {
        // Pump-like links have no volume label and show their peak flow in this mode too.
        if (pumpLike) {
            peakFlowLabel();
        } else {
            colour = kVolumeColour;
            line1 = Format("%.3g", static_cast<double>(EntryOf(m_Volume, g, m_ResultCount)));
        }
    } else if (mode == 4 && results) {
        const double width = GetPeakFloodWidth();
        if (FullUnsteadyModel())
            line1 = Format("%.1f", width);
        else
            line1 = width > 998.0 ? std::string("???") : Format("%.2f", width);
    } else {
        colour = kNameColour;
        FormatLabelName(line1, line2, colour);
    }
    // Cut at the end, so that the limit holds whichever branch above wrote the lines.
    line1 = CutToCharacters(line1, kRouteLabelLength);
    line2 = CutToCharacters(line2, kRouteLabelLength);
}

// Returns false for a pump-like link and leaves both texts untouched. For a route the input data
// come first, and peak values follow when results are available.
bool COverflowRoute::GetInfoText(std::string& text, std::string& title)
{
    if (m_Kind > kKindHeadwall) return false;
    title = m_Name;
    text.clear();
    // RORB and WBNM routes are described by a single parameter each, so section, slope and travel
    // time are left out for them.
    if (m_RoutingMethod == kRoutingRorb) {
        text = Format("\nLength = %s", m_ReachLength.c_str());
    } else if (m_RoutingMethod == kRoutingWbnm) {
        text = Format("\nStream Lag Factor = %s", m_StreamLagFactor.c_str());
    } else {
        if (const CCrossSection* section = FindCrossSection()) text = section->m_Name;
        if (!m_ReachLength.empty()) {
            text += Format("\nLength = %s m", m_ReachLength.c_str());
            const double length = TextToDouble(m_ReachLength);
            // The slope is worked out from the inverts when they are set and the length is
            // positive: 101.5 to 100 over 50 m gives 3.0%. Otherwise the slope text of the route
            // is shown as entered.
            if (m_UpstreamInvert > -998.0f && length > 0.0)
                text += Format("\nSlope = %.1f%%",
                               (static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) / length * 100.0);
            else
                text += Format("\nSlope = %s%%", m_Slope.c_str());
        } else {
            text += Format("\nTravel time = %.1f min", static_cast<double>(m_TravelTime));
        }
    }
    if (!g_ResultsAvailable) return true;

    float flow1 = 0.0f, flow2 = 0.0f, depth = 0.0f, velocity = 0.0f, depthVelocity = 0.0f;
    double width = 0.0;
    ComputePeakResults(flow1, flow2, depth, velocity, depthVelocity, width);
    text += Format("\n\nPeak Flow = %.3gcu.m/s", static_cast<double>(std::max(flow1, flow2)));
    const bool modelType8 = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 8;
    if (m_RoutingMethod != kRoutingRorb && m_RoutingMethod != kRoutingWbnm && !modelType8) {
        // Run purpose 7 compares with the limit for the major storm, any other purpose with that
        // for the minor storm. The value compared is m_RoutePeakFlow, not the flow printed above,
        // and a flow equal to the limit does not exceed it.
        const float safe = g_RunPurpose == 7 ? m_SafeFlowMajor : m_SafeFlowMinor;
        text += m_RoutePeakFlow > safe ? " - UNSAFE" : " - SAFE";
    }
    text += Format("\nPeak V = %.1f m/s", static_cast<double>(velocity));
    text += Format("\nPeak D = %.3f m", static_cast<double>(depth));
    text += Format("\nPeak VxD = %.2f m2/s", static_cast<double>(depthVelocity));
    text += Format("\nPeak width = %.2f m", GetPeakFloodWidth());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Flood extent

void COverflowRoute::DrawFloodExtent(double scale)
{
    // Emptied before the checks, so that a route that can't be drawn keeps no outline from an
    // earlier call.
    m_FloodPath.clear();
    m_FloodLeftEdge.clear();
    m_FloodRightEdge.clear();
    // The negated comparison also turns away a scale that is not a number. The scale converts
    // section widths into drawing units and sets the spacing of the added points.
    if (!FullUnsteadyModel() || !m_UpstreamNode || !m_DownstreamNode || !m_MaxLevels || !(scale > 0.0)) return;
    CCrossSection* section = FindCrossSection();
    const PolyPoint* last = GetLastVertex();
    if (!section || !m_FirstVertex || last == m_FirstVertex) return;
    // At least one reach, because n is a divisor below. m_MaxLevels is read from 0 to n and so
    // must hold n + 1 levels.
    const int n = std::max(1, m_ReachCount);

    // 1. The path from the upstream end (chainage 0) to the downstream end.
    std::vector<FloodPoint> vertices;
    // In this mode the path is the straight line between the two end vertices, and the bends are
    // ignored.
    if (m_LengthMeasureMode == 1) {
        vertices.push_back({last->m_X, last->m_Y});
        vertices.push_back({m_FirstVertex->m_X, m_FirstVertex->m_Y});
    } else {
        // The vertices are stored from the downstream end up; inserting each at the front turns
        // them into flow direction.
        for (const PolyPoint* v = m_FirstVertex; v; v = v->m_Next) vertices.insert(vertices.begin(), {v->m_X, v->m_Y});
    }
    double length = 0.0;
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        // Chainage is measured in drawing units along the path: (0, 0), (30, 40), (30, 100) get 0,
        // 50 and 110.
        length += std::hypot(vertices[i].x - vertices[i - 1].x, vertices[i].y - vertices[i - 1].y);
        vertices[i].chainage = length;
    }
    if (!(length > 0.0)) return;

    // 2. Where the water starts when the top of the route stays dry.
    const double up = m_UpstreamInvert;
    const double down = m_DownstreamInvert;
    // Stands for no dry part: with the 0.001 added in step 4 the limit becomes 0, and no point has
    // a chainage below that.
    double dryStart = -0.001;
    // The top is dry when its peak level equals the invert exactly. The downstream level is then
    // carried back horizontally until it meets the bed: with length 100, inverts 102 and 100 and a
    // level of 100.5, the water reaches back 0.5 / 2 * 100 = 25 and starts at 75.
    if (m_MaxLevels[0] == m_UpstreamInvert && m_DownstreamAreaShare < 1.0f && up != down)
        dryStart = length - (m_MaxLevels[n] - down) / (up - down) * length;

    // 3. The points along the path.
    auto pointAt = [&](double chainage) {
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            // A chainage beyond the end, as rounding may give, falls to the last segment and does
            // not run off the list.
            if (chainage > vertices[i].chainage && i + 1 < vertices.size()) continue;
            const FloodPoint& a = vertices[i - 1];
            const FloodPoint& b = vertices[i];
            const double span = b.chainage - a.chainage;
            const double t = span > 0.0 ? (chainage - a.chainage) / span : 0.0;
            return FloodPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, chainage};
        }
        return vertices.back();
    };
    // A copy, because pointAt goes on interpolating between the original vertices while this list
    // grows.
    std::vector<FloodPoint> points = vertices;
    auto insertAt = [&](double chainage) {
        const auto at = std::lower_bound(points.begin(), points.end(), chainage,
                                         [](const FloodPoint& p, double c) { return p.chainage < c; });
        // A point already at this chainage, on either side of the insertion place, is kept alone.
        // A second one would make a segment without length, and the edges are laid off by dividing
        // by that length.
        if (at != points.end() && std::fabs(at->chainage - chainage) < 1e-9) return;
        if (at != points.begin() && std::fabs((at - 1)->chainage - chainage) < 1e-9) return;
        points.insert(at, pointAt(chainage));
    };
    // The reach nodes between the ends: a length of 200 in 4 reaches adds points at 50, 100 and
    // 150, so that the levels computed there shape the outline.
    for (int i = 1; i < n; ++i) insertAt(i * length / n);
    if (dryStart > 0.0 && dryStart < length) insertAt(dryStart);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const FloodPoint a = points[i - 1];
        const FloodPoint b = points[i];
        // Enough points to bring the spacing below twice the scale: a gap of 100 with a scale of
        // 10 gets 5 extra points, about 16.7 apart.
        const int extra = static_cast<int>((b.chainage - a.chainage) / (2.0 * scale));
        std::vector<FloodPoint> between;
        for (int k = 1; k <= extra; ++k) {
            const double t = static_cast<double>(k) / (extra + 1);
            between.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.chainage + (b.chainage - a.chainage) * t});
        }
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), between.begin(), between.end());
        // Steps over the new points, so that the next round starts at the following original gap.
        i += between.size();
    }

    // 4. The depth at each point, from the depths at the reach nodes.
    std::vector<double> chainages(static_cast<std::size_t>(n) + 1);
    std::vector<double> depths(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        chainages[static_cast<std::size_t>(i)] = i * length / n;
        // The bed falls evenly between the inverts: with 102 and 100 over 4 reaches it lies at
        // 101.5 at node 1, where a level of 101.8 gives a depth of 0.3.
        depths[static_cast<std::size_t>(i)] = m_MaxLevels[i] - (up - (up - down) * i / n);
    }
    // The margin of 0.001 makes the point inserted at the dry start itself count as dry, so that
    // the water begins there with depth 0.
    for (FloodPoint& p : points)
        p.depth = p.chainage < dryStart + 0.001
                      ? 0.0
                      : InterpolateTableDouble(p.chainage, chainages.data(), depths.data(), n + 1);
    m_FloodPath = points;

    // 5. The two edges, laid off across the path.
    auto widthsAt = [&](CCrossSection& xs, double depth) {
        double left = 0.0, right = 0.0;
        xs.GetFloodWidthsAtDepth(depth, left, right);
        left *= scale;
        right *= scale;
        // A reversed section has its sides exchanged after scaling, so that left and right below
        // refer to the flow direction.
        if (m_SectionReversed == 1) std::swap(left, right);
        return std::pair{left, right};
    };
    std::vector<Point2> left{{m_UpstreamNode->m_X, m_UpstreamNode->m_Y}}; // built from its far end
    std::vector<Point2> right;
    // Lays both widths off at right angles to the direction (dx, dy), whose length is u. At (10,
    // 10) with direction (1, 0), a left width of 2 gives (10, 8) and a right width of 3 gives (10,
    // 13). A zero u is not allowed.
    auto layOff = [](const FloodPoint& g, double dx, double dy, double u, double lw, double rw) {
        return std::pair{Point2{g.x + lw * dy / u, g.y - lw * dx / u}, Point2{g.x - rw * dy / u, g.y + rw * dx / u}};
    };
    // The loop covers the start of each segment; the last point has no following segment and is
    // dealt with in step 6.
    const std::size_t m = points.size() - 1;
    for (std::size_t j = 0; j < m; ++j) {
        const FloodPoint& g = points[j];
        const double dx = points[j + 1].x - g.x;
        const double dy = points[j + 1].y - g.y;
        const double u = std::hypot(dx, dy);
        const auto [lw, rw] = widthsAt(*section, g.depth);
        // An inner point is laid off twice, across the segment that arrives and across the one
        // that leaves.
        if (j > 0) {
            const double dx1 = g.x - points[j - 1].x;
            const double dy1 = g.y - points[j - 1].y;
            const double u1 = std::hypot(dx1, dy1);
            const auto [endLeft, endRight] = layOff(g, dx1, dy1, u1, lw, rw);
            const auto [startLeft, startRight] = layOff(g, dx, dy, u, lw, rw);
            // On the inner side of the bend the two positions would cross over, so their mean is
            // used. The outer side keeps both, which cuts the corner off with a short straight
            // edge.
            if (TurnsTowardsLeft(dx1, dy1, dx, dy)) {
                left.push_back({(endLeft.x + startLeft.x) / 2.0, (endLeft.y + startLeft.y) / 2.0});
                right.push_back(endRight);
                right.push_back(startRight);
            } else {
                left.push_back(endLeft);
                left.push_back(startLeft);
                right.push_back({(endRight.x + startRight.x) / 2.0, (endRight.y + startRight.y) / 2.0});
            }
        } else {
            const auto [startLeft, startRight] = layOff(g, dx, dy, u, lw, rw);
            left.push_back(startLeft);
            right.push_back(startRight);
        }
    }

    // 6. The downstream end.
    const FloodPoint& endPoint = points[m];
    const FloodPoint& before = points[m - 1];
    {
        // The final direction aims at the node and not at the last vertex, which may lie a little
        // off it.
        const double dx = m_DownstreamNode->m_X - before.x;
        const double dy = m_DownstreamNode->m_Y - before.y;
        const double u = std::hypot(endPoint.x - before.x, endPoint.y - before.y);
        const auto [lw, rw] = widthsAt(*section, endPoint.depth);
        auto [endLeft, endRight] = layOff(endPoint, dx, dy, u, lw, rw);
        const CPit* pit = OnGradePit(m_DownstreamNode);
        if (pit) {
            // The water turns into the pit: each edge is pulled back towards its previous point.
            auto pullBack = [](Point2& p, const Point2& previous, double width) {
                const double distance = std::hypot(previous.x - p.x, previous.y - p.y);
                if (!(distance > 0.0)) return;
                // The pull never goes beyond the previous point: with a width of 10 and a distance
                // of 20 it is 5.8, with a distance of 4 it is 4.
                const double by = std::min(0.58 * width, distance);
                p.x += (previous.x - p.x) / distance * by;
                p.y += (previous.y - p.y) / distance * by;
            };
            // Must run before the end points are appended, because back() still has to be the
            // previous point of each edge.
            pullBack(endLeft, left.back(), lw);
            pullBack(endRight, right.back(), rw);
        }
        left.push_back(endLeft);
        right.push_back(endRight);
        if (pit) {
            // The bypass leaves along the pit's first overflow route.
            const COverflowRoute* next = nullptr;
            for (const CConveyance* link : pit->m_OutgoingRoutes)
                if (link && link->m_Kind == kKindOverflowRoute) {
                    next = dynamic_cast<const COverflowRoute*>(link);
                    break;
                }
            const PolyPoint* nextLast = next ? next->GetLastVertex() : nullptr;
            const PolyPoint* nextBefore = nullptr;
            // The list is linked one way, so the vertex before the last is found by walking it.
            // Being stored from the downstream end, the last two vertices give the direction in
            // which the next route leaves.
            for (const PolyPoint* v = next ? next->m_FirstVertex : nullptr; v && v->m_Next; v = v->m_Next)
                if (v->m_Next == nextLast) nextBefore = v;
            CCrossSection* nextSection = next ? next->FindCrossSection() : nullptr;
            // If the next route lacks a section or a second vertex, the outline ends with the
            // edges pulled back above.
            if (nextLast && nextBefore && nextSection) {
                const double ndx = nextBefore->m_X - nextLast->m_X;
                const double ndy = nextBefore->m_Y - nextLast->m_Y;
                const double nu = std::hypot(ndx, ndy);
                // The depth at the top of the next route, or 0 when it has no levels.
                const double nextDepth = next->m_MaxLevels ? next->m_MaxLevels[0] - next->m_UpstreamInvert : 0.0;
                const auto [nlw, nrw] = widthsAt(*nextSection, nextDepth);
                if (nu > 0.0) {
                    // Laid off at this route's end point but across the next route's direction,
                    // which turns the outline towards the bypass.
                    const auto [extraLeft, extraRight] = layOff(endPoint, ndx, ndy, nu, nlw, nrw);
                    left.push_back(extraLeft);
                    right.push_back(extraRight);
                }
            }
        }
    }

    // 7. The downstream node closes both edges. The left edge runs from the downstream node up to
    // the upstream node, the right edge from the upstream end down to the downstream node.
    left.push_back({m_DownstreamNode->m_X, m_DownstreamNode->m_Y});
    right.push_back({m_DownstreamNode->m_X, m_DownstreamNode->m_Y});
    // After reversing, the left edge followed by the right edge makes one closed ring, which
    // FillFloodExtent relies on.
    std::reverse(left.begin(), left.end());
    for (const Point2& p : left) m_FloodLeftEdge.push_back({p.x, p.y});
    for (const Point2& p : right) m_FloodRightEdge.push_back({p.x, p.y});
    // The nodes' flooded areas are drawn from the corners before the outline is filled.
    StoreFloodCorners();
}

// Keeps four corners in whole units: left downstream, left upstream, right upstream, right
// downstream. They outlast the edges, which FillFloodExtent clears. Without an outline the earlier
// corners stay. The index limits cover edges with fewer than two points.
void COverflowRoute::StoreFloodCorners()
{
    if (!HasFloodOutline()) return;
    auto corner = [](const FloodPoint& p) { return CPoint(Truncate(p.x), Truncate(p.y)); };
    const std::size_t nl = m_FloodLeftEdge.size();
    const std::size_t nr = m_FloodRightEdge.size();
    m_FloodCorners[0] = corner(m_FloodLeftEdge[std::min<std::size_t>(1, nl - 1)]);
    m_FloodCorners[1] = corner(m_FloodLeftEdge[nl >= 2 ? nl - 2 : 0]);
    m_FloodCorners[2] = corner(m_FloodRightEdge[0]);
    m_FloodCorners[3] = corner(m_FloodRightEdge[nr >= 2 ? nr - 2 : 0]);
}

// Gives the last stretch of each water edge at the downstream end. The outputs are set only when
// the function returns true, which needs three points on each edge: the node and two proper edge
// points.
bool COverflowRoute::GetDownstreamFloodEdges(DoublePoint& left1, DoublePoint& left2, DoublePoint& right1,
                                             DoublePoint& right2) const
{
    // The left edge runs from the downstream node's position, the right edge ends there: the water
    // edges proper start and end one point in.
    const std::size_t nl = m_FloodLeftEdge.size();
    const std::size_t nr = m_FloodRightEdge.size();
    if (nl < 3 || nr < 3) return false;
    left1 = {m_FloodLeftEdge[1].x, m_FloodLeftEdge[1].y};
    left2 = {m_FloodLeftEdge[2].x, m_FloodLeftEdge[2].y};
    // The right edge runs the other way, so the point nearest the node comes second here but first
    // on the left. With 6 points these are entries 3 and 4, and entry 5 is the node.
    right1 = {m_FloodRightEdge[nr - 3].x, m_FloodRightEdge[nr - 3].y};
    right2 = {m_FloodRightEdge[nr - 2].x, m_FloodRightEdge[nr - 2].y};
    return true;
}

// Uses the outline up: the path and both edges are emptied even when nothing could be filled, so
// DrawFloodExtent has to run again before the next fill.
void COverflowRoute::FillFloodExtent(CDC* dc)
{
    if (dc && !m_FloodLeftEdge.empty() && !m_FloodRightEdge.empty()) {
        std::vector<CPoint> polygon;
        for (const auto* edge : {&m_FloodLeftEdge, &m_FloodRightEdge})
            for (const FloodPoint& p : *edge) polygon.emplace_back(Truncate(p.x), Truncate(p.y));
        CBrush brush(kFloodColour);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // The outline can overlap itself at tight bends; winding mode fills those parts, where the
        // alternate mode would leave holes.
        const int oldMode = dc->SetPolyFillMode(WINDING);
        dc->Polygon(polygon.data(), static_cast<int>(polygon.size()));
        dc->SetPolyFillMode(oldMode);
        dc->SelectObject(oldBrush);
        // The corners must be taken here, before the edges they come from are cleared.
        StoreFloodCorners();
    }
    m_FloodPath.clear();
    m_FloodLeftEdge.clear();
    m_FloodRightEdge.clear();
}
