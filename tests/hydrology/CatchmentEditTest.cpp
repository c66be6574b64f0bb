// Edit Data of a sub-catchment with scripted dialogs: which dialog opens, what OK copies back and
// that Cancel changes nothing.

#include "hydrology/Catchment.h"
#include "hydrology/CatchmentDialogData.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stores the catchment into an in-memory archive and returns the bytes, so two states can be
// compared in one step. The comparison covers what Serialize writes and nothing beyond it.
std::vector<std::uint8_t> Bytes(CCatchment& c)
{
    CArchive ar(CArchive::store);
    c.Serialize(ar);
    return ar.GetBytes();
}

// Gives each test one catchment, in a shape list of its own, with a rational and an ILCL loss
// model to choose from. The constructor redirects the global list and the destructor puts it back.
class CatchmentEdit : public ::testing::Test {
protected:
    CatchmentEdit()
    {
        // Must come before the model list is read below, since m_Rational is whatever model stands
        // at the head of the fresh project's list.
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        m_Rational = g_HydrologicalModels.GetHead();
        m_Ilcl = new CContinuingLossModel(2);
        m_Ilcl->m_Name = "ILCL";
        g_HydrologicalModels.AddTail(m_Ilcl);
        m_Catchment = new CCatchment();
        m_Catchment->SetName("Cat1");
        // The three shares add up to 100: 30 paved, 10 supplementary and 60 grassed. The expected
        // values in the tests build on these.
        m_Catchment->m_Area = 2.0f;
        m_Catchment->m_PavedPercent = 30.0f;
        m_Catchment->m_SupplementaryPercent = 10.0f;
        m_Catchment->m_GrassedPercent = 60.0f;
        m_Catchment->m_Model = m_Rational;
        m_List.AddShape(m_Catchment);
    }
    ~CatchmentEdit() override
    {
        // The list is emptied and the global pointer restored while m_List still exists; members
        // are destroyed only after this body, and g_ShapeList would otherwise be left dangling.
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }
    // Stands in for the user: when the named dialog opens, edit checks or changes its data and
    // answer is returned as the button pressed. Both are captured by value because the handler
    // outlives this call. The cast is unchecked, so name must belong to a dialog that passes
    // CCatchmentDlgData.
    void Script(const char* name, int answer, std::function<void(CCatchmentDlgData&)> edit)
    {
        m_Scripted.Dialogs().RegisterDialog(name, [answer, edit](CDialogData& d) {
            auto& data = static_cast<CCatchmentDlgData&>(d);
            edit(data);
            return answer;
        });
    }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CScriptedServices m_Scripted;
    // Declared after m_Scripted because its initializer uses it; it is also destroyed first.
    ScopedServices m_Use{m_Scripted.Services()};
    CLossModel* m_Rational = nullptr;
    CLossModel* m_Ilcl = nullptr;
    CCatchment* m_Catchment = nullptr;
};

TEST_F(CatchmentEdit, TextsOfTheRationalDialog)
{
    m_Catchment->m_PavedLength = 25.0f;
    // -1 marks a value as not set, which the dialog shows as empty text and not as a number.
    m_Catchment->m_GrassedSlope = -1.0f;
    Script("CRatCatchmentDlg", IDCANCEL, [](CCatchmentDlgData& data) {
        EXPECT_EQ("Cat1", data.Text(176));
        EXPECT_EQ("2", data.Text(244));
        EXPECT_EQ("40", data.Text(247));  // paved 30 + supplementary 10
        EXPECT_EQ("60", data.Text(249));
        EXPECT_EQ("25", data.Text(1318));
        EXPECT_EQ("", data.Text(252));    // unset: empty
        EXPECT_EQ("5", data.m_AbbreviatedTimes[0]);
    });
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
}

TEST_F(CatchmentEdit, OkWithoutAChangeChangesNothingAndCancelNeither)
{
    // Taken once and compared after both runs, so neither the plain OK nor the cancelled edit may
    // leave a trace.
    const std::vector<std::uint8_t> before = Bytes(*m_Catchment);
    Script("CRatCatchmentDlg", IDOK, [](CCatchmentDlgData&) {});
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    Script("CRatCatchmentDlg", IDCANCEL, [](CCatchmentDlgData& data) {
        data.m_Texts[176] = "Other";
        data.m_Modified = 1;
    });
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    EXPECT_EQ(before, Bytes(*m_Catchment));
}

