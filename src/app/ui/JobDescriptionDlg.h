#pragma once
// "Job Description": the project's description (the title block, at the top) and free comments.

#include <QDialog>

#include <string>

class CJobDescriptionDlg : public QDialog {
    Q_OBJECT

public:
    explicit CJobDescriptionDlg(QWidget* parent = nullptr);
    // Shows the members in the controls (DoModal does it before the dialog shows).
    void OnInitDialog();
    int DoModal();

    std::string m_Comments;     // control 1010
    std::string m_Description;  // control 102

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;
};

// Makes the dialog available to Project / Description.
void RegisterJobDescriptionDialog();
