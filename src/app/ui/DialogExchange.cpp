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

// ----- Controls of a dialog by identifier.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

void CWidgetControl::SetFocus()
{
    if (m_Widget) m_Widget->setFocus(Qt::OtherFocusReason);
}

QWidget* DialogItem(QWidget* dialog, int controlId)
{
    if (!dialog) return nullptr;
    return dialog->findChild<QWidget*>(QString::number(controlId));
}

std::string GetItemText(QWidget* dialog, int controlId)
{
    QWidget* item = DialogItem(dialog, controlId);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        text = edit->text();
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(item))
        text = multi->toPlainText().replace("\n", "\r\n");
    else if (auto* label = qobject_cast<QLabel*>(item))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        text = group->title();
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        text = combo->currentText();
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
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        group->setTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->setCurrentText(text);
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
    return item && !item->isHidden();
}

void FocusItem(QWidget* dialog, int controlId)
{
    CWidgetControl(DialogItem(dialog, controlId)).SetFocus();
}

void ExchangeText(CDataExchange* pDX, int controlId, std::string& value)
{
    if (!pDX || !DialogItem(pDX->m_pDlgWnd, controlId)) return;
    if (pDX->m_bSaveAndValidate)
        value = GetItemText(pDX->m_pDlgWnd, controlId);
    else
        SetItemText(pDX->m_pDlgWnd, controlId, value);
}

void ExchangeCheck(CDataExchange* pDX, int controlId, int& value)
{
    if (!pDX) return;
    auto* box = qobject_cast<QAbstractButton*>(DialogItem(pDX->m_pDlgWnd, controlId));
    if (!box) return;
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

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

bool CheckItemInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                      bool allowEmpty, bool warnOnly)
{
    CWidgetControl control(DialogItem(dialog, controlId));
    return CheckNumberInRange(GetItemText(dialog, controlId), &control, minText, maxText, allowEmpty, warnOnly);
}

#include <QApplication>

QWidget* DialogParentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}
