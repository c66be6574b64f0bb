#include "overflow/ui/SectionGraph.h"

#include "app/Numeric.h"
#include "platform/Text.h"

#include <QPainter>

#include <algorithm>

void DrawSectionGraph(QPainter& painter, const QSize& size, const SectionGraphData& data)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const std::size_t count = std::min(data.m_X.size(), data.m_Y.size());
    // The logical window: 1310 × 1350 units, the origin at (250, 1100) from the top left, y upwards.
    const double sx = size.width() / 1310.0, sy = size.height() / 1350.0;
    const auto at = [&](double u, double v) { return QPointF((250.0 + u) * sx, (1100.0 - v) * sy); };
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(at(0, 1000), at(1000, 0)));

    QFont font("Arial");
    font.setPixelSize(std::max(6, static_cast<int>(80 * std::min(sx, sy))));
    painter.setFont(font);
    {
        const QRectF title(at(300, -150), at(700, -230));
        painter.drawText(title, Qt::AlignHCenter | Qt::AlignBottom, "X (m)");
        painter.save();
        painter.translate(at(-225, 400));
        painter.rotate(-90);
        painter.drawText(QRectF(-200 * sy, -50 * sx, 400 * sy, 100 * sx), Qt::AlignCenter, "Y (m)");
        painter.restore();
    }
    if (count < 2) return;

    float xMax = 0, xMin = 0, xStep = 0, yMax = 0, yMin = 0, yStep = 0;
    ComputeAxisScale(xMax, xMin, xStep, data.m_X.data(), static_cast<int>(count), -999999.0f, 999999.0f);
    ComputeAxisScale(yMax, yMin, yStep, data.m_Y.data(), static_cast<int>(count), -999999.0f, 999999.0f);
    if (!(xMax > xMin) || !(yMax > yMin)) return;
    const auto u = [&](double x) { return (x - xMin) * 1000.0 / (xMax - xMin); };
    const auto v = [&](double y) { return (y - yMin) * 1000.0 / (yMax - yMin); };

    painter.setPen(QPen(Qt::black, std::max(1.0, 8 * sx)));
    for (std::size_t i = 1; i < count; ++i)
        painter.drawLine(at(u(data.m_X[i - 1]), v(data.m_Y[i - 1])), at(u(data.m_X[i]), v(data.m_Y[i])));

    // The dividing lines, from the ground at the offset up to the top of the plot.
    painter.setPen(QPen(Qt::black, std::max(1.0, 4 * sx), Qt::DotLine));
    const auto divide = [&](double x) {
        for (std::size_t i = 1; i < count; ++i) {
            if (data.m_X[i - 1] <= x && data.m_X[i] > x) {
                const double ground = InterpolateTwoPoints(static_cast<float>(x), data.m_Y[i - 1], data.m_X[i - 1],
                                                           data.m_Y[i], data.m_X[i]);
                painter.drawLine(at(u(x), v(ground)), at(u(x), 1000));
                return;
            }
        }
    };
    if (data.m_LeftOverbank) divide(data.m_LeftDivide);
    if (data.m_RightOverbank) divide(data.m_RightDivide);

    // The water surface between the places where the ground falls below it and rises above it again.
    if (data.m_WaterLevel > -999.0) {
        painter.setPen(QPen(QColor(0, 0, 255), std::max(1.0, 8 * sx)));
        const double level = data.m_WaterLevel;
        bool wet = data.m_Y[0] < level;
        double start = data.m_X[0];
        for (std::size_t i = 1; i < count; ++i) {
            const bool below = data.m_Y[i] < level;
            if (below == wet) continue;
            const double crossing = InterpolateTwoPoints(static_cast<float>(level), data.m_X[i - 1], data.m_Y[i - 1],
                                                         data.m_X[i], data.m_Y[i]);
            if (wet) painter.drawLine(at(u(start), v(level)), at(u(crossing), v(level)));
            start = crossing;
            wet = below;
        }
        if (wet) painter.drawLine(at(u(start), v(level)), at(u(data.m_X[count - 1]), v(level)));
    }

    // Tick labels.
    font.setPixelSize(std::max(5, static_cast<int>(60 * std::min(sx, sy))));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double textHeight = 60.0;
    const int bx = xStep > 0.0f ? static_cast<int>((xMax - xMin) / xStep + 0.0001) : 0;
    if (bx > 0)
        for (int i = 0; i <= bx; ++i) {
            const QPointF p = at(i * 1000.0 / bx, -15);
            painter.drawText(QRectF(p.x() - 150 * sx, p.y(), 300 * sx, textHeight * sy * 1.5), Qt::AlignHCenter | Qt::AlignTop,
                             QString::fromStdString(Format("%G", xMin + i * xStep)));
        }
    const int by = yStep > 0.0f ? static_cast<int>((yMax - yMin) / yStep + 0.0001) : 0;
    if (by > 0)
        for (int i = 0; i <= by; ++i) {
            const double shift = (i == 0 && !data.m_ShiftAllYLabels) ? 0.0 : textHeight / 2.0;
            const QPointF p = at(-15, i * 1000.0 / by - shift);
            painter.drawText(QRectF(p.x() - 250 * sx, p.y() - textHeight * sy * 1.5, 250 * sx, textHeight * sy * 1.5),
                             Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(Format("%G", yMin + i * yStep)));
        }
}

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
