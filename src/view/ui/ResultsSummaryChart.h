#pragma once
// The results summary chart window: one bar per storm of the last run for one element, drawn with
// QPainter from CSummaryChartModel, with the storm under the cursor named in the text box above.

#include "view/SummaryChart.h"

#include <QDialog>

class QLineEdit;
class QPainter;
class QWidget;
class cadshape;

class CResultsSummaryChart : public QDialog {
public:
    CResultsSummaryChart(cadshape* element, int mode, float safeValue, QWidget* parent = nullptr);

    // Draws the chart into a device of the given size (white background).
    void Paint(QPainter& painter, QSize size);
    // The cursor over the chart area at (x, y) of an area of the given size: updates the text box.
    void OnHover(int x, int y, QSize size);

    CSummaryChartModel& Model() { return m_Model; }
    QWidget* ChartArea() const { return m_Area; }
    QLineEdit* HoverBox() const { return m_Hover; }

private:
    void ShowHoverText(const QString& text);

    CSummaryChartModel m_Model;
    QWidget* m_Area = nullptr;      // control 277
    QLineEdit* m_Hover = nullptr;   // control 102
    int m_LastHoverSlot = -1;
};

// The view's chart commands: the element under the context menu, with the mode and safe value of
// the command.
void ShowResultsSummaryChart(cadshape* element, int mode, float safeValue, QWidget* parent);
