/*
 * Draws the summary model as a bar chart and names the storm under the cursor. The inner area
 * widget handles no content itself: it passes paint and mouse events, with its current size, to
 * the dialog's Paint and OnHover. Paint builds the model, then draws in plot units scaled to that
 * size, later items covering earlier ones: frame, grid, bars, ensemble lines, safe value, axis
 * numbers. OnHover asks the model for the slot at the cursor and changes the text box only when
 * the slot changes.
 */
#include "view/ui/ResultsSummaryChart.h"

#include "analysis/Globals.h"
#include "model/Cadshape.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The frame, inner margins and cursor of the text box around its text, in pixels.
constexpr int kHoverBoxMargin = 24;

// COLORREF keeps red in the lowest byte and blue in the third, so 0x0000FF gives pure red.
QColor ToColour(COLORREF colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
}

// The owner-drawn area of the chart.
class SummaryChartArea : public QWidget {
public:
    explicit SummaryChartArea(CResultsSummaryChart* chart) : QWidget(chart), m_Chart(chart)
    {
        setObjectName("277");
        // Without tracking, Qt sends move events only while a mouse button is held down.
        setMouseTracking(true);
        setMinimumSize(600, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_Chart->Paint(painter, size());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_Chart->OnHover(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()), size());
    }

private:
    CResultsSummaryChart* m_Chart;
};

} // namespace

CResultsSummaryChart::CResultsSummaryChart(cadshape* element, int mode, float safeValue, QWidget* parent)
    : QDialog(parent), m_Model(element, mode, safeValue)
{
    setObjectName("CResultsSummaryChart");
    setWindowTitle(QString::fromStdString(m_Model.Title()));
    auto* layout = new QVBoxLayout(this);
    m_Hover = new QLineEdit(this);
    m_Hover->setObjectName("102");
    m_Hover->setReadOnly(true);
    layout->addWidget(m_Hover, 0, Qt::AlignHCenter);
    m_Area = new SummaryChartArea(this);
    layout->addWidget(m_Area, 1);
    resize(1140, 500);
    // Comes after resize, because the box width is limited by the window width at the time of the
    // call.
    ShowHoverText(kSummaryChartHint);
    m_Model.Build();
}

void CResultsSummaryChart::ShowHoverText(const QString& text)
{
    // The box is as wide as its text (a storm's name and value, or the hint, whichever is wider)
    // needs, up to the width of the window, so that no name is cut.
    const QFontMetrics metrics(m_Hover->font());
    auto needed = [&](const QString& shown) { return metrics.horizontalAdvance(shown) + kHoverBoxMargin; };
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // At least 1, so that a window narrower than its margins does not give a zero or negative
    // width.
    const int available = std::max(1, width() - margins.left() - margins.right());
    // The hint's width is the lower limit, so the box does not shrink for short names: with a hint
    // of 400 pixels and a text of 250 it is 424 wide, if the window allows.
    m_Hover->setFixedWidth(std::min(available, std::max(needed(text), needed(kSummaryChartHint))));
    m_Hover->setText(text);
}

