#pragma once
// "Add to or Replace Existing Background": asked before an import adds a drawing to a background
// that already holds shapes.

#include <QDialog>

class CAddReplaceBkgDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAddReplaceBkgDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    int m_Choice = 0;   // radio buttons 131 (0, replace) and 132 (1, add)

    void accept() override;
};

// Makes the dialog available to the imports that bring a background drawing.
void RegisterAddReplaceBkgDialog();
