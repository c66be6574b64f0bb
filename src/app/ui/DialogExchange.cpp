#include "app/ui/DialogExchange.h"

#include "app/EntryChecks.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

void ExchangeFloatText(CDataExchange* pDX, int controlId, float& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return;
    auto* edit = pDX->m_pDlgWnd->findChild<QLineEdit*>(QString::number(controlId));
    if (!edit) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<float>(TextToDouble(edit->text().toStdString()));
    else
        edit->setText(QString::fromStdString(FormatFloatForEdit(value)));
}

// ---------------------------------------------------------------------------------------------

#include "platform/DialogControl.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

class WidgetControl final : public QObject, public CDialogControl {
public:
    explicit WidgetControl(QWidget* widget) : QObject(widget), m_Widget(widget) {}
    void SetFocus() override
    {
        m_Widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(m_Widget)) edit->selectAll();
    }

private:
    QWidget* m_Widget;
};

void Refuse(QWidget* control, const std::string& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (control) {
        control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    }
}

bool Saving(CDataExchange* pDX) { return pDX && pDX->m_pDlgWnd && pDX->m_bSaveAndValidate; }

} // namespace

QWidget* DialogItem(QWidget* dialog, int controlId)
{
    return dialog ? dialog->findChild<QWidget*>(QString::number(controlId)) : nullptr;
}

CDialogControl* EntryControl(QWidget* dialog, int controlId)
{
    QWidget* widget = DialogItem(dialog, controlId);
    if (!widget) return nullptr;
    for (QObject* child : widget->children())
        if (auto* existing = dynamic_cast<WidgetControl*>(child)) return existing;
    return new WidgetControl(widget);
}

void ExchangeText(CDataExchange* pDX, int controlId, std::string& value)
{
    QWidget* widget = pDX ? DialogItem(pDX->m_pDlgWnd, controlId) : nullptr;
    if (!widget) return;
    const bool save = pDX->m_bSaveAndValidate;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (save)
            value = edit->text().toStdString();
        else
            edit->setText(QString::fromStdString(value));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        if (save)
            value = plain->toPlainText().toStdString();
        else
            plain->setPlainText(QString::fromStdString(value));
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        if (save)
            value = rich->toPlainText().toStdString();
        else
            rich->setPlainText(QString::fromStdString(value));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (save)
            value = label->text().toStdString();
        else
            label->setText(QString::fromStdString(value));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) {
            if (save)
                value = combo->currentText().toStdString();
            else
                combo->setEditText(QString::fromStdString(value));
        } else if (save) {
            value = combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
        } else {
            combo->setCurrentIndex(combo->findText(QString::fromStdString(value), Qt::MatchExactly));
        }
    }
}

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
    if (text.empty() || end != text.c_str() + text.size()) {
        Refuse(edit, "Please enter a number.");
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
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        Refuse(edit, "Please enter an integer.");
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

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

void ExchangeRadio(CDataExchange* pDX, std::initializer_list<int> controlIds, int& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return;
    int index = 0;
    if (pDX->m_bSaveAndValidate) value = -1;
    // An exclusive group keeps one button checked: loading "none" needs the group opened briefly.
    QButtonGroup* group = nullptr;
    if (!pDX->m_bSaveAndValidate && controlIds.size() > 0)
        if (auto* first = qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, *controlIds.begin())))
            group = first->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive) group->setExclusive(false);
    for (int id : controlIds) {
        if (auto* button = qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, id))) {
            if (pDX->m_bSaveAndValidate) {
                if (button->isChecked()) value = index;
            } else {
                button->setChecked(index == value);
            }
        }
        ++index;
    }
    if (exclusive) group->setExclusive(true);
}

void ExchangeCheck(CDataExchange* pDX, int controlId, int& value)
{
    auto* button = pDX ? qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!button) return;
    if (pDX->m_bSaveAndValidate)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

void ExchangeComboIndex(CDataExchange* pDX, int controlId, int& value)
{
    auto* combo = pDX ? qobject_cast<QComboBox*>(DialogItem(pDX->m_pDlgWnd, controlId)) : nullptr;
    if (!combo) return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}
