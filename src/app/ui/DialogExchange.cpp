/*
 * Moves values between a dialog's widgets and variables, and answers a bad entry with a message
 * that then puts the focus on the control. Widgets are found by object name, which is the
 * control's number in decimal. m_bSaveAndValidate gives the direction: true reads the widget,
 * false fills it. The number exchanges return false after a refusal and leave the variable
 * unchanged, while a missing control counts as success. The range checks take a value already
 * read, so they belong after its exchange.
 */
#include "app/ui/DialogExchange.h"

#include "app/EntryChecks.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// Declared ahead because the first exchanges use it before its definition further down.
void Refuse(QWidget* control, const std::string& message);
} // namespace

// The lenient exchange: blank text is not refused but goes to TextToDouble as it is, whereas
// ExchangeFloat turns it away.
bool ExchangeFloatText(CDataExchange* pDX, int controlId, float& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return true;
    auto* edit = pDX->m_pDlgWnd->findChild<QLineEdit*>(QString::number(controlId));
    if (!edit) return true;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::fromStdString(FormatFloatForEdit(value)));
        return true;
    }
    const std::string text = edit->text().toStdString();
    if (!text.empty() && text.find_first_not_of(" \t") != std::string::npos && !IsWholeNumberText(text)) {
        Refuse(edit, kNotANumberMessage);
        return false;
    }
    value = static_cast<float>(TextToDouble(text));
    return true;
}

// Tests the text without storing a number. Blank text passes, and so does a missing control,
// because GetItemText returns an empty string for it.
bool CheckItemIsNumber(QWidget* dialog, int controlId)
{
    const std::string text = GetItemText(dialog, controlId);
    if (text.find_first_not_of(" \t") == std::string::npos || IsWholeNumberText(text)) return true;
    Refuse(DialogItem(dialog, controlId), kNotANumberMessage);
    return false;
}

// The identifiers must be consecutive: 100 with a count of 3 tests 100, 101 and 102. The first
// failure ends the loop, so the user sees one message at a time.
bool CheckItemsAreNumbers(QWidget* dialog, int firstControlId, int count)
{
    for (int i = 0; i < count; ++i)
        if (!CheckItemIsNumber(dialog, firstControlId + i)) return false;
    return true;
}

// For identifiers that are not consecutive; they are tested in list order, again up to the first
// failure.
bool CheckItemsAreNumbers(QWidget* dialog, std::initializer_list<int> controlIds)
{
    for (const int id : controlIds)
        if (!CheckItemIsNumber(dialog, id)) return false;
    return true;
}

// ----- Controls of a dialog by identifier.

namespace {

void FocusWidget(QWidget* widget)
{
    if (!widget) return;
    widget->setFocus(Qt::OtherFocusReason);
    // With the whole entry selected, typing replaces the refused text.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

// The entry-check view of a control that lives as long as the control (a child object of it).
class KeptWidgetControl final : public QObject, public CWidgetControl {
public:
    // The widget is passed twice: as the QObject parent, which deletes this object with the
    // control, and as the target of SetFocus.
    explicit KeptWidgetControl(QWidget* widget) : QObject(widget), CWidgetControl(widget) {}
};

// The message comes first because the box takes the focus while it is open; the control gets it
// afterwards.
void Refuse(QWidget* control, const std::string& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    FocusWidget(control);
}

bool Saving(CDataExchange* pDX) { return pDX && pDX->m_pDlgWnd && pDX->m_bSaveAndValidate; }

} // namespace

void CWidgetControl::SetFocus() { FocusWidget(m_Widget); }

// The search covers nested children too, so controls inside group boxes are found. The result is
// null without a dialog or a match.
QWidget* DialogItem(QWidget* dialog, int controlId)
{
    if (!dialog) return nullptr;
    return dialog->findChild<QWidget*>(QString::number(controlId));
}

// The widget owns the returned object, so callers must not delete it or use it after the control
// is gone. Repeated calls give the same object.
CDialogControl* EntryControl(QWidget* dialog, int controlId)
{
    QWidget* widget = DialogItem(dialog, controlId);
    if (!widget) return nullptr;
    // KeptWidgetControl has no Q_OBJECT of its own, so dynamic_cast is what recognises it among
    // the children.
    for (QObject* child : widget->children())
        if (auto* existing = dynamic_cast<KeptWidgetControl*>(child)) return existing;
    return new KeptWidgetControl(widget);
}

// Multi-line text comes back with "\r\n" line ends, which SetItemText reverses: a shown "a\nb" is
// returned as "a\r\nb". A missing control or one of another kind gives an empty string.
std::string GetItemText(QWidget* dialog, int controlId)
{
    QWidget* item = DialogItem(dialog, controlId);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        text = edit->text();
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(item))
        text = multi->toPlainText().replace("\n", "\r\n");
    else if (auto* rich = qobject_cast<QTextEdit*>(item))
        text = rich->toPlainText().replace("\n", "\r\n");
    else if (auto* label = qobject_cast<QLabel*>(item))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        text = group->title();
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        text = combo->isEditable() || combo->currentIndex() >= 0 ? combo->currentText() : QString();
    return text.toStdString();
}

void SetItemText(QWidget* dialog, int controlId, const std::string& value)
{
    QWidget* item = DialogItem(dialog, controlId);
    const QString text = QString::fromStdString(value);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(item))
        multi->setPlainText(QString(text).replace("\r\n", "\n"));
    else if (auto* rich = qobject_cast<QTextEdit*>(item))
        rich->setPlainText(QString(text).replace("\r\n", "\n"));
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        group->setTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(item)) {
        // A fixed list can only select an existing entry; without an exact match findText returns
        // -1, which clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    }
}

