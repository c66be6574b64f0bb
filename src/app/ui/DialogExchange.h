#pragma once
// Dialog data exchange between a dialog's controls and its members. A control's identifier is its
// widget's objectName ("1002").

class QWidget;

struct CDataExchange {
    bool m_bSaveAndValidate;   // true: controls to members; false: members to controls
    QWidget* m_pDlgWnd;        // the dialog whose controls are exchanged
};

// Exchanges a float member with the line edit of that identifier: loading shows six significant
// digits; saving reads the text's leading number (0 when there is none) without any message. Range
// checks follow separately with CheckNumberInRange.
void ExchangeFloatText(CDataExchange* pDX, int controlId, float& value);

// ----- Controls found by identifier, for the entry checks.

#include "platform/DialogControl.h"

#include <string>

// A dialog's control as the entry checks see it: a refused value moves the focus to it.
class CWidgetControl : public CDialogControl {
public:
    explicit CWidgetControl(QWidget* widget) : m_Widget(widget) {}
    void SetFocus() override;

private:
    QWidget* m_Widget;
};

// The text of the dialog's edit control (line edit, text edit, combo box or label) of that
// identifier; empty when there is none.
std::string ControlText(QWidget* dialog, int controlId);
// Shows a text in that control; nothing when there is none.
void SetControlText(QWidget* dialog, int controlId, const std::string& text);
// CheckNumberInRange on the text of the dialog's control of that identifier, with its messages and
// the focus moved to that control.
bool CheckControlInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                         bool allowEmpty, bool warnOnly = false);
// The window that a dialog opened now belongs to: the modal dialog on top, else the active window
// (null when there is none).
QWidget* DialogParentWindow();
