// The node inflow dialogs: "Baseflow into Pit" / "Baseflow into node" and "Pit Inflow Hydrograph".

#include "model/ui/PitBaseFlowDlg.h"
#include "model/ui/PitHydrographDlg.h"

#include "app/ui/DialogExchange.h"
#include "platform/Scripted.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <string>

namespace {

// The grab paints the dialog at its current size and needs no visible window, so adjustSize comes
// first to fit the size to the contents.
void SaveScreenshot(QWidget& dialog, const char* name)
{
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

class PitInflowDialogs : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_Services exists before m_Use takes its services
    // and is destroyed after it. The fresh project starts once both are in place.
    PitInflowDialogs() : m_Use(m_Services.Services()) { StartFreshProject(); }
    CScriptedServices m_Services;
    ScopedServices m_Use;
};

TEST_F(PitInflowDialogs, ThePlainNodesBaseFlowDialog)
{
    CPitBaseFlowData data;
    data.m_IsPit = 0;
    data.m_BaseFlow = 0.02f;
    CPitBaseFlowDlg dialog(data);
    // The dialog is never shown or executed, so the test itself makes the calls that open it and
    // press OK.
    dialog.OnInitDialog();
    EXPECT_EQ("Baseflow into node", dialog.windowTitle().toStdString());
    EXPECT_FALSE(IsItemVisible(&dialog, CPitBaseFlowDlg::kIdFlowEntersGroup));
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(0, data.m_Changed);  // OK with the values it opened with
    SaveScreenshot(dialog, "CPitBaseFlowDlg_node");
}

TEST_F(PitInflowDialogs, ThePitsBaseFlowRange)
{
    struct Case {
        const char* flow;
        bool accepted;
    };
    // Both ends belong to the range: 0 and 9999 are accepted, -0.001 and 10000 are refused.
    const Case cases[] = {{"0", true}, {"9999", true}, {"10000", false}, {"-0.001", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        // The fixture's services last through the whole loop. Without this, the message from
        // "10000" would still be counted at "-0.001", giving 2 instead of 1.
        m_Services.Messages().Clear();
        CPitBaseFlowData data;
        data.m_BaseFlow = 0.5f;
        data.m_FlowEnters = 0;
        CPitBaseFlowDlg dialog(data);
        dialog.OnInitDialog();
        EXPECT_EQ("Baseflow into Pit", dialog.windowTitle().toStdString());
        EXPECT_TRUE(IsItemVisible(&dialog, CPitBaseFlowDlg::kIdFlowEntersGroup));
        SetItemText(&dialog, CPitBaseFlowDlg::kIdBaseFlow, c.flow);
        dialog.accept();
        // A refused accept leaves the result at Rejected, the value a QDialog starts with.
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted);
        EXPECT_EQ(c.accepted ? 0 : 1, m_Services.Messages().Count());
        // Each accepted flow differs from the opening 0.5, so acceptance must also report a
        // change.
        EXPECT_EQ(c.accepted ? 1 : 0, data.m_Changed);
    }
}

TEST_F(PitInflowDialogs, WhereTheBaseFlowEntersIsAChange)
{
    CPitBaseFlowData data;
    data.m_BaseFlow = 0.5f;
    data.m_FlowEnters = 0;
    CPitBaseFlowDlg dialog(data);
    dialog.OnInitDialog();
    // Only the entry point moves, from 0 to 1, so the change reported below cannot come from the
    // flow.
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, CPitBaseFlowDlg::kIdAtSurface))->setChecked(true);
    dialog.accept();
    EXPECT_EQ(1, data.m_Changed);
    EXPECT_EQ(1, data.m_FlowEnters);
    EXPECT_FLOAT_EQ(0.5f, data.m_BaseFlow);
    SaveScreenshot(dialog, "CPitBaseFlowDlg");
}

TEST_F(PitInflowDialogs, TheHydrographDialogPastesAndStores)
{
    CStorm hydrograph(30.0f, 5.0f);
    CPitHydrographData data;
    // The data holds a pointer, and OK writes into this storm, so it must outlive the dialog.
    data.m_Hydrograph = &hydrograph;
    data.m_IsPit = 1;
    data.m_FlowEnters = 0;
    CPitHydrographDlg dialog(1014, data);
    dialog.OnInitDialog();
    EXPECT_EQ("Pit Inflow Hydrograph", dialog.windowTitle().toStdString());
    EXPECT_EQ("30", GetItemText(&dialog, CPitHydrographDlg::kIdDuration));
    EXPECT_EQ("0", GetItemText(&dialog, CPitHydrographDlg::kIdPeriodLabel));
    m_Services.Clipboard().Put(std::string("0\t0\r\n5\t0.2\r\n10\t0.1\r\n15\t0\r\n"));
    dialog.OnPaste();
    // The duration follows the last pasted time, 15, and replaces the opening 30.
    EXPECT_EQ("15", GetItemText(&dialog, CPitHydrographDlg::kIdDuration));
    dialog.OnPeriodLineDown();
    EXPECT_EQ("5", GetItemText(&dialog, CPitHydrographDlg::kIdPeriodLabel));
    EXPECT_EQ("0.2", GetItemText(&dialog, CPitHydrographDlg::kIdFlow));
    // No move to another line follows this edit, so OK itself must store the field: the second
    // flow goes from 0.2 to 0.25.
    SetItemText(&dialog, CPitHydrographDlg::kIdFlow, "0.25");
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_Changed);
    EXPECT_EQ((std::vector<float>{0.0f, 0.25f, 0.1f, 0.0f}), hydrograph.m_Pattern);
    SaveScreenshot(dialog, "CPitHydrographDlg");
}

TEST_F(PitInflowDialogs, TheHydrographStepRange)
{
    struct Case {
        const char* step;
        bool accepted;
    };
    const Case cases[] = {{"0.1", true}, {"360", true}, {"0.09", false}, {"361", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        m_Services.Messages().Clear();
        // An accepted step is written into the storm, so each case needs a new one. With a shared
        // storm, "0.09" would find 360 left by the case before it instead of 5.
        CStorm hydrograph(30.0f, 5.0f);
        CPitHydrographData data;
        data.m_Hydrograph = &hydrograph;
        CPitHydrographDlg dialog(1014, data);
        dialog.OnInitDialog();
        EXPECT_FALSE(IsItemVisible(&dialog, CPitHydrographDlg::kIdFlowEntersGroup));
        SetItemText(&dialog, CPitHydrographDlg::kIdStep, c.step);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted);
        EXPECT_FLOAT_EQ(c.accepted ? std::stof(c.step) : 5.0f, hydrograph.m_PatternStep);
        EXPECT_EQ(c.accepted ? 0 : 1, m_Services.Messages().Count());
    }
}

} // namespace
