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

// ----- Controls found by identifier

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

void CWidgetControl::SetFocus()
{
    if (m_Widget) m_Widget->setFocus(Qt::OtherFocusReason);
}

namespace {

QWidget* FindControl(QWidget* dialog, int controlId)
{
    return dialog ? dialog->findChild<QWidget*>(QString::number(controlId)) : nullptr;
}

} // namespace

std::string ControlText(QWidget* dialog, int controlId)
{
    QWidget* widget = FindControl(dialog, controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return text->toPlainText().toStdString();
    if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->toPlainText().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    return std::string();
}

void SetControlText(QWidget* dialog, int controlId, const std::string& text)
{
    QWidget* widget = FindControl(dialog, controlId);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(value);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        rich->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
}

bool CheckControlInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                         bool allowEmpty, bool warnOnly)
{
    CWidgetControl control(FindControl(dialog, controlId));
    return CheckNumberInRange(ControlText(dialog, controlId), &control, minText, maxText, allowEmpty, warnOnly);
}

QWidget* DialogParentWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}
