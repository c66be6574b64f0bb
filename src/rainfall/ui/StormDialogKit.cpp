/*
 * Builds the numbered controls of the storm dialogs and the widgets that do their own painting,
 * scrolling and mouse handling. Dialogs hand in their behaviour as callbacks: a stepper arrow
 * calls one directly, MoveAfterApply chains three and stops at the first refusal, and the
 * hyetograph asks for its specification at each paint.
 */
#include "rainfall/ui/StormDialogKit.h"
#include "app/ui/DialogLayout.h"

#include "platform/qt/QtImageDC.h"
#include "rainfall/Hyetograph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

namespace stormkit {

QLineEdit* Edit(QWidget* parent, int id, int characters)
{
    auto* edit = Named(new QLineEdit(parent), id);
    if (characters > 0) FitFieldToLength(edit, characters);
    return edit;
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(text), parent), id);
    // Push buttons in a QDialog are auto-default, so without this Enter in an edit could press
    // one.
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, int id, const char* text)
{
    return Named(new QLabel(QString::fromUtf8(text), parent), id);
}

void MoveLower(QDialog* dialog)
{
    // The zero timer waits for the event loop, and having the dialog as context drops the call if
    // it is destroyed first.
    QTimer::singleShot(0, dialog, [dialog] { dialog->move(dialog->pos() + QPoint(0, 50)); });
}

void MoveAfterApply(QDialog* dialog, bool allowed, const std::function<bool()>& apply,
                    const std::function<bool()>& move, const std::function<void()>& refresh, bool focusIntensity)
{
    // If move fails after apply succeeded, the edits stay applied and nothing is refreshed.
    if (!allowed || !apply() || !move()) return;
    refresh();
    if (!focusIntensity) return;
    if (auto* edit = dialog->findChild<QLineEdit*>("128")) {
        edit->setFocus();
        edit->selectAll();
    }
}

} // namespace stormkit

CHyetographView::CHyetographView(QWidget* parent, std::function<HyetographSpec()> spec)
    : QWidget(parent), m_Spec(std::move(spec))
{
    setObjectName("277");
    setMinimumSize(360, 300);
}

void CHyetographView::paintEvent(QPaintEvent*)
{
    CQtImageDC dc(width(), height());
    DrawHyetograph(dc, CRect(0, 0, width(), height()), m_Spec());
    QPainter painter(this);
    painter.drawImage(0, 0, dc.Image());
}

CStepperBar::CStepperBar(QWidget* parent, int id, std::function<void()> lineUp, std::function<void()> lineDown)
    : QScrollBar(Qt::Vertical, parent)
{
    setObjectName(QString::number(id));
    setRange(0, 2);
    setValue(1);
    setPageStep(1);
    setFixedHeight(44);
    connect(this, &QScrollBar::actionTriggered, this, [this, lineUp, lineDown](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub) lineUp();
        if (action == QAbstractSlider::SliderSingleStepAdd) lineDown();
    });
    // The bar is only a pair of arrows: it never moves.
    connect(this, &QScrollBar::valueChanged, this, [this] {
        // An arrow step takes the value to 0 or 2; without the block, setting it back to 1 would
        // emit valueChanged again.
        const QSignalBlocker block(this);
        setValue(1);
    });
}

void CShiftCheckBox::mousePressEvent(QMouseEvent* event)
{
    m_Shift = event->modifiers() & Qt::ShiftModifier;
    QCheckBox::mousePressEvent(event);
}

void CShiftCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Stored before the base class emits clicked, so a slot reads Shift as it was at the release,
    // not at the press.
    m_Shift = event->modifiers() & Qt::ShiftModifier;
    QCheckBox::mouseReleaseEvent(event);
}
