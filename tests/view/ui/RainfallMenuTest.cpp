// The Project menu's rainfall commands reach their dialogs: the storm editor for individual storms,
// the ensemble dialog for ensembles, the Rational Method's AEP dialog and the storm selections; the
// document is marked modified only when a dialog ends with OK.

#include "view/ui/PlanViewFixture.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "rainfall/StormDialogData.h"
#include "support/TestSupport.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <memory>

namespace {

class RainfallMenuTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        MakeFrame(false);
        m_Frame->GetView()->OnInitialUpdate();
        for (const char* name : {"CRainDlg", "CRainARR2016Dlg", "CSelectMajorMinorRat2016Dlg", "CSelectStormsDialog",
                                 "CSelect2016StormsDlg"})
            m_Scripted.Dialogs().RegisterDialog(name, [this](CDialogData&) { return m_Answer; });
    }

    int m_Answer = IDCANCEL;
};

TEST_F(RainfallMenuTest, EachProceduresRainfallDataCommandOpensItsDialog)
{
    // A new project: the Rational Method under the current IFDs.
    g_Arr87Procedures = 0;
    Run(kIdRainfallData);
    EXPECT_EQ(std::vector<std::string>{"CSelectMajorMinorRat2016Dlg"}, m_Scripted.Dialogs().DialogsRun());
    EXPECT_FALSE(m_Document->IsModified());

    // Individual storms with a runoff model: the storm editor; OK marks the document modified.
    CLossModel model("IL CL", 2);
    CLossModel* previous = g_DefaultHydrologicalModel;
    g_DefaultHydrologicalModel = &model;
    g_EnsembleMode = 0;
    m_Answer = IDOK;
    Run(kIdRainfallData);
    EXPECT_EQ("CRainDlg", m_Scripted.Dialogs().DialogsRun().back());
    EXPECT_TRUE(m_Document->IsModified());
    Run(kIdSelectMinorStorms);
    EXPECT_EQ("CSelectStormsDialog", m_Scripted.Dialogs().DialogsRun().back());

    // Ensembles: the ensemble dialog.
    g_EnsembleMode = 1;
    m_Answer = IDCANCEL;
    Run(kIdRainfallData);
    EXPECT_EQ("CRainARR2016Dlg", m_Scripted.Dialogs().DialogsRun().back());
    EXPECT_FALSE(m_Document->IsModified());
    g_DefaultHydrologicalModel = previous;
}

} // namespace
