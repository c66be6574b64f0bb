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

// ----- Controls of a dialog by identifier, and the exchange of texts, check boxes and radio groups.

#include "platform/DialogControl.h"

#include <initializer_list>
#include <string>

// A dialog's widget as the entry checks see it: a refused value moves the focus to it.
class CWidgetControl : public CDialogControl {
public:
    explicit CWidgetControl(QWidget* widget) : m_Widget(widget) {}
    void SetFocus() override;

private:
    QWidget* m_Widget;
};

// The dialog's child widget of that identifier, or null.
QWidget* DialogItem(QWidget* dialog, int controlId);
// The text of a line edit, multi-line edit (line ends as "\r\n"), label, button, group box or combo
// box; empty when there is no such control.
std::string GetItemText(QWidget* dialog, int controlId);
void SetItemText(QWidget* dialog, int controlId, const std::string& text);
void ShowItem(QWidget* dialog, int controlId, bool show);
void EnableItem(QWidget* dialog, int controlId, bool enable);
bool IsItemVisible(QWidget* dialog, int controlId);
// Moves the keyboard focus to the control.
void FocusItem(QWidget* dialog, int controlId);

// A text member with its control, as typed (no check).
void ExchangeText(CDataExchange* pDX, int controlId, std::string& value);
// A check box: 1 checked, 0 not.
void ExchangeCheck(CDataExchange* pDX, int controlId, int& value);
// A radio group given by its buttons' identifiers in order: the index of the checked button (-1
// when none is); loading checks the button of the index (none for -1).
void ExchangeRadio(CDataExchange* pDX, std::initializer_list<int> controlIds, int& index);

// The range check of a control's text (CheckNumberInRange): on refusal the message names the range
// and the focus moves to the control.
bool CheckItemInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                      bool allowEmpty = false, bool warnOnly = false);

// The window that a dialog opened now belongs to: the modal dialog on top, else the active window
// (null when there is none).
QWidget* DialogParentWindow();
