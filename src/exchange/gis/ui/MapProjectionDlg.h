#pragma once
// "Choose Projection": the coordinate system of a MapInfo export, as a category and one of its members.

#include <QDialog>

class QComboBox;
class QListWidget;

class CMapProjectionDlg : public QDialog {
    Q_OBJECT

public:
    explicit CMapProjectionDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    int m_Category = -1;  // combo box 105
    int m_Member = -1;    // list box 106

    // OK: both a category and a member must be chosen; the dialog stays open otherwise.
    void accept() override;

private:
    void OnSelchangeCategory();

    QComboBox* m_CategoryBox = nullptr;
    QListWidget* m_MemberList = nullptr;
};

// Makes the dialog available to File / Export / Mapinfo Files...
void RegisterMapProjectionDialog();
