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
