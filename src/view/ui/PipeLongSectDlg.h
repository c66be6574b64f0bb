#pragma once
// The pipe long-section window ("Pipe Long Section"): a modeless child of the plan view that draws
// one pipe between its end nodes (CPipeLongSection) with the results of the storm chosen in its
// storm box. Every open window is in g_LongSectionWindows; closing one removes it from the list and
// deletes it, and DeleteGraphWindows deletes them all (results cleared, a run started, the view
// closed).

#include "view/PipeLongSection.h"

#include <QDialog>
#include <QImage>

class CPipe;
class QComboBox;
class QLineEdit;
class QWidget;

class CPipeLongSectDlg : public QDialog {
public:
    // The window for the pipe (which has passed PreparePipeLongSection); parent: the view. Closing
    // it (Cancel, Esc or the title bar) deletes it.
    CPipeLongSectDlg(CPipe& pipe, QWidget* parent);
    ~CPipeLongSectDlg() override;

    // The drawing of the drawing area at its present size.
    QImage Render() const;
    // The storm box's selection changed.
    void OnStormChange();

    const CPipeLongSection& Section() const { return m_Section; }
    QWidget* DrawingArea() const { return m_Area; }

private:
    CPipeLongSection m_Section;
    QWidget* m_Area = nullptr;       // control 277
    QComboBox* m_Storms = nullptr;   // control 1386
    QLineEdit* m_Storm = nullptr;    // control 102
};

// Opens the window for the pipe: added to g_LongSectionWindows, moved down 20 pixels for every
// window open before it, shown. Returns it.
CPipeLongSectDlg* OpenPipeLongSection(CPipe& pipe, QWidget* view);

// Deletes every window of g_LongSectionWindows and empties the list.
void DeleteGraphWindows();
