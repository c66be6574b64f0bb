/*
 * Paints one stored time step of the animated route onto a device context. DrawLongSectionAtTime
 * walks the route link by link, adding the lengths up into x, and hands levels to Frame, which
 * turns them into screen points. Fills are polygons in screen units, while outlines go through the
 * DXF line primitive in section units without the screen scale, so the two match through
 * g_DxfScreenScale, which must be set before the call. The fills of a pipe or pit are painted
 * before its lines, since a later fill would cover them.
 */
#include "exchange/cad/LongSectionFrame.h"

#include "analysis/Globals.h"
#include "app/Numeric.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "platform/DC.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"
#include "view/Animation.h"
#include "view/LongSection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

float SurfaceOf(Node& node) { return DrawnSurfaceLevel(node); }

// The cast is unchecked, so the caller must already know that the link is a pipe; Water relies on
// asPipe for this and the main loop on m_Kind.
float PipeHeight(const CConveyance& link) { return static_cast<const CPipe&>(link).GetSoffitHeight(); }

// The level series of the selected storm of a link: m + 1 levels a step.
const float* LinkLevels(const CConveyance& link, int storm)
{
    // Counts through the list to the wanted storm. An index below 0 or past the end finds nothing
    // and falls back to the current series, which can be null, so both users test the result
    // before indexing it.
    int i = 0;
    for (float* series : link.m_LevelSeriesPerStorm)
        if (i++ == storm) return series;
    return link.m_CurrentLevelSeries;
}

// Holds the scales, brushes and pens of one frame. With a positive ratio a higher level gets a
// larger y, which is why Water takes std::min to cap a level and reads "y not above the invert" as
// dry.
class Frame {
public:
    Frame(CDC& dc, int n, const CAnimationData& animation, float pipeMultiplier)
        : m_Dc(dc), m_N(n), m_Animation(animation), m_S(g_DxfScreenScale), m_R(animation.m_ScaleRatio),
          m_D(animation.m_Datum)
    {
        m_White.CreateSolidBrush(RGB(255, 255, 255));
        m_Blue.CreateSolidBrush(RGB(0, 0, 255));
        // Widths are cut to whole units: at scale 12 and multiplier 1 the pens come out 2 and 1
        // wide. A width of 0 still draws, because GDI makes such a pen one pixel wide.
        m_PenA.CreatePen(PS_SOLID, static_cast<int>(m_S * 0.2 * pipeMultiplier), RGB(0, 0, 0));
        m_PenB.CreatePen(PS_SOLID, static_cast<int>(m_S / 10.0 * pipeMultiplier), RGB(0, 0, 0));
        m_NullPen.CreateStockObject(NULL_PEN);
    }

    // Screen y of a level, and the long-section y the primitives take.
    int ScreenY(float level) const { return static_cast<int>((level - m_D) * m_R * m_S); }
    int ScreenX(double x) const { return static_cast<int>(x * m_S); }
    // Leaves out the screen scale: with datum 10, ratio 2 and scale 5, level 12.5 gives 5 here and
    // 25 from ScreenY.
    double SectionY(float level) const { return (level - m_D) * m_R; }

    // A filled quadrilateral without an outline.
    void Fill(CBrush& brush, const CPoint (&points)[4])
    {
        // The old pen has to come back afterwards: the main loop selects a pen, fills the water of
        // an overflow route and then draws that route's line with the pen still selected.
        CPen* oldPen = m_Dc.SelectObject(&m_NullPen);
        CBrush* oldBrush = m_Dc.SelectObject(&brush);
        const int oldMode = m_Dc.SetPolyFillMode(ALTERNATE);
        m_Dc.Polygon(points, 4);
        m_Dc.SetPolyFillMode(oldMode);
        if (oldBrush) m_Dc.SelectObject(oldBrush);
        if (oldPen) m_Dc.SelectObject(oldPen);
    }
    // A filled band over [x0, x1] (screen) between two levels.
    void Band(CBrush& brush, int x0, int x1, float lower, float upper)
    {
        // An empty or reversed band paints nothing, so callers can pass levels without comparing
        // them first.
        if (upper <= lower) return;
        const CPoint points[4] = {CPoint(x0, ScreenY(lower)), CPoint(x1, ScreenY(lower)), CPoint(x1, ScreenY(upper)),
                                  CPoint(x0, ScreenY(upper))};
        Fill(brush, points);
    }

