// File / Export / DXF Long Section... without its windows: the saved routes checked first, the
// route picked with the mouse, the measured preview of the chosen route, the values written back
// when the preview closes, and the export of a named route into a file.

#include "LongSectionNetwork.h"

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/cad/LongSectionExport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Runs the long-section export of a document with scripted dialogs: a handler registered under a
// dialog's name fills in the data and returns the button pressed. The tests then check what the
// command handed to the preview, the saved routes in g_LongSections, the document's current route
// and the messages shown. SetUp resets the once-per-run text size explanation so that test order
// does not matter, and TearDown returns g_MouseMode to 1, since the route pick leaves it at 3.
class LongSectionExportTest : public LongSectionDocumentTest {
protected:
    void SetUp() override
    {
        LongSectionDocumentTest::SetUp();
        ResetTextSizeExplanation();
    }
    void TearDown() override
    {
        g_MouseMode = 1;
        LongSectionDocumentTest::TearDown();
    }
    // index is the position in the list of saved routes, -1 for none selected. The handler copies
    // both arguments because it runs after this function has returned.
    void ChooseInStep1(int answer, int index)
    {
        services.Dialogs().RegisterDialog("CLongSectionDlg1", [answer, index](CDialogData& data) {
            static_cast<CLongSectionDlg1Data&>(data).m_ChosenIndex = index;
            return answer;
        });
    }
};

