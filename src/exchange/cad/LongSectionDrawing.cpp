/*
 * Draws a long section, the profile of a route of links between two nodes, to a DXF file, to a
 * device context or to both. The document's method looks up the current definition and passes its
 * settings on; the drawing function finds the route, measures the overall size, copies the
 * template's head and commits the file at the end. In between, a Drawing object lays out the table
 * under the profile and then walks the route, drawing nodes and links in turn. It carries the
 * current ground point from one step to the next, so the order of the steps matters. Lengths are
 * drawn one to one, while levels are taken above the datum and multiplied by a vertical ratio.
 */
#include "exchange/cad/LongSectionDrawing.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/DC.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"
#include "view/Globals.h"
#include "view/LongSection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

// Leaves a margin of a tenth of the drawing's size below the measured level, converted back to
// metres by the ratio, which must not be zero. A level of 10.4, a size of 100 and a ratio of 5
// give 10.4 - 2 = 8.4, hence a datum of 8.
float ComputeDxfLongSectionDatum(float measuredDatum, float longest, float scaleRatio)
{
    const float datum = measuredDatum - longest / 10.0f / scaleRatio;
    // Nearest whole metre; a negative datum rounds down too (-3.7 -> -4), not towards zero.
    return std::floor(datum + 0.5f);
}

// Takes the largest power of ten, from 1000 down, that keeps the drawing within 31000 pixels: a
// size of 20 keeps 1000, a size of 100 gets 100. The lower limit on the scale ends the loop even
// for an infinite size.
double ComputePreviewScreenScale(float longest)
{
    double scale = 1000.0;
    while (longest * scale > 31000.0 && scale > 1e-6) scale /= 10.0;
    return scale;
}

namespace {

// Sets g_DxfScreenDC for the drawing and clears it whatever way the drawing ends.
class ScreenEcho {
public:
    explicit ScreenEcho(CDC* dc) { g_DxfScreenDC = dc; }
    // Sets null rather than the earlier value, so drawings of this kind must not be nested.
    ~ScreenEcho() { g_DxfScreenDC = nullptr; }
    ScreenEcho(const ScreenEcho&) = delete;
    ScreenEcho& operator=(const ScreenEcho&) = delete;
};

bool IsChannel(int kind) { return kind == kKindChannel || kind == kKindIrregularChannel; }

bool ContainsOutlet(const std::string& name)
{
    std::string lower(name);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold for accented letters.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("outlet") != std::string::npos;
}

// A per-storm value of a link's or node's array, or nothing when the array does not hold it.
bool SlotValue(const float* values, int count, int k, float& value)
{
    if (!values || k < 0 || k >= count) return false;
    value = values[k];
    return true;
}

// Prefers the text of the size table and falls back on the pipe's own dimensions when there is
// none. Examples of the fallback: a single circular pipe gives "375mm", two barrels "2 x 375 mm",
// a rectangular one "1.2 x 0.6m".
std::string PipeSizeLabel(const CPipe& pipe)
{
    const bool rectangular = pipe.m_Shape == CPipe::kShapeRectangular;
    std::string size = FormatPipeSizeText(pipe.GetPipeType(), pipe.m_SizeIndex);
    if (size.empty())
        size = rectangular ? Format("%g x %g", static_cast<double>(pipe.m_Width), static_cast<double>(pipe.m_Height))
                           : Format("%g", static_cast<double>(pipe.m_Diameter));
    if (pipe.m_Barrels > 1)
        return Format(rectangular ? "%d x %s m" : "%d x %s mm", pipe.m_Barrels, size.c_str());
    return Format(rectangular ? "%sm" : "%smm", size.c_str());
}

// The level at which the drawing shows a node: pits and headwalls their surface; basins with a
// storage table its top; other nodes their surface when a pipe enters or leaves them, else the
// highest downstream invert of the channels entering them, else the upstream invert of the
// channel leaving them.
float NodeDrawingLevel(Node& node)
{
    if (node.m_Kind == kKindPit || node.m_Kind == kKindHeadwall) return SurfaceLevelOfText(node);
    if (node.m_Kind == kKindDetentionBasin) return DrawnSurfaceLevel(node);
    bool pipe = node.m_OutgoingLink && node.m_OutgoingLink->m_Kind == kKindPipe;
    // Only a starting value for the maximum; channelIn tells whether a channel has replaced it.
    float highestChannel = -999999.0f;
    bool channelIn = false;
    for (CConveyance* link : node.m_IncomingLinks) {
        if (!link) continue;
        if (link->m_Kind == kKindPipe) pipe = true;
        if (IsChannel(link->m_Kind)) {
            channelIn = true;
            highestChannel = std::max(highestChannel, link->m_DownstreamInvert);
        }
    }
    if (pipe) return SurfaceLevelOfText(node);
    if (channelIn) return highestChannel;
    if (node.m_OutgoingLink && IsChannel(node.m_OutgoingLink->m_Kind)) return node.m_OutgoingLink->m_UpstreamInvert;
    return SurfaceLevelOfText(node);
}

// One pass over one long section. L is the vertical ratio, D the datum and C0 the chainage added
// to the labels only, never to the positions. The file and the device context may each be null.
// The style is held by reference and must outlive the object.
class Drawing {
public:
    Drawing(const LongSectionStyle& style, std::FILE* file, CDC* dc, int results, float L, float D, float C0)
        : m_Style(style), m_File(file), m_Dc(dc), m_Results(results), m_L(L), m_D(D), m_C0(C0)
    {
    }

