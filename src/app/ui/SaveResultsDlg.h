#pragma once
// "Save Results?": whether the results of the last run are saved with the project, and whether to
// ask again.

#include <QDialog>

class QCheckBox;

class CSaveResultsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CSaveResultsDlg(int dontAsk, QWidget* parent = nullptr);
    // 1 after Yes, 2 after No (or closing the window).
    int Answer() const { return m_Answer; }
    int DontAsk() const;

private:
    QCheckBox* m_DontAsk = nullptr;
    int m_Answer = 2;
};

// Makes the dialog available to the document's saves.
void RegisterSaveResultsDialog();
