#pragma once
// Dialog data exchange between a dialog's controls and its members. A control's identifier is its
// widget's objectName ("1002").

#include "platform/DialogControl.h"

#include <initializer_list>
#include <string>

class QWidget;

struct CDataExchange {
    bool m_bSaveAndValidate;   // true: controls to members; false: members to controls
    QWidget* m_pDlgWnd;        // the dialog whose controls are exchanged
};

// Exchanges a float member with the line edit of that identifier: loading shows six significant
// digits; saving reads the number typed (0 for an empty box). A text that is not a number is refused
// with "Please enter a number.", the focus moves to the box, the member keeps its value and the
// result is false. Range checks follow separately.
bool ExchangeFloatText(CDataExchange* pDX, int controlId, float& value);

// A box that takes a number or nothing: any other text is refused with "Please enter a number." and
// the focus moves to the box.
bool CheckItemIsNumber(QWidget* dialog, int controlId);
// The same for each box of a run of consecutive identifiers (a column of a table), and for each box
// of a list; the first refused box ends the check. Boxes the dialog does not have are passed over.
bool CheckItemsAreNumbers(QWidget* dialog, int firstControlId, int count);
bool CheckItemsAreNumbers(QWidget* dialog, std::initializer_list<int> controlIds);

// ----- Controls of a dialog by identifier.

// A dialog's widget as the entry checks see it: a refused value moves the focus to it (and selects
// the text of a line edit).
class CWidgetControl : public CDialogControl {
public:
    explicit CWidgetControl(QWidget* widget) : m_Widget(widget) {}
    void SetFocus() override;

private:
    QWidget* m_Widget;
};

// The dialog's child widget of that identifier, or null.
QWidget* DialogItem(QWidget* dialog, int controlId);
// The entry checks' view of the control, kept as long as the control lives; null when the dialog
// has no such control.
CDialogControl* EntryControl(QWidget* dialog, int controlId);
// The text of a line edit, multi-line edit (line ends as "\r\n"), label, button, group box or combo
// box (a combo box that cannot be typed in gives its selected item's text); empty when there is no
// such control.
std::string GetItemText(QWidget* dialog, int controlId);
// Sets that text (a combo box that cannot be typed in selects the item of that text, or none).
void SetItemText(QWidget* dialog, int controlId, const std::string& text);
void ShowItem(QWidget* dialog, int controlId, bool show);
void EnableItem(QWidget* dialog, int controlId, bool enable);
bool IsItemVisible(QWidget* dialog, int controlId);
// Moves the keyboard focus to the control.
void FocusItem(QWidget* dialog, int controlId);

// ----- The class library's exchanges and range checks of the other kinds of fields. A saving
// exchange that refuses a value shows the class library's message, moves the focus to the control
// and returns false, so that the dialog stays open. Loading never fails.

// A text member with its control, as typed (no check).
void ExchangeText(CDataExchange* pDX, int controlId, std::string& value);
// A float: loading shows six significant digits; saving refuses a text that is not a number with
// "Please enter a number.".
bool ExchangeFloat(CDataExchange* pDX, int controlId, float& value);
// A whole number: saving refuses a text that is not one with "Please enter an integer.".
bool ExchangeInt(CDataExchange* pDX, int controlId, int& value);
// Range checks after a saving exchange (nothing happens while loading): "Please enter a number
// between %s and %s." with the bounds in six significant digits, and "Please enter an integer
// between %d and %d.".
bool CheckFloatRange(CDataExchange* pDX, int controlId, float value, float minimum, float maximum);
bool CheckIntRange(CDataExchange* pDX, int controlId, int value, int minimum, int maximum);
// A check box: 1 checked, 0 not.
void ExchangeCheck(CDataExchange* pDX, int controlId, int& value);
// A radio group given by its buttons' identifiers in order: the index of the checked button (-1
// when none is); loading checks the button of the index (none for -1).
void ExchangeRadio(CDataExchange* pDX, std::initializer_list<int> controlIds, int& index);
// The index of a combo box's selected item, -1 for none.
void ExchangeComboIndex(CDataExchange* pDX, int controlId, int& value);

// The program's range check of a control's text (CheckNumberInRange): on refusal the message names
// the range and the focus moves to the control.
bool CheckItemInRange(QWidget* dialog, int controlId, const std::string& minText, const std::string& maxText,
                      bool allowEmpty = false, bool warnOnly = false);

// The window that a dialog opened now belongs to: the modal dialog on top, else the active window
// (null when there is none).
QWidget* DialogParentWindow();