    void Draw(Node* top, Node* bottom, const CSafePtrList<CConveyance>& route, float Lr, float O);

private:
    // With a ratio of 5 and a datum of 8, a level of 10 is drawn at y = 10; the datum itself is
    // the line y = 0, the top of the table.
    float Y(float level) const { return (level - m_D) * m_L; }
    void Line(double x1, double y1, double x2, double y2, const char* layer)
    {
        WriteDxfLineEntity(m_File, x1, y1, x2, y2, layer);
    }
    // A text of height T; horizontal texts take the horizontal font on the screen.
    void Text(const std::string& text, double x, double y, const char* layer, int centred, float rotation)
    {
        CFont* previous = nullptr;
        // The primitive does not rotate its font, and the one selected by the caller serves the
        // rotated texts. The horizontal copy is therefore selected for this text alone and taken
        // out again at once.
        if (m_Dc && rotation == 0.0f && m_HorizontalFont.IsCreated()) previous = m_Dc->SelectObject(&m_HorizontalFont);
        WriteDxfText(m_File, text, x, y, m_T, layer, centred, rotation);
        if (previous) m_Dc->SelectObject(previous);
    }
    // Selects a pen for the lines of one step; the previous pen comes back with the next call or at
    // the end.
    void UsePen(int style, double width, COLORREF colour)
    {
        if (!m_Dc) return;
        // The pens stay in the list until the object ends, because a pen must not be destroyed
        // while it is selected. The width is truncated to whole pixels.
        m_Pens.push_back(std::make_unique<CPen>(style, static_cast<int>(width), colour));
        CPen* previous = m_Dc->SelectObject(m_Pens.back().get());
        // Only the first call meets the caller's pen; later calls displace one of this object's
        // own.
        if (!m_OriginalPen) m_OriginalPen = previous;
    }
    void RestorePen()
    {
        if (m_Dc && m_OriginalPen) m_Dc->SelectObject(m_OriginalPen);
    }

    void DrawTable(float Lr, float O);
    void DrawNode(Node& node, CConveyance* passed, CConveyance* next, double x, float Lr, float O);
    void DrawLink(CConveyance& link, double x, float O);