TEST_F(LongSectionExportTest, NextMeasuresTheRouteAndWritesTheCustomisedValuesBack)
{
    // Saved first so that the wanted route stands at index 1, which shows that the selection is
    // followed and not simply the head of the list.
    Save(b, out);
    LongSectionDefinition* chosen = Save(a, out);
    Save(a, a)->m_BottomNodeName = "Gone";  // dropped silently before the first dialog
    ChooseInStep1(kLongSectionNext, 1);
    CDxfPreviewData seen;
    services.Dialogs().RegisterDialog("CDxfPreview", [&seen](CDialogData& data) {
        auto& preview = static_cast<CDxfPreviewData&>(data);
        // Copied before the handler changes anything, so the checks below see the values the
        // command measured.
        seen = preview;
        preview.m_StartingChainage = 250.0f;  // as the customise step would
        preview.m_Datum = 7.0f;
        preview.m_Changed = 1;
        // The preview closes with IDCANCEL, yet the new chainage and datum must reach the
        // definition: m_Changed decides, not the button.
        return IDCANCEL;
    });
    document->ExportDxfLongSection();
    EXPECT_EQ(g_LongSections.GetCount(), 2);
    EXPECT_TRUE(services.Messages().Texts().empty());
    // DXF ratio: 90 x 0.6827586 / (12 - 8.5) = 17.56 -> 10. Longest saved route 90. Datum:
    // 8.5 - 90 / 10 / 10 = 7.6, nearest metre 8.
    EXPECT_FLOAT_EQ(seen.m_ScaleRatio, 10.0f);
    EXPECT_FLOAT_EQ(seen.m_Datum, 8.0f);
    EXPECT_FLOAT_EQ(seen.m_HighLevel, 12.0f);
    // The longest of the saved routes: B to Out is 40 long, A to Out 50 + 40 = 90.
    EXPECT_FLOAT_EQ(seen.m_Longest, 90.0f);
    EXPECT_FLOAT_EQ(seen.m_RouteLength, 90.0f);
    EXPECT_EQ(seen.m_Results, 1);
    EXPECT_EQ(document->CurrentLongSection(), chosen);
    EXPECT_FLOAT_EQ(chosen->m_StartingChainage, 250.0f);
    EXPECT_FLOAT_EQ(chosen->m_DatumElevation, 7.0f);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(LongSectionExportTest, AddByMouseStartsTheRoutePickAndHintsOnce)
{
    ChooseInStep1(kLongSectionAdd, -1);
    document->ExportDxfLongSection();
    // The command runs twice to show that the hint appears once only, while the mouse mode and the
    // status text still apply.
    document->ExportDxfLongSection();
    EXPECT_EQ(g_MouseMode, 3);
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Please watch the status bar (bottom left of screen) for directions."});
    EXPECT_EQ(services.Progress().StatusTexts().back(),
              "Please left click on the TOP node of the DXF long section route.");
}

TEST_F(LongSectionExportTest, CancelOrNoRoutesEndTheCommand)
{
    ChooseInStep1(IDCANCEL, 0);
    document->ExportDxfLongSection();
    ChooseInStep1(kLongSectionNext, -1);  // Next without a route selected
    document->ExportDxfLongSection();
    // Two runs and just two dialogs: neither of them went on to the preview.
    EXPECT_EQ(services.Dialogs().DialogsRun(), (std::vector<std::string>{"CLongSectionDlg1", "CLongSectionDlg1"}));
    EXPECT_FALSE(document->IsModified());
}

TEST_F(LongSectionExportTest, KeyboardRouteAndRemovalKeepTheListAndCurrentRoute)
{
    services.Dialogs().RegisterDialog("CAddLongSection", [](CDialogData& data) {
        auto& ask = static_cast<CAddLongSectionData&>(data);
        EXPECT_EQ(ask.m_AnyConduit, 1);
        // The title keeps the name as typed, "a to Out", while the definition stores the node's
        // own name, "A".
        ask.m_FromName = "a";  // found whatever the letter case
        ask.m_ToName = "Out";
        return IDOK;
    });
    CLongSectionDlg1Data step1(document.get());
    Save(b, out);
    ASSERT_TRUE(step1.AddRouteByKeyboard());
    EXPECT_EQ(step1.Titles(), (std::vector<std::string>{"B to Out", "a to Out"}));
    EXPECT_EQ(g_LongSections.GetTail()->m_TopNodeName, "A");
    EXPECT_EQ(document->CurrentLongSection(), g_LongSections.GetTail());
    EXPECT_TRUE(document->IsModified());
    // Removing the current route forgets it; the title before it is selected next.
    EXPECT_EQ(step1.RemoveRoute(1), 0);
    EXPECT_EQ(document->CurrentLongSection(), nullptr);
    EXPECT_EQ(step1.RemoveRoute(0), -1);
    EXPECT_TRUE(g_LongSections.IsEmpty());
}

TEST_F(LongSectionExportTest, TextSizeExplanationOncePerRun)
{
    // Stands for the values when the dialog opened. AcceptChanges compares with them, sets
    // m_Changed on a difference and explains the text size the first time it changes; the second
    // change to 2.0 adds no message.
    CLongSectionDlg2aData opened;
    CLongSectionDlg2aData changed = opened;
    changed.m_TextSize = 0.5f;
    changed.AcceptChanges(opened);
    EXPECT_EQ(changed.m_Changed, 1);
    CLongSectionDlg2aData again = opened;
    again.m_TextSize = 2.0f;
    again.AcceptChanges(opened);
    ASSERT_EQ(services.Messages().Texts().size(), 1u);
    EXPECT_EQ(services.Messages().Texts()[0].rfind("You have changed the text size multiplier.  Text sizes in Windows", 0),
              0u);
    CLongSectionDlg2aData same = opened;
    same.AcceptChanges(opened);
    EXPECT_EQ(same.m_Changed, 0);
}

TEST_F(LongSectionExportTest, NamedRouteIsWrittenToAFileAndSaved)
{
    const std::string path = folder.File("route.dxf");
    // Works from node names alone. The route is saved under the title "A to Out" as a side effect,
    // and a second export finds it there instead of adding another.
    ASSERT_EQ(WriteDxfLongSectionFile(*document, "A", "Out", path), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Datum El. 8\n"), std::string::npos);
    EXPECT_EQ(g_LongSections.GetCount(), 1);
    EXPECT_EQ(g_LongSections.GetHead()->m_Title, "A to Out");
    // The same route again uses the saved definition.
    ASSERT_EQ(WriteDxfLongSectionFile(*document, "A", "Out", path), 1);
    EXPECT_EQ(g_LongSections.GetCount(), 1);
    // From Out to A there is no way along the flow, so the export is refused although both nodes
    // exist; the next call fails on an unknown name.
    EXPECT_EQ(WriteDxfLongSectionFile(*document, "Out", "A", path), 0);
    EXPECT_EQ(WriteDxfLongSectionFile(*document, "Nowhere", "A", path), 0);
    EXPECT_EQ(services.Messages().Texts().back(), "ERROR: Nowhere does not exist.");
}

} // namespace
