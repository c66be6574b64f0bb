#pragma once
// The dialogs of the view's zoom and drawing-area commands: "Zoom" (the magnification factor),
// "Crop Drawing Boundaries" and "Extend Drawing Boundaries" (which edges move). The view runs them
// by name through the dialog service ("CZoomDlg", "CCropDrgDlg", "CExtendDrgDlg").

#include "platform/Services.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;

// What the Zoom dialog exchanges: the factor, 0.1 to 10.
class CZoomData : public CDialogData {
public:
    double m_Factor = 1.5;
};

// What the crop and extend dialogs exchange: 0 "Left and Top", 1 "Right and Top", 2 "Left and
// Bottom", 3 "Right and Bottom", -1 until chosen.
class CDrawingAreaData : public CDialogData {
public:
    int m_Choice = -1;
};

class CZoomDlg : public QDialog {
    Q_OBJECT

public:
    explicit CZoomDlg(double factor, QWidget* parent = nullptr);
    double Factor() const { return m_Factor; }
    void accept() override;

private:
    QLineEdit* m_Edit = nullptr;
    double m_Factor;
};

class CCropDrgDlg : public QDialog {
    Q_OBJECT

public:
    // extend: the Extend Drawing Boundaries dialog, else Crop Drawing Boundaries.
    CCropDrgDlg(bool extend, int choice, QWidget* parent = nullptr);
    int Choice() const;

private:
    QButtonGroup* m_Group = nullptr;
};

// Makes the three dialogs available to the view.
void RegisterZoomDialogs();