    const LongSectionStyle& m_Style;
    std::FILE* m_File;
    CDC* m_Dc;
    int m_Results;
    float m_L, m_D, m_C0;
    // 1 when chainage grows downstream, so the route is drawn from left to right; -1 draws it from
    // right to left.
    int m_Dir = 1;
    // The index into the results of links and nodes, fixed once in Draw.
    int m_Slot = 0;
    float m_T = 1.0f;
    // The height of the extra table row for the grade line; 0 without results, which also
    // suppresses the row's line and title.
    float m_H0 = 0.0f;
    float m_HglRow = 0.0f, m_SurfaceRow = 0.0f, m_InvertRow = 0.0f, m_ChainageRow = 0.0f, m_Bottom = 0.0f;
    // The last ground point drawn, at a node or a survey point, from which the next ground line
    // starts.
    double m_GroundX = 0.0, m_GroundY = 0.0;
    bool m_HaveGround = false;
    CFont m_HorizontalFont;
    std::vector<std::unique_ptr<CPen>> m_Pens;
    CPen* m_OriginalPen = nullptr;
};

void Drawing::Draw(Node* top, Node* bottom, const CSafePtrList<CConveyance>& route, float Lr, float O)
{
    const float S = m_Style.textSize;
    m_T = O * S / 120.0f;
    m_H0 = m_Results ? O / 15.0f : 0.0f;
    m_Dir = g_ChainageDownstream ? 1 : -1;
    // With several storms the entry after the per-storm ones is used, index 3 for three storms;
    // with a single storm it is index 0. Readers of the arrays check the index against the array's
    // size.
    m_Slot = g_RunStormCount >= 2 ? g_RunStormCount : 0;
    // The rows hold the middle of each table line's text. For O = 60 with results, m_H0 is 4, the
    // rows lie at -2, -6, -10 and -14 and the bottom at -16, midway between the table lines at 0,
    // -4, -8, -12 and -16. Without results the lower three move up by 4. DrawTable uses the same
    // fractions, so both have to change together.
    m_HglRow = -O / 30.0f;
    m_SurfaceRow = -O / 30.0f - m_H0;
    m_InvertRow = -3.0f * O / 30.0f - m_H0;
    m_ChainageRow = -5.0f * O / 30.0f - m_H0;
    m_Bottom = -O / 5.0f - m_H0;
    if (m_Dc) {
        if (CFont* font = m_Dc->GetCurrentFont()) {
            LOGFONT description;
            if (font->GetLogFont(&description)) {
                // Same font as the caller's, with its rotation removed for the horizontal texts.
                description.lfEscapement = 0;
                description.lfOrientation = 0;
                m_HorizontalFont.CreateFontIndirect(&description);
            }
        }
    }
    DrawTable(Lr, O);

    // Drawn from right to left, the top node stands at the full route length and the bottom node
    // at 0, so the chainage labels count from the bottom node.
    double x = m_Dir > 0 ? 0.0 : static_cast<double>(Lr);
    Node* node = top;
    CConveyance* passed = nullptr;
    POSITION pos = route.GetHeadPosition();
    // A node comes before the link that leaves it, because DrawNode sets the ground point from
    // which that link's first survey line starts. The walk ends at the bottom node or when the
    // route has no more links, so a route that is incomplete is drawn up to its last node.
    while (node) {
        CConveyance* next = pos ? route.GetAt(pos) : nullptr;
        DrawNode(*node, passed, next, x, Lr, O);
        if (node == bottom || !next) break;
        DrawLink(*next, x, O);
        x += m_Dir * next->m_Length;
        passed = next;
        route.GetNext(pos);
        node = next->m_DownstreamNode;
    }
    // Has to happen before the object and its pens are destroyed.
    RestorePen();
}

void Drawing::DrawTable(float Lr, float O)
{
    const float S = m_Style.textSize;
    for (float y : {0.0f, -O / 15.0f, -O / 7.5f, -O / 5.0f}) Line(0.0, y, Lr, y, "1");
    if (m_H0 > 0.0f) Line(0.0, -4.0f * O / 15.0f, Lr, -4.0f * O / 15.0f, "1");
    Text(Format("Datum El. %g", static_cast<double>(m_D)), Lr / 100.0f, O * S / 240.0f, "DATUM", 0, 0.0f);
    Line(0.0, 2.5 * O / 60.0, Lr, 2.5 * O / 60.0, "ARROWS");
    Text("Chainage", -2.5 * S * O / 120.0, m_ChainageRow, "1", 1, 90.0f);
    Text("Invert", -2.5 * S * O / 105.0, m_InvertRow, "1", 1, 90.0f);
    Text("Level", -m_T, m_InvertRow, "1", 1, 90.0f);
    Text("Surface", -2.5 * S * O / 105.0, m_SurfaceRow, "1", 1, 90.0f);
    Text("Level", -m_T, m_SurfaceRow, "1", 1, 90.0f);
    if (m_H0 > 0.0f) Text("HGL", -2.5 * S * O / 120.0, m_HglRow, "1", 1, 90.0f);
}

void Drawing::DrawNode(Node& node, CConveyance* passed, CConveyance* next, double x, float Lr, float O)
{
    const float S = m_Style.textSize;
    const float z = NodeDrawingLevel(node);
    const float surface = DrawnSurfaceLevel(node);
    Line(x, m_Bottom, x, Y(z), "1");
    const double chainage = x + m_C0;
    // Values that would round to zero are written as "0", since a tiny negative one would
    // otherwise print as "-0.00".
    Text(std::fabs(chainage) < 0.001 ? std::string("0") : Format("%.2f", chainage), x + O * S / 90.0f, m_ChainageRow,
         "1", 1, 90.0f);
    // Closes the ground line over the pipe just passed, from its last survey point or, without
    // any, from its upstream node. Over channels no ground line is drawn, but the ground point
    // still moves on below.
    if (passed && passed->m_Kind == kKindPipe && m_HaveGround) {
        UsePen(PS_SOLID, m_Style.pipeLines * g_DxfScreenScale / 10.0, RGB(0, 0, 0));
        Line(m_GroundX, m_GroundY, x, Y(surface), "1");
    }
    m_GroundX = x;
    m_GroundY = Y(surface);
    m_HaveGround = true;

    if (!ContainsOutlet(node.GetName())) {
        // The name starts just above the drawn level. With results it is raised above the water
        // level when that is higher, and at a sag pit further by the pit's full depth, scaled like
        // any level difference.
        double y = Y(z) + Lr * S / 120.0f;
        if (m_Results) {
            if (IsDrawingWaterLevelSet(node.m_WaterLevel))
                y = std::max(y, static_cast<double>(Y(node.m_WaterLevel) + Lr * S / 120.0f));
            if (node.m_Kind == kKindPit && static_cast<CPit&>(node).m_PitKind == CPit::kSag)
                y += m_L * static_cast<CPit&>(node).m_FullDepth;
        }
        Text(node.GetName(), x + O * S / 240.0f, y, "PIT_NAMES", 0, 90.0f);
    }
    Text(DrawnSurfaceLevelText(node), x + O * S / 90.0f, m_SurfaceRow, "1", 1, 90.0f);

    if (node.m_Kind == kKindPit || node.m_Kind == kKindDetentionBasin) {
        // The pit's floor is the upstream invert of the link leaving it. The last node of the
        // route has no next link, so its own outgoing link serves, then the downstream invert of
        // the link just passed, and finally the drawn level itself.
        CConveyance* below = next ? next : node.m_OutgoingLink;
        const float floor = below ? below->m_UpstreamInvert : (passed ? passed->m_DownstreamInvert : z);
        WriteDxfSolidRect(m_File, x - 0.4 * m_Style.pitLines, Y(floor), x + 0.4 * m_Style.pitLines, Y(surface), "PITS");
    }
}

void Drawing::DrawLink(CConveyance& link, double x, float O)
{
    const float S = m_Style.textSize;
    const double len = link.m_Length;
    const float Iu = link.m_UpstreamInvert;
    const float Id = link.m_DownstreamInvert;
    const double xEnd = x + m_Dir * len;
    const double mid = x + m_Dir * len * 0.5;
    // Both end texts are set inwards from the link's ends, whichever way the route runs, so that
    // they do not fall on the vertical lines of the nodes. The two offsets differ because the text
    // is centred across its position.
    const double upTextX = m_Dir > 0 ? x + O * S / 90.0f : x - m_T;
    const double downTextX = m_Dir > 0 ? x + len - m_T : x - len + O * S / 90.0f;
    const bool isPipe = link.m_Kind == kKindPipe;
    auto* pipe = isPipe ? static_cast<CPipe*>(&link) : nullptr;
    Node* up = link.m_UpstreamNode;
    Node* down = link.m_DownstreamNode;

    // The grade-line levels at the two ends of the link, when known.
    float hglUp = 0.0f, hglDown = 0.0f;
    bool haveUp = false, haveDown = false;
    if (m_Results) {
        // Pipes have grade-line levels of their own at both ends. Other links take the water
        // levels of their end nodes, except that below a bridge or culvert the first value along
        // the link replaces the upstream node's level.
        if (isPipe) {
            haveUp = SlotValue(link.m_MaxUpstreamLevels, link.m_ResultCount, m_Slot, hglUp);
            haveDown = SlotValue(link.m_MaxDownstreamLevels, link.m_ResultCount, m_Slot, hglDown);
        } else {
            if (up && (up->m_Kind == kKindBridge || up->m_Kind == kKindCulvert) && link.m_MaxLevels) {
                hglUp = link.m_MaxLevels[0];
                haveUp = true;
            } else if (up && IsDrawingWaterLevelSet(up->m_WaterLevel)) {
                hglUp = up->m_WaterLevel;
                haveUp = true;
            }
            if (down && IsDrawingWaterLevelSet(down->m_WaterLevel)) {
                hglDown = down->m_WaterLevel;
                haveDown = true;
            }
        }
        if (haveUp) Text(Format("%.3f", static_cast<double>(hglUp)), upTextX, m_HglRow, "HGL_TEXT", 1, 90.0f);
        if (haveDown) Text(Format("%.3f", static_cast<double>(hglDown)), downTextX, m_HglRow, "HGL_TEXT", 1, 90.0f);
        float flow = 0.0f;
        if (SlotValue(link.m_PeakFlow, link.m_ResultCount, m_Slot, flow))
            Text(Format("%.0fL/s", static_cast<double>(flow) * 1000.0), mid, O / 15.0f, "3", 1, 0.0f);
    }
    if (pipe) Text(PipeSizeLabel(*pipe), mid, O / 20.0f, "3", 1, 0.0f);
    // A fall from 10.5 to 10.0 over 50 gives "1.00%"; a link that rises downstream gets a negative
    // grade. Without a length the grade is left out, as it would divide by zero.
    if (len > 0.0)
        Text(Format("%.2f%%", (static_cast<double>(Iu) - Id) / len * 100.0), mid, O / 30.0f, "3", 1, 0.0f);
    const double arrowY = 2.5 * O / 60.0;
    // The strokes of each head open towards the middle of the link, so the two heads point
    // outwards at its ends like those of a dimension line.
    WriteDxfArrowHead(m_File, x, arrowY, m_Dir > 0 ? 0.0 : 3.14159, "ARROW_HEADS");
    WriteDxfArrowHead(m_File, xEnd, arrowY, m_Dir > 0 ? 3.14159 : 0.0, "ARROW_HEADS");
    Text(Format("%.3f", static_cast<double>(Iu)), upTextX, m_InvertRow, "1", 1, 90.0f);
    Text(Format("%.3f", static_cast<double>(Id)), downTextX, m_InvertRow, "1", 1, 90.0f);

    if (pipe) {
        // Surveyed ground along the pipe, measured from its upstream end.
        for (int i = 0; i < pipe->GetSurveyPointCount(); ++i) {
            // The distance from the pipe's upstream end is taken without its sign, so survey
            // chainages may run up or down along the pipe. The points have to be in order from the
            // upstream end, because each line starts at the previous point.
            const double along = std::fabs(pipe->m_SurveyChainages[i] - pipe->m_UpstreamChainage);
            const double xs = x + m_Dir * along;
            const float ground = pipe->m_SurveyLevels[i];
            UsePen(PS_SOLID, m_Style.pipeLines * g_DxfScreenScale / 10.0, RGB(0, 0, 0));
            Line(m_GroundX, m_GroundY, xs, Y(ground), "1");
            // Points closer to the previous one than a sixtieth of O, 1 unit for O = 60, get the
            // ground line but no vertical line or labels, which would run into each other. The
            // spacing is measured from the previous point, labelled or not.
            if (std::fabs(xs - m_GroundX) > O / 60.0f) {
                Line(xs, m_Bottom, xs, Y(ground), "1");
                Text(Format("%.2f", static_cast<double>(ground)), xs + O * S / 90.0f, m_SurfaceRow, "1", 1, 90.0f);
                Text(Format("%.2f", xs + m_C0), xs + O * S / 90.0f, m_ChainageRow, "1", 1, 90.0f);
            }
            m_GroundX = xs;
            m_GroundY = Y(ground);
        }
        // Services crossing the pipe.
        for (int i = 0; i < pipe->GetServiceCount(); ++i) {
            const double s = x + m_Dir * std::fabs(pipe->m_ServiceChainages[i] - pipe->m_UpstreamChainage);
            const float level = pipe->m_ServiceLevels[i];
            const float size = pipe->m_ServiceHeights[i];
            // With a file the service is a filled rectangle, which the primitive also draws on the
            // screen when there is one. A screen-only drawing shows a red line over the same
            // height instead.
            if (m_File) {
                WriteDxfSolidRect(m_File, s - 0.1 * m_Style.pitLines, Y(level), s + 0.1 * m_Style.pitLines,
                                  Y(level + size), "SERVICES");
            } else if (m_Dc) {
                UsePen(PS_SOLID, 0, RGB(255, 0, 0));
                Line(s, Y(level), s, Y(level + size), "SERVICES");
            }
        }
    }

    // The invert line is the heaviest: at a scale of 100 and a multiplier of 1 the pen is 20
    // pixels wide, twice that of the ground line. The soffit line below uses the same pen.
    UsePen(PS_SOLID, g_DxfScreenScale * 0.2 * m_Style.pipeLines, RGB(0, 0, 0));
    Line(x, Y(Iu), xEnd, Y(Id), "1");
    if (pipe) {
        const float h = pipe->GetSoffitHeight();
        Line(x, Y(Iu + h), xEnd, Y(Id + h), "1");
    }

    if (m_Results) {
        // A width of 0 gives a one-pixel pen; GDI draws dotted pens only at that width.
        UsePen(PS_DOT, 0, RGB(0, 0, 255));
        if (pipe) {
            if (haveUp && haveDown) Line(x, Y(hglUp), xEnd, Y(hglDown), "HGL");
        } else if (link.m_MaxLevels && link.m_ReachCount > 0) {
            // Each of the m reaches takes an equal share of the length, 25 units for 4 reaches
            // over 100, and joins two neighbouring levels. The array must therefore hold m + 1
            // values.
            const int m = link.m_ReachCount;
            for (int r = 0; r < m; ++r)
                Line(x + m_Dir * len * r / m, Y(link.m_MaxLevels[r]), x + m_Dir * len * (r + 1) / m,
                     Y(link.m_MaxLevels[r + 1]), "HGL");
        }
        float nodeLevel = 0.0f;
        // Vertical steps at the downstream node join its highest level to the end of this link's
        // grade line and to the start of the outgoing pipe's, so that the profile shows the change
        // of level across the node.
        if (down && m_Slot < static_cast<int>(down->m_HighestLevelPerStorm.size())) {
            nodeLevel = down->m_HighestLevelPerStorm[static_cast<std::size_t>(m_Slot)];
            if (haveDown) Line(xEnd, Y(hglDown), xEnd, Y(nodeLevel), "HGL");
            CConveyance* outlet = down->m_OutgoingLink;
            float outletUp = 0.0f;
            if (outlet && outlet->m_Kind == kKindPipe &&
                SlotValue(outlet->m_MaxUpstreamLevels, outlet->m_ResultCount, m_Slot, outletUp))
                Line(xEnd, Y(outletUp), xEnd, Y(nodeLevel), "HGL");
        }
    }
}

} // namespace

