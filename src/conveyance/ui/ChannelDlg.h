#pragma once
// The prismatic channel dialog (CChannelDlg) and the circular channel dialog (CCircChannelDlg):
// the channel's values as texts, checked on OK, with the missing invert or slope completed when the
// person leaves one of those fields. They exchange CChannelDlgData and CCircChannelDlgData with the
// channels' edit operations.

#include "conveyance/CircularChannel.h"
#include "conveyance/PrismaticChannel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class CChannelDlg : public QDialog {
    Q_OBJECT

public:
    CChannelDlg(CChannelDlgData& data, QWidget* parent = nullptr);
    void accept() override;

    // Leaving control 137, 138 or 144.
    void OnKillFocusUpstreamLevel();
    void OnKillFocusDownstreamLevel();
    void OnKillFocusSlope();
    void OnScaleOffLength();
    void OnHelp();

private:
    void Complete(int field);
    CChannelDlgData& m_Data;
    QLineEdit* Edit(int id) const;
    QCheckBox* m_Roofed = nullptr;
    QLabel* m_RoughnessLabel = nullptr;
    std::string m_Opening[10];   // texts of 180, 181, 182, 179, 143, 136, 137, 138, 140, 141
    int m_OpeningRoofed = 0;
};

class CCircChannelDlg : public QDialog {
    Q_OBJECT

public:
    CCircChannelDlg(CCircChannelDlgData& data, QWidget* parent = nullptr);
    void accept() override;

    void OnKillFocusUpstreamLevel();
    void OnKillFocusDownstreamLevel();
    void OnKillFocusSlope();

private:
    void Complete(int field);
    QLineEdit* Edit(int id) const;
    CCircChannelDlgData& m_Data;
    std::string m_Opening[7];    // texts of 139, 143, 136, 137, 138, 140, 141
};

// Makes both dialogs available to the channels' edit operations.
void RegisterChannelDialogs();
