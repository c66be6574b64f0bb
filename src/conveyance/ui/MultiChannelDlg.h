#pragma once
// The multiple channel dialog (CMultiChannelDlg): the multiple channel's name and its members, one
// shown at a time, with buttons to add a prismatic, irregular or circular member, edit the shown one
// in its own dialog and delete it. It works on the copies in CMultiChannelDlgData; once anything has
// changed it can only be left with OK.

#include "conveyance/MultiChannel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class CMultiChannelDlg : public QDialog {
    Q_OBJECT

public:
    CMultiChannelDlg(CMultiChannelDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

    // The display: run at opening and after every change or browse step.
    void OnInitDialog();
    void OnAddPrismaticChannel();
    void OnAddIrregularChannel();
    void OnAddCircularChannel();
    void OnEditChannelData();
    void OnDeleteChannel();
    // Line up (-1) or line down (+1) on the scroll bar 1255.
    void OnScroll(int direction);
    void OnHelp();
    int CurrentPosition() const { return m_Position; }

private:
    void AddMember(int kind);
    void MarkChanged();

    CMultiChannelDlgData& m_Data;
    int m_Position = -1;
    std::string m_NameText;   // the name as the display writes it into control 143
    std::string m_OpeningName;
    QLineEdit* m_Name = nullptr;
    QLabel* m_Current = nullptr;
    QScrollBar* m_ScrollBar = nullptr;
    QPushButton* m_Edit = nullptr;
    QPushButton* m_Delete = nullptr;
    QPushButton* m_Cancel = nullptr;
};

// Makes the dialog available to the multiple channel's edit operation.
void RegisterMultiChannelDialog();
