// A pit's Edit Data, the pit data base editing run and the runs of the inlet capacity wizards, with
// the windows replaced by scripted answers (the windows themselves are tested in ui/).

#include "support/UndoRecorder.h"
#include "PitFixture.h"

#include "app/UndoHistory.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/NodeDialogData.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "rainfall/Storm.h"
#include "structures/InletWizards.h"
#include "structures/PitDataBaseEditing.h"
#include "structures/PitDialogData.h"

#include <functional>

namespace {


// Runs the pit editing code against a small network of one pit, with a lambda playing the user in
// place of a window. A test registers the lambda under the dialog's name, starts the run through
// EditData or one of the Edit and Run functions, and then checks the pit, the messages shown or
// the serialized bytes. The lambda changes the dialog data it is given and returns IDOK or
// IDCANCEL, which the run treats as the user's closing of the window. With g_PitDataFormat at 0
// EditData opens CPitDlg, and in the tests that leave the format alone it opens CPitSheet. The
// network hangs on the global g_ShapeList, so it must be swapped in before a run and put back
// afterwards.
class PitEditing : public PitFixture {
protected:
    void SetUp() override
    {
        PitFixture::SetUp();
        // The two defaults differ on purpose of the checks: a label or factor of 0.5 shows that
        // the sag default was taken, 0.2 the on-grade one.
        g_DefaultSagBlockingFactor = 0.5f;
        g_DefaultOnGradeBlockingFactor = 0.2f;
        // The code under test finds the network through the global pointer, so the old value is
        // kept for TearDown; m_List dies with the fixture and must not stay installed.
        m_Previous = g_ShapeList;
        g_ShapeList = &m_List;
        m_Pit = new CPit();
        m_Pit->SetName("Pit3");
        m_List.AddShape(m_Pit);
    }
    void TearDown() override
    {
        // The list is emptied while it is still the installed one, and the old pointer is back
        // before the base class tears down. The pit goes with the list, so no test deletes m_Pit.
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_Previous;
        PitFixture::TearDown();
    }
    // Registering a name again within a test replaces the earlier lambda. A lambda that captures
    // locals by reference may only run while those locals live.
    void Script(const std::string& name, std::function<int(CDialogData&)> run)
    {
        services.Dialogs().RegisterDialog(name, std::move(run));
    }
    // Two snapshots compared byte for byte reveal a change in any serialized field without the
    // test having to name it; a field that is not serialized goes unnoticed.
    std::vector<std::uint8_t> NetworkBytes()
    {
        CArchive ar(CArchive::store);
        m_List.Serialize(ar);
        return ar.GetBytes();
    }
    static std::vector<std::uint8_t> DataBaseBytes()
    {
        CArchive ar(CArchive::store);
        g_PipeTypeList.SerializeDataBase(ar);
        return ar.GetBytes();
    }

