/*
 * Paints an overflow cross-section in a fixed logical window that stretches with the widget. On
 * each repaint the area asks a callback for the data, and DrawSectionGraph then paints in layers:
 * frame and ground line, dividing lines, water surface, tick labels. DrawGraphFrameAndLine must
 * come first, because it fills the GraphScale that the later layers use to turn metres into
 * pixels. When it returns false there is no usable scale, and nothing more is drawn.
 */
#include "overflow/ui/SectionGraph.h"

#include "app/Numeric.h"
#include "platform/Text.h"

#include <QPainter>

#include <algorithm>

bool DrawGraphFrameAndLine(QPainter& painter, const QSize& size, const char* xTitle, const char* yTitle,
                           const std::vector<float>& xs, const std::vector<float>& ys, float startMax, float startMin,
                           GraphScale& g)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    // The logical window: 1310 × 1350 units, the origin at (250, 1100) from the top left, y upwards.
    g.sx = size.width() / 1310.0;
    g.sy = size.height() / 1350.0;
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(g.At(0, 1000), g.At(1000, 0)));
    QFont font("Arial");
    // The smaller scale sets the font, so a window stretched one way does not get oversized
    // titles: at 655 × 675 pixels both scales are 0.5 and the font is 40 pixels. The floor of 6
    // matters because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(6, static_cast<int>(80 * std::min(g.sx, g.sy))));
    painter.setFont(font);
    painter.drawText(QRectF(g.At(300, -150), g.At(700, -230)), Qt::AlignHCenter | Qt::AlignBottom, xTitle);
    painter.save();
    painter.translate(g.At(-225, 400));
    painter.rotate(-90);
    // After the quarter turn the text runs along the screen's vertical, so its length scales with
    // sy and its height with sx.
    painter.drawText(QRectF(-250 * g.sy, -50 * g.sx, 500 * g.sy, 100 * g.sx), Qt::AlignCenter, yTitle);
    painter.restore();
    const std::size_t count = std::min(xs.size(), ys.size());
    if (count < 2) return false;
    ComputeAxisScale(g.xMax, g.xMin, g.xStep, xs.data(), static_cast<int>(count), startMax, startMin);
    ComputeAxisScale(g.yMax, g.yMin, g.yStep, ys.data(), static_cast<int>(count), startMax, startMin);
    // Written as negated comparisons so that a NaN limit is refused too; U and V divide by these
    // spans.
    if (!(g.xMax > g.xMin) || !(g.yMax > g.yMin)) return false;
    painter.setPen(QPen(Qt::black, std::max(1.0, 8 * g.sx)));
    for (std::size_t i = 1; i < count; ++i)
        painter.drawLine(g.At(g.U(xs[i - 1]), g.V(ys[i - 1])), g.At(g.U(xs[i]), g.V(ys[i])));
    return true;
}

void DrawTickLabels(QPainter& painter, const GraphScale& g, bool keepLowest)
{
    QFont font("Arial");
    font.setPixelSize(std::max(5, static_cast<int>(60 * std::min(g.sx, g.sy))));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double textHeight = 60.0;
    // The 0.0001 saves the last interval when float rounding leaves the quotient just short of a
    // whole number: 4.99999 still counts as 5.
    const int bx = g.xStep > 0.0f ? static_cast<int>((g.xMax - g.xMin) / g.xStep + 0.0001) : 0;
    if (bx > 0)
        for (int i = 0; i <= bx; ++i) {
            const QPointF p = g.At(i * 1000.0 / bx, -15);
            painter.drawText(QRectF(p.x() - 150 * g.sx, p.y(), 300 * g.sx, textHeight * g.sy * 1.5),
                             Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(Format("%G", g.xMin + i * g.xStep)));
        }
    const int by = g.yStep > 0.0f ? static_cast<int>((g.yMax - g.yMin) / g.yStep + 0.0001) : 0;
    if (by > 0)
        for (int i = 0; i <= by; ++i) {
            // The text sits on the bottom edge of a rectangle ending at p, so lowering p by 30
            // units centres the label on its tick.
            const double shift = (i == 0 && keepLowest) ? 0.0 : textHeight / 2.0;
            const QPointF p = g.At(-15, i * 1000.0 / by - shift);
            painter.drawText(QRectF(p.x() - 250 * g.sx, p.y() - textHeight * g.sy * 1.5, 250 * g.sx, textHeight * g.sy * 1.5),
                             Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(Format("%G", g.yMin + i * g.yStep)));
        }
}

void DrawSectionGraph(QPainter& painter, const QSize& size, const SectionGraphData& data)
{
    GraphScale g;
    if (!DrawGraphFrameAndLine(painter, size, "X (m)", "Y (m)", data.m_X, data.m_Y, -999999.0f, 999999.0f, g)) return;
    const std::size_t count = std::min(data.m_X.size(), data.m_Y.size());

    // The dividing lines, from the ground at the offset up to the top of the plot.
    painter.setPen(QPen(Qt::black, std::max(1.0, 4 * g.sx), Qt::DotLine));
    const auto divide = [&](double x) {
        for (std::size_t i = 1; i < count; ++i) {
            // The right end is excluded, so two points with equal x never match and the
            // interpolation has no zero span. An x outside the section, or on its last point,
            // draws nothing.
            if (data.m_X[i - 1] <= x && data.m_X[i] > x) {
                const double ground = InterpolateTwoPoints(static_cast<float>(x), data.m_Y[i - 1], data.m_X[i - 1],
                                                           data.m_Y[i], data.m_X[i]);
                painter.drawLine(g.At(g.U(x), g.V(ground)), g.At(g.U(x), 1000));
                return;
            }
        }
    };
    if (data.m_LeftOverbank) divide(data.m_LeftDivide);
    if (data.m_RightOverbank) divide(data.m_RightDivide);

    // The water surface between the places where the ground falls below it and rises above it again.
    if (data.m_WaterLevel > -999.0) {
        painter.setPen(QPen(QColor(0, 0, 255), std::max(1.0, 8 * g.sx)));
        const double level = data.m_WaterLevel;
        bool wet = data.m_Y[0] < level;
        double start = data.m_X[0];
        for (std::size_t i = 1; i < count; ++i) {
            const bool below = data.m_Y[i] < level;
            if (below == wet) continue;
            // Here the level is known and x is sought, so the coordinates swap roles: ground from
            // (0, 2) to (10, 0) meets level 1 at x = 5. The two heights differ, since just one of
            // them is below the level.
            const double crossing = InterpolateTwoPoints(static_cast<float>(level), data.m_X[i - 1], data.m_Y[i - 1],
                                                         data.m_X[i], data.m_Y[i]);
            if (wet) painter.drawLine(g.At(g.U(start), g.V(level)), g.At(g.U(crossing), g.V(level)));
            start = crossing;
            wet = below;
        }
        if (wet) painter.drawLine(g.At(g.U(start), g.V(level)), g.At(g.U(data.m_X[count - 1]), g.V(level)));
    }
    DrawTickLabels(painter, g, !data.m_ShiftAllYLabels);
}

// The source is called on later repaints, so whatever it refers to must live as long as the
// widget.
CSectionGraphArea::CSectionGraphArea(QWidget* parent, std::function<bool(SectionGraphData&)> source)
    : QWidget(parent), m_Source(std::move(source))
{
    setObjectName("277");
    setMinimumSize(260, 220);
}

void CSectionGraphArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SectionGraphData data;
    if (!m_Source || !m_Source(data)) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    DrawSectionGraph(painter, size(), data);
}