    // The water of a link reach by reach, from its series of step n, cut to its soffit (pipes) or
    // to the highest level.
    void Water(const CConveyance& link, double x, bool asPipe)
    {
        const int m = std::max(1, link.m_ReachCount);
        const float* levels = LinkLevels(link, m_Animation.m_StormIndex);
        if (!levels) return;
        const double len = link.m_Length;
        const double F = len / m;
        const float drop = (link.m_UpstreamInvert - link.m_DownstreamInvert) / static_cast<float>(m);
        const float h = asPipe ? PipeHeight(link) : 0.0f;
        // A step takes one level more than there are reaches: with 4 reaches, step 3 starts at
        // index 15 and uses 15 to 19.
        const float* step = levels + static_cast<std::ptrdiff_t>(m + 1) * m_N;
        for (int k = 0; k < m; ++k) {
            // The first and last reach stop 1 unit short of the link's ends, leaving room for the
            // pit columns drawn from x - 1 to x + 1.
            float X0 = static_cast<float>(((k == 0) ? k * F + x + 1.0 : k * F + x) * m_S);
            const float X1 = static_cast<float>(((k == m - 1) ? x + len - 1.0 : (k + 1) * F + x) * m_S);
            const float invert0 = link.m_UpstreamInvert - drop * static_cast<float>(k);
            const float invert1 = k == m - 1 ? link.m_DownstreamInvert : link.m_UpstreamInvert - drop * (k + 1);
            float invY0 = static_cast<float>(ScreenY(invert0));
            const float invY1 = static_cast<float>(ScreenY(invert1));
            const float limY0 = static_cast<float>(ScreenY(asPipe ? invert0 + h : m_Animation.m_HighLevel));
            const float limY1 = static_cast<float>(ScreenY(asPipe ? invert1 + h : m_Animation.m_HighLevel));
            float waterY0 = std::min(static_cast<float>(ScreenY(step[k])), limY0);
            const float waterY1 = std::min(static_cast<float>(ScreenY(step[k + 1])), limY1);
            if (waterY0 <= invY0 && waterY1 != invY1) {
                // Dry at the start, wet at the end: a wedge from where the invert meets the water.
                X0 = InterpolateTwoPoints(waterY1, X0, invY0, X1, invY1);
                invY0 = waterY1;
                waterY0 = waterY1;
            }
            // White between the water and its limit covers blue that an earlier, higher frame left
            // on the same surface; frame 0 has no earlier frame.
            if (m_N > 0) {
                const CPoint clear[4] = {CPoint(static_cast<int>(X0), static_cast<int>(waterY0)),
                                         CPoint(static_cast<int>(X1), static_cast<int>(waterY1)),
                                         CPoint(static_cast<int>(X1), static_cast<int>(limY1)),
                                         CPoint(static_cast<int>(X0), static_cast<int>(limY0))};
                Fill(m_White, clear);
            }
            const CPoint water[4] = {CPoint(static_cast<int>(X0), static_cast<int>(invY0)),
                                     CPoint(static_cast<int>(X1), static_cast<int>(invY1)),
                                     CPoint(static_cast<int>(X1), static_cast<int>(waterY1)),
                                     CPoint(static_cast<int>(X0), static_cast<int>(waterY0))};
            Fill(m_Blue, water);
        }
    }

    void Line(double x1, float level1, double x2, float level2)
    {
        WriteDxfLineEntity(nullptr, x1, SectionY(level1), x2, SectionY(level2), "");
    }

    CDC& m_Dc;
    int m_N;
    const CAnimationData& m_Animation;
    double m_S;
    float m_R;
    float m_D;
    CBrush m_White, m_Blue;
    CPen m_PenA, m_PenB, m_NullPen;
};

float SeriesAt(const float* series, int n, float otherwise) { return series ? series[n] : otherwise; }

} // namespace