void ShowItem(QWidget* dialog, int controlId, bool show)
{
    if (QWidget* item = DialogItem(dialog, controlId)) item->setVisible(show);
}

void EnableItem(QWidget* dialog, int controlId, bool enable)
{
    if (QWidget* item = DialogItem(dialog, controlId)) item->setEnabled(enable);
}

bool IsItemVisible(QWidget* dialog, int controlId)
{
    QWidget* item = DialogItem(dialog, controlId);
    // isHidden reads the control's own state, so a control not hidden itself counts as visible
    // even before its dialog is shown.
    return item && !item->isHidden();
}

void FocusItem(QWidget* dialog, int controlId) { FocusWidget(DialogItem(dialog, controlId)); }

// ----- Exchanges and range checks.

void ExchangeText(CDataExchange* pDX, int controlId, std::string& value)
{
    if (!pDX || !DialogItem(pDX->m_pDlgWnd, controlId)) return;
    if (pDX->m_bSaveAndValidate)
        value = GetItemText(pDX->m_pDlgWnd, controlId);
    else
        SetItemText(pDX->m_pDlgWnd, controlId, value);
}

// The strict exchange: surrounding blanks are trimmed, and an entry that is then empty is refused.
bool ExchangeFloat(CDataExchange* pDX, int controlId, float& value)
{
    auto* edit = pDX ? qobject_cast<QLineEdit*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!edit) return true;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::fromStdString(FormatFloatForEdit(value)));
        return true;
    }
    const std::string text = edit->text().trimmed().toStdString();
    const char* end = nullptr;
    const double number = TextToDouble(text.c_str(), &end);
    // The number must use up the whole text: for "12.5x" the end pointer stops at the x, and the
    // entry is refused.
    if (text.empty() || end != text.c_str() + text.size()) {
        Refuse(edit, kNotANumberMessage);
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

bool ExchangeInt(CDataExchange* pDX, int controlId, int& value)
{
    auto* edit = pDX ? qobject_cast<QLineEdit*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!edit) return true;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return true;
    }
    const std::string text = edit->text().trimmed().toStdString();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 raises no ERANGE but exceeds INT_MAX, so the int bounds
    // are tested separately.
    if (text.empty() || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        Refuse(edit, "Please enter an integer.");
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Tests only while saving; when the dialog is being filled it returns true. Both bounds are
// allowed values, and a NaN is refused because it fails both comparisons.
bool CheckFloatRange(CDataExchange* pDX, int controlId, float value, float minimum, float maximum)
{
    if (!Saving(pDX) || (value >= minimum && value <= maximum)) return true;
    Refuse(DialogItem(pDX->m_pDlgWnd, controlId),
           Format("Please enter a number between %.6g and %.6g.", static_cast<double>(minimum), static_cast<double>(maximum)));
    return false;
}

bool CheckIntRange(CDataExchange* pDX, int controlId, int value, int minimum, int maximum)
{
    if (!Saving(pDX) || (value >= minimum && value <= maximum)) return true;
    Refuse(DialogItem(pDX->m_pDlgWnd, controlId), Format("Please enter an integer between %d and %d.", minimum, maximum));
    return false;
}

// Any value other than 0 checks the box, but saving stores exactly 1 or 0.
void ExchangeCheck(CDataExchange* pDX, int controlId, int& value)
{
    auto* box = pDX ? qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!box) return;
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

// The index is a position in the list, not an identifier: with 10, 11 and 12 listed and 11 checked
// it is 1. It is -1 when no button is checked. Missing buttons still take up a position, so the
// others keep theirs.
void ExchangeRadio(CDataExchange* pDX, std::initializer_list<int> controlIds, int& index)
{
    if (!pDX) return;
    int i = 0;
    if (pDX->m_bSaveAndValidate) {
        index = -1;
        for (int id : controlIds) {
            auto* button = qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, id));
            if (button && button->isChecked()) {
                index = i;
                break;
            }
            ++i;
        }
        return;
    }
    for (int id : controlIds) {
        if (auto* button = qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, id))) {
            // Exclusive groups refuse to uncheck their checked button directly.
            QButtonGroup* group = button->group();
            // The exclusive setting is remembered and restored around the change. While it is off,
            // checking one button does not uncheck the rest, so the loop sets every button it
            // finds; an index of -1 clears them all.
            const bool exclusive = group ? group->exclusive() : button->autoExclusive();
            if (group)
                group->setExclusive(false);
            else
                button->setAutoExclusive(false);
            button->setChecked(i == index);
            if (group)
                group->setExclusive(exclusive);
            else
                button->setAutoExclusive(exclusive);
        }
        ++i;
    }
}

// An index of -1 means no selection in both directions.
void ExchangeComboIndex(CDataExchange* pDX, int controlId, int& value)
{
    auto* combo = pDX ? qobject_cast<QComboBox*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!combo) return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

bool CheckItemInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                      bool allowEmpty, bool warnOnly)
{
    // This wrapper lives only for the call, unlike the one from EntryControl. Around a missing
    // control its SetFocus does nothing.
    CWidgetControl control(DialogItem(dialog, controlId));
    return CheckNumberInRange(GetItemText(dialog, controlId), &control, minText, maxText, allowEmpty, warnOnly);
}

#include <QApplication>

// A modal dialog comes first because it blocks input to the windows behind it. The result is null
// when the application has no active window.
QWidget* DialogParentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}
