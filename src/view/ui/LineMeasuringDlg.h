#pragma once
// "Measuring Length": whether an overflow route's length is scaled off the drawing as the straight
// line between its ends or along its polyline. The route's scale-off command runs it by name through
// the dialog service ("CLineMeasuringDlg") with a CLineMeasuringData.

#include <QDialog>

class QButtonGroup;

class CLineMeasuringDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLineMeasuringDlg(QWidget* parent = nullptr);
    // -1 until a button is clicked, then 0 "Straight Line" or 1 "Polyline".
    int Choice() const { return m_Choice; }
    // OK before a choice keeps the dialog open with a message.
    void accept() override;

private:
    int m_Choice = -1;
};

// Makes the dialog available to the overflow routes.
void RegisterLineMeasuringDialog();