int DrawLongSectionAtTime(CVessaDoc* document, CDC* dc, int n, CAnimationData& animation)
{
    if (!dc) return 1;
    const float Mp = document ? document->m_PipeLineMultiplier : 1.0f;
    const float S = document ? document->m_TextSizeMultiplier : 1.0f;
    Frame frame(*dc, n, animation, Mp);
    const double s = frame.m_S;
    const bool lite = g_UnsteadyHydraulics != 0 && g_LiteHydraulics != 0;

    WriteDxfText(nullptr, Format("T = %.0f minutes", static_cast<double>(n) * animation.m_TimeStep), 100.0 / s,
                 10.0 / s, animation.m_RouteLength * S / 120.0f, "", 0, 90.0f);

    double x = 0.0;
    CConveyance* entering = nullptr;
    CPen* originalPen = dc->GetCurrentPen();
    for (CConveyance* link : animation.m_Route) {
        Node* t = link->m_UpstreamNode;
        // The route ends at the bottom node, so that node gets no column from the pit code below;
        // the block for the downstream node draws it.
        if (!t || t == animation.m_BottomNode) break;
        const float v = SurfaceOf(*t);
        auto* pit = t->m_Kind == kKindPit ? static_cast<CPit*>(t) : nullptr;
        const bool sag = pit && pit->m_PitKind == CPit::kSag;
        const float pond = sag ? pit->m_FullDepth : 0.0f;
        const float top = v + pond;
        const double len = link->m_Length;
        const bool isPipe = link->m_Kind == kKindPipe;
        const float Iu = link->m_UpstreamInvert;
        const float Id = link->m_DownstreamInvert;

        frame.Water(*link, x, isPipe);

        if (pit) {
            const int X0 = frame.ScreenX(x - 1.0);
            const int X1 = frame.ScreenX(x + 1.0);
            const float level = SeriesAt(t->m_LevelSeries, n, Iu);
            // With invert 10, surface 12 and level 11, blue fills 10 to 11 and white 11 to 12. A
            // level above the surface is cut here and shown by the part above ground.
            const float inPit = std::min(level, v);
            frame.Band(frame.m_Blue, X0, X1, Iu, inPit);
            frame.Band(frame.m_White, X0, X1, std::max(inPit, Iu), v);
            // Above the surface: the ponded water of a sag pit, the bypass of an on-grade pit.
            float above = v;
            bool show = false;
            if (sag) {
                above = SeriesAt(t->m_SeriesC, n, v);
                show = true;
            } else if (pit->m_PitKind == CPit::kOnGrade && !lite && !t->m_OutgoingRoutes.IsEmpty()) {
                if (const CConveyance* bypass = t->m_OutgoingRoutes.GetHead()) {
                    const float* levels = LinkLevels(*bypass, animation.m_StormIndex);
                    const int m = std::max(1, bypass->m_ReachCount);
                    if (levels) {
                        // The first level of the step is the one at the upstream end of the
                        // bypass, next to this pit.
                        above = levels[static_cast<std::ptrdiff_t>(m + 1) * n];
                        show = true;
                    }
                }
            }
            const float ceiling = v + pond + 1.0f;
            if (show) {
                // A level below the surface is raised to it, which leaves the blue band empty and
                // paints white up to the ceiling. std::clamp needs v not above the ceiling, so the
                // pond depth must not be under -1.
                const float wet = std::clamp(above, v, ceiling);
                frame.Band(frame.m_Blue, X0, X1, v, wet);
                frame.Band(frame.m_White, X0, X1, wet, ceiling);
            }
        }

        Node* down = link->m_DownstreamNode;
        if (down && down == animation.m_BottomNode && isPipe && g_RunStormCount > 0 &&
            static_cast<int>(down->m_HighestLevelPerStorm.size()) >= g_RunStormCount &&
            down->m_HighestLevelPerStorm[static_cast<std::size_t>(g_RunStormCount - 1)] >
                static_cast<CPipe*>(link)->GetDownstreamObvert()) {
            const int X0 = frame.ScreenX(x + len - 1.0);
            const int X1 = frame.ScreenX(x + len + 1.0);
            const float floor = down->m_OutgoingLink ? down->m_OutgoingLink->m_UpstreamInvert : Id;
            const float level = SeriesAt(down->m_LevelSeries, n, floor);
            frame.Band(frame.m_Blue, X0, X1, floor, level);
            frame.Band(frame.m_White, X0, X1, level, std::max(level, SurfaceOf(*down)));
        }

        dc->SelectObject(&frame.m_PenA);
        frame.Line(x + 1.0, Iu, x + len - 1.0, Id);
        if (isPipe) {
            const float h = PipeHeight(*link);
            frame.Line(x + 1.0, Iu + h, x + len - 1.0, Id + h);
        }

        dc->SelectObject(&frame.m_PenB);
        const CConveyance* alongside = nullptr;
        if (!lite) {
            // Takes the first overflow route that joins the same two nodes as the link; its bed
            // then replaces the plain ground line.
            for (const CConveyance* route : t->m_OutgoingRoutes)
                if (route && route->m_Kind == kKindOverflowRoute && route->m_DownstreamNode == down) {
                    alongside = route;
                    break;
                }
        }
        if (alongside) {
            frame.Water(*alongside, x, false);
            frame.Line(x + 1.0, alongside->m_UpstreamInvert, x + len - 1.0, alongside->m_DownstreamInvert);
        } else if (isPipe) {
            frame.Line(x + 1.0, v, x + len - 1.0, down ? SurfaceOf(*down) : v);
        }

        if (pit) {
            dc->SelectObject(&frame.m_PenA);
            if (entering) {
                // The left wall is drawn in two pieces, leaving a gap between soffit and invert
                // where the entering pipe opens into the pit. A channel has no soffit, so its
                // pieces meet at its invert.
                const float enteringId = entering->m_DownstreamInvert;
                const float soffit = entering->m_Kind == kKindPipe ? enteringId + PipeHeight(*entering) : enteringId;
                frame.Line(x - 1.0, v, x - 1.0, soffit);
                frame.Line(x - 1.0, enteringId, x - 1.0, Iu);
            } else {
                frame.Line(x - 1.0, v, x - 1.0, Iu);
            }
            const float rightBottom = isPipe ? static_cast<CPipe*>(link)->GetUpstreamObvert() : Iu;
            frame.Line(x + 1.0, top, x + 1.0, rightBottom);
            frame.Line(x - 1.0, Iu, x + 1.0, Iu);
        }
        entering = link;
        x += len;
    }
    // Deselects the frame's own pens before frame, which owns them, is destroyed.
    if (originalPen) dc->SelectObject(originalPen);
    return 1;
}