    shapelist m_List;
    shapelist* m_Previous = nullptr;
    // Not an owner: the pit belongs to m_List from SetUp on.
    CPit* m_Pit = nullptr;
};

// ----- Old pit data format

TEST_F(PitEditing, TheOldDialogIsFilledFromThePit)
{
    g_PitDataFormat = 0;
    m_Pit->m_PitKind = CPit::kSag;
    // Zero is a given value and must show as "0"; only the -9999 of an untouched coefficient
    // becomes an empty text.
    m_Pit->m_Coefficients[0] = 0.0f;
    m_Pit->m_Coefficients[1] = 0.125f;
    m_Pit->m_FullDepth = 0.3f;
    m_Pit->m_SurfaceLevelText = "21.4";
    CPitDlgData seen;
    Script("CPitDlg", [&seen](CDialogData& data) {
        // The dialog data is copied out because the checks come after the run. The downcast relies
        // on the name: "CPitDlg" is run with a CPitDlgData.
        seen = static_cast<CPitDlgData&>(data);
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Pit->EditData(nullptr));
    EXPECT_EQ("Pit3", seen.m_Name);
    EXPECT_EQ("0", seen.m_Coefficients[0]);
    EXPECT_EQ("0.125", seen.m_Coefficients[1]);
    EXPECT_EQ("", seen.m_Coefficients[2]);  // -9999: not given
    EXPECT_EQ("0.3", seen.m_FullDepth);
    // The pit was made a sag pit above, so the label quotes the sag default and not the 0.2 for
    // on-grade pits.
    EXPECT_EQ("Use default value of 0.5", seen.m_DefaultLabel);
}

TEST_F(PitEditing, TheOldDialogsValuesReachThePit)
{
    g_PitDataFormat = 0;
    m_Pit->m_ChartText = "chart 33";
    m_Pit->m_Ku = 1.5f;
    Script("CPitDlg", [](CDialogData& data) {
        auto& pit = static_cast<CPitDlgData&>(data);
        // The kind set here also decides which default blocking factor is used: choice 0 below
        // means the default, and for an on-grade pit that is 0.2.
        pit.m_Kind = CPit::kOnGrade;
        pit.m_Name = "Pit3a";
        pit.m_SurfaceLevel = "20.5";
        pit.m_Coefficients[0] = "0.01";
        pit.m_Coefficients[1] = "0.5";
        // An emptied coefficient must come back as -9999, the reverse of the filling tested above,
        // and not as 0.
        pit.m_Coefficients[2] = "";
        pit.m_Coefficients[3] = "1";
        pit.m_Ku = 1.53f;  // changed by more than 0.02: the chart reading no longer stands
        pit.m_BlockingChoice = 0;
        pit.m_OldPitType = 2;
        pit.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ("Pit3a", m_Pit->m_Name);
    EXPECT_EQ("20.5", m_Pit->m_SurfaceLevelText);
    // The level is held twice, as the typed text and as a number, and the run has to update both.
    EXPECT_FLOAT_EQ(20.5f, m_Pit->m_SurfaceLevel);
    EXPECT_FLOAT_EQ(0.01f, m_Pit->m_Coefficients[0]);
    EXPECT_FLOAT_EQ(-9999.0f, m_Pit->m_Coefficients[2]);
    EXPECT_FLOAT_EQ(0.2f, m_Pit->m_BlockingFactor);  // the on-grade default
    EXPECT_EQ(1, m_Pit->m_UsesDefaultBlocking);
    EXPECT_TRUE(m_Pit->m_ChartText.empty());
    EXPECT_EQ(2, m_Pit->m_OldPitTypeIndex);
}

TEST_F(PitEditing, AKuChangeOfAtMostTwoHundredthsKeepsTheChartText)
{
    g_PitDataFormat = 0;
    m_Pit->m_ChartText = "chart 33";
    Script("CPitDlg", [](CDialogData& data) {
        auto& pit = static_cast<CPitDlgData&>(data);
        pit.m_SurfaceLevel = "20";
        // The pit's own Ku is not set in this test, so it relies on the starting value lying
        // within 0.02 of 1.51. With 1.5, as in the test above, the change is 0.01 and the chart
        // text stays.
        pit.m_Ku = 1.51f;
        pit.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ("chart 33", m_Pit->m_ChartText);
}

TEST_F(PitEditing, ABlankSurfaceLevelMakesThePitIncomplete)
{
    g_PitDataFormat = 0;
    m_Pit->m_SurfaceLevelText = "20";
    // Set to 1 first, so that the 0 at the end can only come from the run.
    m_Pit->m_DataComplete = 1;
    Script("CPitDlg", [](CDialogData& data) {
        auto& pit = static_cast<CPitDlgData&>(data);
        pit.m_SurfaceLevel.clear();
        // A blank level does not reject the rest of the dialog: the new name is still taken over.
        pit.m_Name = "Pit9";
        pit.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ("Pit9", m_Pit->m_Name);
    EXPECT_TRUE(m_Pit->m_SurfaceLevelText.empty());
    EXPECT_EQ(0, m_Pit->m_DataComplete);
}

TEST_F(PitEditing, BaseFlowChangedFromTheOldDialogStaysAfterItsCancel)
{
    g_PitDataFormat = 0;
    Script("CPitBaseFlowDlg", [](CDialogData& data) {
        auto& flow = static_cast<CPitBaseFlowData&>(data);
        EXPECT_EQ(1, flow.m_IsPit);
        flow.m_BaseFlow = 0.04f;
        flow.m_FlowEnters = 1;
        flow.m_Changed = 1;
        return IDOK;
    });
    Script("CPitDlg", [](CDialogData& data) {
        // The base flow window is opened from inside the pit dialog, as its button would do, and
        // its result goes straight into the pit. That is why EditData reports a change although
        // the outer dialog is cancelled next.
        EXPECT_TRUE(EditPitBaseFlow(static_cast<CPitDlgData&>(data)));
        return IDCANCEL;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_FLOAT_EQ(0.04f, m_Pit->m_BaseFlow);
    EXPECT_EQ(1, m_Pit->m_BaseFlowOn);
}

// ----- The sheet of the current format

TEST_F(PitEditing, CancelOfTheSheetLeavesThePitByteIdentical)
{
    m_Pit->m_SurfaceLevelText = "12";
    const auto before = NetworkBytes();
    Script("CPitSheet", [](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        sheet.m_Name = "Other";
        // The modified flag is raised as well, to show that IDCANCEL outranks it.
        sheet.m_MainModified = 1;
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Pit->EditData(nullptr));
    EXPECT_EQ(before, NetworkBytes());
}

TEST_F(PitEditing, TheSheetsValuesReachThePit)
{
    const int family = AddFamily("Grates", {{{0.0f, 0.1f}, {0.0f, 0.05f}, {0.0f, 0.1f}, {0.0f, 0.2f}, "900"}});
    // The pit's first coefficient starts at -9999, so finding 0.7 there afterwards proves that it
    // was read from the chosen size.
    g_PitFamilyList[0]->GetSize(0)->m_CAP1 = 0.7f;
    Script("CPitSheet", [family](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        EXPECT_EQ("Use default value of 0.2", sheet.m_DefaultLabel);  // on-grade by default
        sheet.m_Kind = CPit::kOnGrade;
        sheet.m_SurfaceLevel = "14.2";
        sheet.m_FamilyIndex = family;
        sheet.m_SizeIndex = 0;
        // Choice 1 takes the typed factor, where choice 0 takes the default; m_UsesDefaultBlocking
        // must therefore end at 0.
        sheet.m_BlockingChoice = 1;
        sheet.m_BlockingFactor = "0.35";
        sheet.m_PartFullMethod = CPit::kMultiplyKu;
        sheet.m_FactorText = "0.8";
        sheet.m_OwnFall = 1;
        sheet.m_OwnFallText = "40";
        sheet.m_Alignment = 1;
        sheet.m_MainModified = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ(family, m_Pit->m_FamilyIndex);
    EXPECT_EQ(0, m_Pit->m_SizeIndex);
    EXPECT_FLOAT_EQ(0.7f, m_Pit->m_Coefficients[0]);  // reloaded from the size
    EXPECT_FLOAT_EQ(0.35f, m_Pit->m_BlockingFactor);
    EXPECT_EQ(0, m_Pit->m_UsesDefaultBlocking);
    EXPECT_EQ("0.8", m_Pit->m_FactorText);
    EXPECT_EQ(1, m_Pit->m_OwnFall);
    EXPECT_EQ("40", m_Pit->m_OwnFallText);
    EXPECT_EQ(1, m_Pit->m_InflowAlignment);
}

TEST_F(PitEditing, AnOnGradePitKeepsItsFourthCoefficient)
{
    m_Pit->m_Coefficients[3] = 0.9f;
    Script("CPitSheet", [](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        // The script leaves the coefficients alone, so the 0.9 at index 3 must survive the writing
        // back of the sheet.
        sheet.m_SurfaceLevel = "14.2";
        sheet.m_MainModified = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_FLOAT_EQ(0.9f, m_Pit->m_Coefficients[3]);
}

TEST_F(PitEditing, APondTableThatStartsAboveTheSurfaceReopensThePondPage)
{
    m_Pit->m_PitKind = CPit::kSag;
    int runs = 0;
    Script("CPitSheet", [&runs](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        ++runs;
        // The second run has to cancel, since the script would otherwise type the same faulty
        // table again.
        if (runs == 2) {
            EXPECT_EQ(CPitSheetData::kPondPage, sheet.m_StartPage);
            return IDCANCEL;
        }
        sheet.m_Kind = CPit::kSag;
        sheet.m_SurfaceLevel = "10";
        sheet.m_SpillDepth = "0.3";
        sheet.m_MinorSafeDepth = "0.1";
        sheet.m_MajorSafeDepth = "0.2";
        sheet.m_PondChoice = 1;
        // The table starts 2 mm above the surface level of 10, which is already too much.
        sheet.m_PondElevations[0] = "10.002";
        sheet.m_PondAreas[0] = "4";
        sheet.m_PondElevations[1] = "10.5";
        sheet.m_PondAreas[1] = "20";
        sheet.m_PondModified = 1;
        return IDOK;
    });
    // True although the last run was cancelled: the values accepted by the first OK count as an
    // edit.
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ(2, runs);
    EXPECT_EQ("ERROR: The table of Elev vs Area in the Pond Data must commence at Elev 10 (not 10.002).  Please fix "
              "this error.",
              services.Messages().Last().text);
}

TEST_F(PitEditing, PondFaultsAfterTheSheet)
{
    struct Case {
        const char* spill;
        std::vector<std::pair<const char*, const char*>> rows;
        std::string message;
    };
    // The last two cases bracket the tolerance at the top of the table: 10.2 is 0.1 short of 10.3
    // and is refused, while 10.2995 is 0.0005 short and passes. An empty message stands for a
    // table without a fault.
    const Case cases[] = {
        {"", {}, kPitPondDataMissing},
        {"0.3", {{"10", "4"}}, kPitPondTableTooShort},
        // The table must reach surface + full depth = 10.3.
        {"0.3", {{"10", "4"}, {"10.2", "8"}}, "Please extend the table of Elev vs Area up to at least Elev 10.3."},
        {"0.3", {{"10", "4"}, {"10.2995", "8"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The recorder is emptied for each case, so that Count and Last speak of this case alone.
        services.Messages().Clear();
        m_Pit->m_PitKind = CPit::kSag;
        int runs = 0;
        // Registered anew in each pass because the lambda holds references to this pass's runs and
        // c. Its second run cancels and so ends the reopening.
        Script("CPitSheet", [&runs, &c](CDialogData& data) {
            if (++runs > 1) return IDCANCEL;
            auto& sheet = static_cast<CPitSheetData&>(data);
            sheet.m_Kind = CPit::kSag;
            sheet.m_SurfaceLevel = "10";
            sheet.m_SpillDepth = c.spill;
            // Choice 0 needs a spill depth without rows. The first case has no rows either, but
            // its spill text is empty, so *c.spill is the terminating zero and the choice is 1, as
            // it is for the cases with rows.
            sheet.m_PondChoice = c.rows.empty() && *c.spill ? 0 : 1;
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                sheet.m_PondElevations[i] = c.rows[i].first;
                sheet.m_PondAreas[i] = c.rows[i].second;
            }
            sheet.m_PondModified = 1;
            return IDOK;
        });
        // The return value is not looked at; the message and the number of runs tell whether the
        // table was accepted.
        m_Pit->EditData(nullptr);
        if (c.message.empty()) {
            EXPECT_EQ(0, services.Messages().Count());
            EXPECT_EQ(1, runs);
        } else {
            EXPECT_EQ(c.message, services.Messages().Last().text);
            EXPECT_EQ(2, runs);
        }
    }
}

// The tolerance used below, 0.0005 m³, is half a litre.
TEST_F(PitEditing, ATablePondGivesTheFullVolumeToTheLitre)
{
    m_Pit->m_PitKind = CPit::kSag;
    Script("CPitSheet", [](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        sheet.m_Kind = CPit::kSag;
        sheet.m_SurfaceLevel = "10";
        sheet.m_SpillDepth = "0.5";
        sheet.m_PondChoice = 1;
        sheet.m_PondElevations[0] = "10";
        sheet.m_PondAreas[0] = "10";
        sheet.m_PondElevations[1] = "10.5";
        sheet.m_PondAreas[1] = "10";
        sheet.m_PondModified = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    // A straight-sided pond of 10 m² over 0.5 m holds 5 m³.
    EXPECT_NEAR(5.0f, m_Pit->FullPondVolume(), 0.0005f);
    // Just the two typed rows reach the pit.
    EXPECT_EQ(2u, m_Pit->m_PondElevations.size());
}

TEST_F(PitEditing, TheHydrographIsEditedOnACopy)
{
    Script("CPitHydrographDlg", [](CDialogData& data) {
        auto& hydrograph = static_cast<CPitHydrographData&>(data);
        // Writes through the pointer the run supplied. It leads to a copy, so the pit still has
        // its 30 afterwards unless the change is reported.
        hydrograph.m_Hydrograph->m_Duration = 60.0f;
        hydrograph.m_FlowEnters = 1;
        hydrograph.m_Changed = 0;  // reported as no change: nothing reaches the pit
        return IDOK;
    });
    // The function is called directly, without a sheet around it; the pit pointer is the one field
    // set for it.
    CPitSheetData edit;
    edit.m_Pit = m_Pit;
    EXPECT_FALSE(EditPitInflowHydrograph(edit));
    EXPECT_FLOAT_EQ(30.0f, m_Pit->m_InflowHydrograph.m_Duration);
    Script("CPitHydrographDlg", [](CDialogData& data) {
        auto& hydrograph = static_cast<CPitHydrographData&>(data);
        hydrograph.m_Hydrograph->m_Duration = 60.0f;
        hydrograph.m_FlowEnters = 1;
        hydrograph.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(EditPitInflowHydrograph(edit));
    EXPECT_FLOAT_EQ(60.0f, m_Pit->m_InflowHydrograph.m_Duration);
    EXPECT_EQ(1, m_Pit->m_UserInflowOn);
}

TEST_F(PitEditing, OneUndoStepHoldsThePitAsItWasBeforeTheBaseFlowAndTheSheet)
{
    UndoRecorder undo;
    // The history must know the list, because Undo puts the old state back into it.
    undo.m_History.m_ShapeList = &m_List;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    m_Pit->m_SurfaceLevelText = "12";
    m_Pit->m_BaseFlow = 0.01f;
    Script("CPitBaseFlowDlg", [](CDialogData& data) {
        auto& flow = static_cast<CPitBaseFlowData&>(data);
        flow.m_BaseFlow = 0.07f;
        flow.m_Changed = 1;
        return IDOK;
    });
    Script("CPitSheet", [](CDialogData& data) {
        auto& sheet = static_cast<CPitSheetData&>(data);
        // The base flow reaches the pit before the sheet is closed. The undo state therefore has
        // to be recorded ahead of this call; recorded only when the sheet is applied, it would
        // already hold 0.07.
        EXPECT_TRUE(EditPitBaseFlow(sheet));  // written into the pit at once
        sheet.m_Name = "Pit3b";
        sheet.m_MainModified = 1;
        return IDOK;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    // Two changes, the base flow and the sheet, must share a single step.
    EXPECT_EQ(undo.Kinds().size(), 1u);
    EXPECT_EQ("Pit3b", m_Pit->m_Name);
    undo.m_History.Undo();
    // Looked up by the old name and not through m_Pit, because Undo may have put another object in
    // its place.
    const auto* restored = dynamic_cast<CPit*>(m_List.FindByName("Pit3"));
    ASSERT_NE(nullptr, restored);
    EXPECT_FLOAT_EQ(0.01f, restored->m_BaseFlow);
    // The recorder is a local of this test, so the global access pointer must not keep pointing to
    // it.
    InstallPlanViewAccess(previous);
}

// ----- The pit data base editing run

TEST_F(PitEditing, CancelOfTheDataBaseEditorRestoresEveryFamily)
{
    AddFamily("Grates", {{{0.0f, 0.1f}, {0.0f, 0.05f}, {0.0f, 0.1f}, {0.0f, 0.2f}, "900"}});
    AddFamily("Kerbs", {{{0.0f, 0.2f}, {0.0f, 0.15f}, {0.0f, 0.1f}, {0.0f, 0.3f}, "2.4 m"}});
    const auto before = DataBaseBytes();
    Script("CPitDialog", [](CDialogData& data) {
        // Add, rename, remove and change sizes as the editor would.
        g_PitFamilyList[0]->m_Name = "Renamed";
        g_PitFamilyList[0]->GetSize(0)->m_SagCapacity[1] = 0.3f;
        // One family is removed and an empty one added, so the count stays at two and a check of
        // the count alone would miss the difference; the byte comparison does not.
        g_PitFamilyList.erase(g_PitFamilyList.begin() + 1);
        g_PitFamilyList.push_back(std::make_unique<CPitFamily>());
        static_cast<CPitDialogData&>(data).m_Changed = 1;
        return IDCANCEL;
    });
    EXPECT_FALSE(EditPitDataBase());
    EXPECT_EQ(before, DataBaseBytes());
    // Cancel also skips the question about saving, even with m_Changed at 1.
    EXPECT_EQ(0, services.Messages().Count());
}

TEST_F(PitEditing, OkWithoutChangesAsksNothing)
{
    AddFamily("Grates", {{{0.0f, 0.1f}, {0.0f, 0.05f}, {0.0f, 0.1f}, {0.0f, 0.2f}, "900"}});
    m_Pit->m_FamilyIndex = 0;
    m_Pit->m_SizeIndex = 0;
    // The size now differs from the pit, whose coefficient is still -9999. A reload would bring
    // 0.4 into the pit, as the next test shows.
    g_PitFamilyList[0]->GetSize(0)->m_CAP1 = 0.4f;
    Script("CPitDialog", [](CDialogData&) { return IDOK; });
    EXPECT_FALSE(EditPitDataBase());
    EXPECT_EQ(0, services.Messages().Count());
    EXPECT_FLOAT_EQ(-9999.0f, m_Pit->m_Coefficients[0]);  // the pits were not reloaded
}

TEST_F(PitEditing, OkWithChangesOffersTheSaveAndReloadsThePits)
{
    AddFamily("Grates", {{{0.0f, 0.1f}, {0.0f, 0.05f}, {0.0f, 0.1f}, {0.0f, 0.2f}, "900"}});
    m_Pit->m_FamilyIndex = 0;
    m_Pit->m_SizeIndex = 0;
    Script("CPitDialog", [](CDialogData& data) {
        g_PitFamilyList[0]->GetSize(0)->m_CAP1 = 0.4f;
        auto& editor = static_cast<CPitDialogData&>(data);
        // True because of the fixture's pit in the installed list.
        EXPECT_EQ(1, editor.m_NetworkHasPits);
        editor.m_Changed = 1;
        return IDOK;
    });
    // The answer has to be queued before the run, since the question is put during it. Declining
    // the save concerns the file alone: the run still returns true and the pits are reloaded.
    services.Messages().QueueAnswer(IDNO);
    EXPECT_TRUE(EditPitDataBase());
    EXPECT_EQ("Do you want to save the pit data base changes in Pluvix.db1?  Pluvix.db1 is used each time you start a "
              "new file.",
              services.Messages().Last().text);
    EXPECT_FLOAT_EQ(0.4f, m_Pit->m_Coefficients[0]);
}

TEST_F(PitEditing, TheSizeSheetOpensAgainUntilBothTablesAreBegun)
{
    int runs = 0;
    Script("CPitSizeSheet", [&runs](CDialogData& data) {
        auto& sheet = static_cast<CPitSizeSheetData&>(data);
        ++runs;
        // The first run types nothing and draws the on-grade message. The second begins that table
        // and draws the sag message, and the third begins the sag table and is accepted. The entry
        // of run 2 must still be there in run 3, so the runs share the same data object.
        if (runs == 2) sheet.m_OnGradeFlow[0] = "0";
        if (runs == 3) sheet.m_SagDepth[0] = "0";
        return IDOK;
    });
    CPitSizeSheetData data;
    EXPECT_TRUE(RunPitSizeSheet(data));
    EXPECT_EQ(3, runs);
    EXPECT_EQ((std::vector<std::string>{kPitSizeNeedsOnGradeData, kPitSizeNeedsSagData}), services.Messages().Texts());
}

TEST_F(PitEditing, ASizeSheetRoundTrip)
{
    CPitSize size;
    size.m_Name = "900 x 600";
    size.m_Comment = "kerb inlet";
    size.m_OnGradeFlow = {0.0f, 0.125f};
    size.m_OnGradeCaptured = {0.0f, 0.1f};
    size.m_SagDepth = {0.0f, 0.1f, 0.2f};
    size.m_SagCapacity = {0.0f, 0.05f, 0.09f};
    CPitSizeSheetData data;
    FillPitSizeSheet(size, data);
    EXPECT_EQ("0.125", data.m_OnGradeFlow[1]);
    EXPECT_EQ(2, data.m_OnGradeRows);
    EXPECT_EQ(3, data.m_SagRows);
    // The column has its full 99 rows however few are filled; m_SagRows tells how many are.
    EXPECT_EQ(99u, data.m_SagDepth.size());
    data.m_SagDepth[2].clear();  // the filled rows end at the first empty one
    CPitSize back;
    // m_SagRows still says 3 here, yet two depths come back, so the end of the table is found from
    // the texts and not from that count.
    ApplyPitSizeSheet(data, back);
    EXPECT_EQ(size.m_OnGradeFlow, back.m_OnGradeFlow);
    EXPECT_EQ((std::vector<float>{0.0f, 0.1f}), back.m_SagDepth);
    EXPECT_EQ("kerb inlet", back.m_Comment);
}

// ----- The wizard runs

TEST_F(PitEditing, TheHec22WizardSwitchesToTheSwaleAndBack)
{
    std::vector<std::string> order;
    Script("CInletInStreetDlg", [&order](CDialogData& data) {
        auto& street = static_cast<CInletInStreetData&>(data);
        order.push_back("street");
        // The name is pushed before the test, so a size of 1 means the first visit to the street
        // dialog.
        if (order.size() == 1) {
            street.m_Texts[3] = "7";  // typed, then the swale chosen: not kept
            street.m_SwitchToSwale = 1;
            return IDOK;
        }
        // The street dialog starts afresh on its return, except for the inlet type, which is the
        // one picked in the swale dialog.
        EXPECT_EQ("", street.m_Texts[3]);
        EXPECT_EQ(kKerbInStreet, street.m_InletType);
        return IDCANCEL;
    });
    Script("CInletInSwaleDlg", [&order](CDialogData& data) {
        auto& swale = static_cast<CInletInSwaleData&>(data);
        order.push_back("swale");
        swale.m_InletType = kKerbInStreet;
        // With a switch flag set, IDOK does not finish the wizard but leads to the other dialog.
        swale.m_SwitchToStreet = 1;
        return IDOK;
    });
    // A marker row, to show that a cancelled wizard neither clears nor fills the caller's table.
    std::vector<InletTableRow> rows = {{"x", "y"}};
    EXPECT_FALSE(RunHec22Wizard(rows));
    EXPECT_EQ((std::vector<std::string>{"street", "swale", "street"}), order);
    EXPECT_EQ(1u, rows.size());  // Cancel: the table as it was
}

TEST_F(PitEditing, TheHec22WizardGivesTheGeneratorsTable)
{
    Script("CInletInStreetDlg", [](CDialogData& data) {
        auto& street = static_cast<CInletInStreetData&>(data);
        // Index 3 is the grade, 12 the grate width and 13 the grate length; the other texts keep
        // their defaults. InletCapacityTest expects the same three flows from the generator
        // itself.
        street.m_Texts[3] = "1";
        street.m_Texts[12] = "0.45";
        street.m_Texts[13] = "0.6";
        return IDOK;
    });
    std::vector<InletTableRow> rows;
    ASSERT_TRUE(RunHec22Wizard(rows));
    // Grate in street, Reticuline, defaults, grade 1 %, grate 0.6 x 0.45: 38 rows, 0.048 at 0.1,
    // 0.136 at 0.5 and 0.226 at 2 (the worked example).
    ASSERT_EQ(38u, rows.size());
    EXPECT_EQ("0", rows[0].x);
    EXPECT_EQ("0.000", rows[0].y);
    for (const InletTableRow& row : rows) {
        if (row.x == "0.1") { EXPECT_EQ("0.048", row.y); }
        if (row.x == "0.5") { EXPECT_EQ("0.136", row.y); }
        if (row.x == "2") { EXPECT_EQ("0.226", row.y); }
    }
}

TEST_F(PitEditing, TheSagTableWizardNeedsPerimeterAndArea)
{
    Script("CSagWizard1", [](CDialogData& data) {
        auto& wizard = static_cast<CSagWizard1Data&>(data);
        // The area stays blank, and OK is then not enough for a table.
        wizard.m_Perimeter = "2.4";
        return IDOK;
    });
    std::vector<InletTableRow> rows;
    EXPECT_FALSE(RunSagTableWizard(rows));
    Script("CSagWizard1", [](CDialogData& data) {
        auto& wizard = static_cast<CSagWizard1Data&>(data);
        wizard.m_Perimeter = "2.4";
        wizard.m_Area = "0.3";
        return IDOK;
    });
    ASSERT_TRUE(RunSagTableWizard(rows));
    // An empty maximum depth is 0.5 m: rows at 0, 0.01 ... 0.51 (52 rows); 0.100 gives 0.126 (weir),
    // 0.300 gives 0.484 (transition), 0.500 gives 0.629 (orifice), the worked example.
    ASSERT_EQ(52u, rows.size());
    // The step is 0.01 m from row 0 on, so the row index is the depth in centimetres.
    EXPECT_EQ("0.100", rows[10].x);
    // By the weir formula 1.66 x 2.4 x 0.1^1.5 = 0.126.
    EXPECT_EQ("0.126", rows[10].y);
    EXPECT_EQ("0.484", rows[30].y);
    // By the orifice formula 0.67 x 0.3 x sqrt(19.6 x 0.5) = 0.201 x 3.130 = 0.629.
    EXPECT_EQ("0.629", rows[50].y);
}

} // namespace
