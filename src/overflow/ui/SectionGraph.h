#pragma once
// The drawing of an overflow cross-section that the route's cross-section page and the cross-section
// data base dialog share: a logical window of 1310 × 1350 units with the plot in 0..1000 × 0..1000,
// the ground line, the overbank dividing lines, an optional water surface and the tick labels.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

// The logical window of the overflow graphs on a widget of the size, with the axis scales of the
// values plotted.
struct GraphScale {
    double sx = 0, sy = 0;
    float xMax = 0, xMin = 0, xStep = 0, yMax = 0, yMin = 0, yStep = 0;
    QPointF At(double u, double v) const { return QPointF((250.0 + u) * sx, (1100.0 - v) * sy); }
    double U(double x) const { return (x - xMin) * 1000.0 / (xMax - xMin); }
    double V(double y) const { return (y - yMin) * 1000.0 / (yMax - yMin); }
};

// Clears the area, frames the plot and writes the axis titles; then, with at least two points, the
// axis scales (from the starting maximum and minimum given), the line through the points in a black
// pen 8 units wide. False when nothing is plotted.
bool DrawGraphFrameAndLine(QPainter& painter, const QSize& size, const char* xTitle, const char* yTitle,
                           const std::vector<float>& xs, const std::vector<float>& ys, float startMax, float startMin,
                           GraphScale& scale);
// The tick labels ("%G") below the X axis and left of the Y axis; each Y label half a text height
// down, the lowest too unless keepLowest.
void DrawTickLabels(QPainter& painter, const GraphScale& scale, bool keepLowest);

struct SectionGraphData {
    std::vector<float> m_X;
    std::vector<float> m_Y;
    bool m_LeftOverbank = false;
    double m_LeftDivide = 0.0;
    bool m_RightOverbank = false;
    double m_RightDivide = 0.0;
    double m_WaterLevel = -9999.0;   // drawn when above -999
    bool m_ShiftAllYLabels = false;  // every Y label half a text height down, the lowest included
};

void DrawSectionGraph(QPainter& painter, const QSize& size, const SectionGraphData& data);

// The owner-drawn area "Graph goes here" (control 277): asks for its data whenever it paints.
class CSectionGraphArea : public QWidget {
public:
    CSectionGraphArea(QWidget* parent, std::function<bool(SectionGraphData&)> source);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<bool(SectionGraphData&)> m_Source;
};
