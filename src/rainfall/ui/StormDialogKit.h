#pragma once
// Small building blocks shared by the storm dialogs: controls that carry their identifier as object
// name, the hyetograph control, and the scroll bar of the storm and period steppers.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <functional>

class CStorm;
struct HyetographSpec;

namespace stormkit {

template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// A line edit; one that holds a text rather than a number shows that many characters of it.
QLineEdit* Edit(QWidget* parent, int id, int characters = 0);
QPushButton* Button(QWidget* parent, int id, const char* text);
QLabel* Label(QWidget* parent, int id, const char* text);
// The dialog moves 50 pixels lower than the window system first places it.
void MoveLower(QDialog* dialog);

// The storm and period steppers of the storm dialogs: a move happens only after the dialog's edits
// were applied, so a refused value keeps the dialog on its storm and period. allowed: whether there
// is anywhere to move (tested before the apply); move: the editor's move; refresh: the dialog's.
// After a move to the next period the intensity edit (128) takes the focus with its text selected.
void MoveAfterApply(QDialog* dialog, bool allowed, const std::function<bool()>& apply,
                    const std::function<bool()>& move, const std::function<void()>& refresh, bool focusIntensity);

// The four steppers of a storm dialog over its editor (a storm editor or an ensemble storm editor):
// storms stop at the first and the last; periods always move, and a move to the next period puts
// the focus in the intensity edit.
enum class StormStep { PreviousStorm, NextStorm, PreviousPeriod, NextPeriod };
template <class Editor>
void StepStormTable(QDialog* dialog, Editor& editor, StormStep step, const std::function<bool()>& apply,
                    const std::function<void()>& refresh)
{
    switch (step) {
    case StormStep::PreviousStorm:
        MoveAfterApply(dialog, editor.m_StormNumber >= 2, apply, [&editor] { return editor.PreviousStorm(); }, refresh,
                       false);
        break;
    case StormStep::NextStorm:
        MoveAfterApply(dialog, editor.m_StormNumber < editor.m_StormCount, apply,
                       [&editor] { return editor.NextStorm(); }, refresh, false);
        break;
    case StormStep::PreviousPeriod:
        MoveAfterApply(dialog, true, apply, [&editor] { return editor.PreviousPeriod(); }, refresh, false);
        break;
    case StormStep::NextPeriod:
        MoveAfterApply(dialog, true, apply, [&editor] { return editor.NextPeriod(); }, refresh, true);
        break;
    }
}

} // namespace stormkit

// Owner-drawn control 277: the hyetograph, drawn through the device context into a white image.
class CHyetographView : public QWidget {
public:
    CHyetographView(QWidget* parent, std::function<HyetographSpec()> spec);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<HyetographSpec()> m_Spec;
};

// The up and down arrows of a stepper (scroll bars 276 and 278): each arrow calls its action and the
// bar itself stays put.
class CStepperBar : public QScrollBar {
public:
    CStepperBar(QWidget* parent, int id, std::function<void()> lineUp, std::function<void()> lineDown);
};

// A check box that remembers whether Shift was held when it was clicked.
class CShiftCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    bool ShiftHeld() const { return m_Shift; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_Shift = false;
};