// The dialog shows one impervious percentage, and a new total is split in the old proportion of
// paved to supplementary.
TEST_F(CatchmentEdit, ImperviousShareScalesPavedAndSupplementary)
{
    const struct {
        float paved, supplementary;
        const char* impervious;
        float pavedAfter, supplementaryAfter;
    } cases[] = {
        {30.0f, 10.0f, "60", 45.0f, 15.0f},  // 60 x 30/40, 60 x 10/40
        {30.0f, 0.0f, "50", 50.0f, 0.0f},    // no supplementary: all paved
        {30.0f, 10.0f, "0", 0.0f, 0.0f},
        {-1.0f, 20.0f, "40", 0.0f, 40.0f},   // paved unset counts as 0
    };
    for (const auto& c : cases) {
        m_Catchment->m_PavedPercent = c.paved;
        m_Catchment->m_SupplementaryPercent = c.supplementary;
        Script("CRatCatchmentDlg", IDOK, [&c](CCatchmentDlgData& data) {
            data.m_Texts[247] = c.impervious;
            // Marks the data as edited; an OK without any change makes EditData return false.
            data.m_Modified = 1;
        });
        EXPECT_TRUE(m_Catchment->EditData(nullptr));
        EXPECT_FLOAT_EQ(c.pavedAfter, m_Catchment->m_PavedPercent) << c.impervious;
        EXPECT_FLOAT_EQ(c.supplementaryAfter, m_Catchment->m_SupplementaryPercent) << c.impervious;
    }
}

// The first dialog is cancelled but asks to be reopened, so its model choice carries over and
// decides which dialog opens next.
TEST_F(CatchmentEdit, ReopenedDialogOpensWithTheChosenModel)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    auto* extended = new CLossModel("Extended", 0);
    g_HydrologicalModels.AddTail(extended);
    m_Catchment->m_Model = extended;
    m_Catchment->m_OwnModel = 1;
    Script("CRatCatchmentDlg", IDCANCEL, [this](CCatchmentDlgData& data) {
        data.m_Model = m_Ilcl;
        g_ReopenCatchmentDialog = 1;
    });
    Script("CSubCatchDlg", IDOK, [this](CCatchmentDlgData& data) {
        EXPECT_EQ(m_Ilcl, data.m_Model);
        EXPECT_EQ(10104, data.m_Resource);
        EXPECT_EQ("30", data.Text(245));  // no EIA yet: it is taken from the paved 30 %
    });
    // Neither handler sets m_Modified, yet the result is true: the model went from Extended to
    // ILCL.
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    EXPECT_EQ(m_Ilcl, m_Catchment->m_Model);
    // The flag stays set even though the chosen model is also the default one.
    EXPECT_EQ(1, m_Catchment->m_OwnModel);
}

TEST_F(CatchmentEdit, EmulationDialogTakesTheImperviousShare)
{
    auto* rafts = new CEmulationLossModel();
    rafts->m_Type = 8;
    g_HydrologicalModels.AddTail(rafts);
    g_DefaultHydrologicalModel = rafts;
    m_Catchment->m_Model = rafts;
    m_Catchment->m_PavedPercent = -1.0f;
    m_Catchment->m_SupplementaryPercent = -1.0f;
    Script("CCatchmentEmulationDlg", IDOK, [](CCatchmentDlgData& data) {
        EXPECT_EQ("0", data.Text(1366));  // unset: all grassed
        data.m_Texts[1366] = "35";
        data.m_Texts[1367] = "2.5";
        data.m_Texts[1369] = "0.03";
        data.m_Modified = 1;
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    EXPECT_FLOAT_EQ(35.0f, m_Catchment->m_PavedPercent);
    EXPECT_FLOAT_EQ(65.0f, m_Catchment->m_GrassedPercent);  // 100 - 35
    // The unset -1 becomes a real 0 here, so the three shares again add up to 100.
    EXPECT_FLOAT_EQ(0.0f, m_Catchment->m_SupplementaryPercent);
    EXPECT_EQ("2.5", m_Catchment->m_SlopeText);
    EXPECT_FLOAT_EQ(0.03f, m_Catchment->m_ManningN);
}

} // namespace
