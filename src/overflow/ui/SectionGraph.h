#pragma once
// The drawing of an overflow cross-section that the route's cross-section page and the cross-section
// data base dialog share: a logical window of 1310 × 1350 units with the plot in 0..1000 × 0..1000,
// the ground line, the overbank dividing lines, an optional water surface and the tick labels.

#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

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