void CResultsSummaryChart::Paint(QPainter& painter, QSize size)
{
    // Must come before the slots, groups and axis values are read below.
    m_Model.Build();
    const CSummaryChartModel& m = m_Model;
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Plot units: x 0 to 1000 to the right, y 0 to 1000 upwards; 1260 x 1350 units fill the area
    // with the origin at (200, 1200) units from its top left corner.
    auto px = [&](double x) { return w * 200.0 / 1260.0 + x * w / 1260.0; };
    // Plot y grows upwards and pixel y downwards, hence the minus: at a height of 675, y 0 falls
    // on pixel 600 and y 1000 on pixel 100.
    auto py = [&](double y) { return h * 1200.0 / 1350.0 - y * h / 1350.0; };
    // The height is in plot units and follows the area's height alone: at 675 pixels, 60 units
    // become 30 pixels and 35 become 17. It never falls below 6 pixels.
    auto font = [&](int height) {
        QFont f("Arial");
        f.setPixelSize(std::max(6, static_cast<int>(height * h / 1350.0)));
        return f;
    };
    // x is the left end of the text unless the flags centre it or align it right. y is the
    // baseline; AlignBottom raises that by the descent, so that letters reaching below it still
    // end at y.
    auto text = [&](double x, double y, const std::string& s, int flags, QColor colour, int height) {
        painter.setFont(font(height));
        painter.setPen(colour);
        const QString q = QString::fromStdString(s);
        const QFontMetricsF metrics(painter.font());
        double left = px(x);
        if (flags & Qt::AlignHCenter) left -= metrics.horizontalAdvance(q) / 2.0;
        else if (flags & Qt::AlignRight) left -= metrics.horizontalAdvance(q);
        double base = py(y);
        if (flags & Qt::AlignBottom) base -= metrics.descent();
        painter.drawText(QPointF(left, base), q);
    };
    // The pen is half the scaled width, but at least one pixel: width 5 gives 2.5 pixels on an
    // area 1260 wide, and width 1 gives 1.
    auto line = [&](double x1, double y1, double x2, double y2, QColor colour, int width) {
        painter.setPen(QPen(colour, std::max(1.0, width * w / 1260.0 / 2.0)));
        painter.drawLine(QPointF(px(x1), py(y1)), QPointF(px(x2), py(y2)));
    };

    // Frame and y-axis title.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(px(0), py(1000)), QPointF(px(1000), py(0))));
    painter.save();
    painter.setFont(font(60));
    painter.setPen(Qt::black);
    // The origin moves to the left of the axis and turns, so the title reads upwards; starting
    // half its length back centres it on y 600. The restore below undoes this for the rest of the
    // drawing.
    painter.translate(px(-140), py(600));
    painter.rotate(-90.0);
    const QString yTitle = QString::fromStdString(m.YAxisTitle());
    painter.drawText(QPointF(-QFontMetricsF(painter.font()).horizontalAdvance(yTitle) / 2.0, 0), yTitle);
    painter.restore();

    // Grid lines strictly between the bottom and the top.
    const int n = m.AxisDivisions();
    // With 5 divisions the lines are at 200, 400, 600 and 800; the frame already draws both ends.
    for (int i = 1; i < n; ++i) line(0, i * 1000.0 / n, 1000, i * 1000.0 / n, Qt::black, 1);

    // Bars.
    for (int i = 0; i < static_cast<int>(m.m_Slots.size()); ++i) {
        const SummaryChartSlot& slot = m.m_Slots[static_cast<std::size_t>(i)];
        // A slot without a storm still takes up its bar width, which leaves a gap.
        if (!slot.storm) continue;
        const double x0 = i * m.m_BarWidth;
        const QRectF bar(QPointF(px(x0), py(m.BarTop(i))), QPointF(px(x0 + m.m_BarWidth), py(0)));
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(ToColour(m.BarColour(i)));
        painter.drawRect(bar.normalized());
    }
    painter.setBrush(Qt::NoBrush);

    // Ensemble lines and labels.
    if (m.EnsembleMode()) {
        // The legend lies above the frame, whose top is 1000; the area itself reaches up to 1200.
        line(100, 1065, 250, 1065, ToColour(kSummaryGreen), 5);
        text(260, 1050, "Mean value", 0, Qt::black, 35);
        line(400, 1065, 550, 1065, ToColour(kSummaryBrown), 5);
        text(560, 1050, "Median value", 0, Qt::black, 35);
        for (int g = 0; g < static_cast<int>(m.m_Groups.size()); ++g) {
            const SummaryChartGroup& group = m.m_Groups[static_cast<std::size_t>(g)];
            const double x0 = m.GroupStart(g);
            const double x1 = m.GroupEnd(g);
            // From a value to plot units: with the axis bottom at 10 and a scale of 20, a mean of
            // 35 is drawn at 500.
            const double mean = (group.mean - m.m_AxisBottom) * m.m_Scale;
            const double median = (group.median - m.m_AxisBottom) * m.m_Scale;
            line(x0, mean, x1, mean, ToColour(kSummaryGreen), 5);
            // Mean, median and duration stand in three rows below the frame, 45 units apart; the
            // area ends at -150.
            text((x0 + x1) / 2, -37, Format("%.3f", static_cast<double>(group.mean)), Qt::AlignHCenter, ToColour(kSummaryGreen), 35);
            line(x0, median, x1, median, ToColour(kSummaryBrown), 5);
            text((x0 + x1) / 2, -82, Format("%.3f", static_cast<double>(group.median)), Qt::AlignHCenter, ToColour(kSummaryBrown), 35);
            text((x0 + x1) / 2, -127, group.durationText, Qt::AlignHCenter, Qt::black, 35);
        }
    }

    // The safe value.
    if (m.m_SafeValue > 0.0f) {
        // A line is drawn only when it lies below the top of the axis; otherwise the value is
        // written out as text. Zero or a negative value shows neither.
        if (m.m_SafeValue < m.m_AxisTop) {
            line(700, 1065, 850, 1065, Qt::red, 5);
            text(860, 1050, "Safe value", 0, Qt::black, 35);
            const double y = (m.m_SafeValue - m.m_AxisBottom) * m.m_Scale;
            line(0, y, 1000, y, Qt::red, 5);
        } else {
            text(750, 1050, Format("Safe value = %g", static_cast<double>(m.m_SafeValue)), 0, Qt::black, 35);
        }
    }

    // Axis numbers.
    const double textHeight = 60.0;
    // Both ends are numbered, so n divisions give n + 1 numbers. Half the text height is taken off
    // to centre each on its grid line: with 5 divisions, number 2 is placed at 370 for the line at
    // 400.
    for (int i = 0; i <= n; ++i)
        text(-15, i * 1000.0 / n - textHeight / 2, Format("%G", static_cast<double>(m.m_AxisBottom + i * m.m_AxisStep)),
             Qt::AlignRight | Qt::AlignBottom, Qt::black, 60);
}

void CResultsSummaryChart::OnHover(int x, int y, QSize size)
{
    const int slot = m_Model.SlotAt(x, y, size.width(), size.height());
    const std::string hover = m_Model.HoverText(slot);
    if (!hover.empty()) {
        // Moves within the same bar leave the box alone; -1 as the last slot means that the hint
        // is showing.
        if (slot != m_LastHoverSlot) ShowHoverText(QString::fromStdString(hover));
        m_LastHoverSlot = slot;
    } else if (m_LastHoverSlot != -1) {
        ShowHoverText(kSummaryChartHint);
        m_LastHoverSlot = -1;
    }
}

void ShowResultsSummaryChart(cadshape* element, int mode, float safeValue, QWidget* parent)
{
    // Without an element no window opens.
    if (!element) return;
    CResultsSummaryChart chart(element, mode, safeValue, parent);
    // Returns when the window is closed; the chart on the stack goes with this call.
    chart.exec();
}