int DrawLongSectionDrawing(const shapelist& network, const LongSectionDefinition& definition,
                           const LongSectionStyle& style, const std::string& fileName, int results, float L,
                           float D, float C0, CDC* dc)
{
    // Each drawing numbers its entities from the same start, so the first one written has the
    // handle 1000 in hexadecimal.
    g_DxfHandleCounter = 0x1000;
    ScreenEcho echo(dc);
    Node* top = network.FindNodeByName(definition.m_TopNodeName);
    Node* bottom = network.FindNodeByName(definition.m_BottomNodeName);
    CSafePtrList<CConveyance> route;
    float Lr = 0.0f;
    // A route that is not found is drawn as far as its last pass went.
    if (top) FindRouteBetweenNodes(top, bottom, route, Lr, 1);
    float routeLength = Lr;
    float high = 0.0f;
    // O sets the text height and the table's rows, so it must be positive, or all of them would
    // collapse onto one line. The route's length replaces a missing size, and 1 serves when there
    // is no length either; the negated tests catch a NaN too.
    float O = MeasureSavedLongSections(network, nullptr, top, routeLength, results, high);
    if (!(O > 0.0f)) O = Lr;
    if (!(O > 0.0f)) O = 1.0f;

    // Opened before the file name is looked at, so a drawing for the screen alone also needs the
    // template and returns 0 without it. The binary mode leaves carriage returns in the text,
    // which the line reader removes.
    std::ifstream templateFile(DxfTemplatePath(), std::ios::binary);
    if (!templateFile) {
        ShowMissingDxfTemplateMessage();
        return 0;
    }
    // The drawing is put in place only when complete.
    CSafeFileSet files;
    std::FILE* output = nullptr;
    if (!fileName.empty()) {
        output = files.Open(fileName);
        if (!output) {
            AfxMessageBox(Format(kDxfCannotOpenFormat, fileName.c_str()));
            return 0;
        }
        CopyDxfTemplateHead(templateFile, output);
    }
    // An unknown top node leaves the drawing empty, but the file is still completed and the result
    // is 1.
    if (top) {
        Drawing drawing(style, output, dc, results && g_ResultsAvailable, L, D, C0);
        drawing.Draw(top, bottom, route, Lr, O);
    }
    if (output) {
        // The section end has to be written before the commit, which puts the finished file in
        // place.
        std::fputs(kDxfSectionEnd, output);
        if (!files.Commit()) {
            const FileResult& result = files.Result();
            if (result.kind == FileResult::isFolder || result.kind == FileResult::cannotCreate)
                AfxMessageBox(Format(kDxfCannotOpenFormat, fileName.c_str()));
            else
                AfxMessageBox(ProjectCannotBeWrittenMessage(fileName, result), MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    return 1;
}

// The stored pointer is only compared, not followed, until it is found in the list. A pointer to a
// definition that has left the list therefore gives null.
LongSectionDefinition* CVessaDoc::CurrentLongSection() const
{
    if (!m_CurrentLongSection) return nullptr;
    for (LongSectionDefinition* definition : g_LongSections)
        if (definition == m_CurrentLongSection) return definition;
    return nullptr;
}

int CVessaDoc::DrawDxfLongSection(const std::string& fileName, int results, float scaleRatio, float datum,
                                  float startingChainage, CDC* dc)
{
    LongSectionDefinition* definition = CurrentLongSection();
    if (!definition || !g_ShapeList) {
        // Without a definition or a network the counter and the device context are still left as a
        // finished drawing's start and end would leave them.
        g_DxfHandleCounter = 0x1000;
        g_DxfScreenDC = nullptr;
        return 0;
    }
    // The document's multipliers are copied for this call; the style lives until the drawing
    // returns, as the Drawing object refers to it.
    LongSectionStyle style;
    style.pipeLines = m_PipeLineMultiplier;
    style.pitLines = m_PitLineMultiplier;
    style.otherLines = m_OtherLineMultiplier;
    style.textSize = m_TextSizeMultiplier;
    return DrawLongSectionDrawing(*g_ShapeList, *definition, style, fileName, results, scaleRatio, datum,
                                  startingChainage, dc);
}
