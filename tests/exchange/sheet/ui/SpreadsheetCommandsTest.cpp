// The Edit menu's spreadsheet commands reach the document from the plan view: Copy Data puts the
// network's text on the clipboard; Paste Data asks first and reads it back.

#include "app/CommandIds.h"
#include "app/TwoNodeNetwork.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "view/ui/PlanViewFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SpreadsheetCommands : public PlanViewFixture {};

TEST_F(SpreadsheetCommands, CopyDataThenPasteDataFromTheEditMenu)
{
    AddTwoNodeNetwork();
    Run(kIdCopyDataToSpreadsheet);
    const std::optional<std::string> copied = m_Scripted.Clipboard().Text();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->rfind("PIT / NODE DETAILS\t\t\t", 0), 0u);
    EXPECT_NE(copied->find("\r\nN1\tNode\t"), std::string::npos);
    EXPECT_NE(copied->find("\r\nPIPE DETAILS\r\n"), std::string::npos);

    const int elements = g_ShapeList->CountElements();
    m_Scripted.Messages().QueueAnswer(IDYES);
    Run(kIdPasteDataFromSpreadsheet);
    EXPECT_EQ(m_Scripted.Messages().Texts().front(),
              "Pasting of data cannot be undone.  You might wish to save the present data before proceeding.  Do you "
              "want to paste data now?");
    EXPECT_EQ(g_ShapeList->CountElements(), elements);
    EXPECT_NE(g_ShapeList->FindByName("N1"), nullptr);
}

} // namespace
