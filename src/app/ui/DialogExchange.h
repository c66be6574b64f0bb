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

// ---------------------------------------------------------------------------------------------
// The class library's exchange and range checks of the other kinds of fields. Each finds its control
// by identifier; a saving exchange that refuses a value shows the class library's message, moves the
// focus to the control and returns false, so that the dialog stays open. Loading never fails.

#include <initializer_list>
#include <string>

class CDialogControl;

// The control of that identifier in the dialog, or null.
QWidget* DialogItem(QWidget* dialog, int controlId);

// Text of a line edit, multi-line edit, label or combo box (the text shown; for a combo box that
// cannot be typed in, saving reads the selected item's text and loading selects the item of that
// text, or none).
void ExchangeText(CDataExchange* pDX, int controlId, std::string& value);
// A float as the class library exchanges it: loading shows six significant digits; saving refuses a
// text that is not a number with "Please enter a number.".
bool ExchangeFloat(CDataExchange* pDX, int controlId, float& value);
// A whole number: saving refuses a text that is not one with "Please enter an integer.".
bool ExchangeInt(CDataExchange* pDX, int controlId, int& value);
// Range checks after a saving exchange (nothing happens while loading): "Please enter a number
// between %s and %s." with the bounds in six significant digits, and "Please enter an integer
// between %d and %d.".
bool CheckFloatRange(CDataExchange* pDX, int controlId, float value, float minimum, float maximum);
bool CheckIntRange(CDataExchange* pDX, int controlId, int value, int minimum, int maximum);
// The number of the checked radio button of the group (the buttons in order), -1 when none is.
void ExchangeRadio(CDataExchange* pDX, std::initializer_list<int> controlIds, int& value);
// A check box: 1 checked, 0 not.
void ExchangeCheck(CDataExchange* pDX, int controlId, int& value);
// The index of a combo box's selected item, -1 for none.
void ExchangeComboIndex(CDataExchange* pDX, int controlId, int& value);

// The entry checks' view of the control (CheckNumberInRange moves the focus to it); null when the
// dialog has no such control. The object lives as long as the control.
CDialogControl* EntryControl(QWidget* dialog, int controlId);
