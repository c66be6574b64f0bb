/*
 * Runs ImportPreburstDepths on storms held in global lists and checks the depths they end up with,
 * the messages shown and the file choices asked for. Scripted services supply the answers and
 * paths, which a test queues before the call, and record the requests for checking afterwards. The
 * burst storms start from one known depth that no tested table gives them, so a storm the import
 * passed over can be told from one it changed. Because the lists are global, the fixture rebuilds
 * them before a test and empties them after it.
 */
#include "rainfall/PreburstDepths.h"

#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kQuestion =
    "Before proceeding you should download pre-burst rainfall depths from the ARR data hub:\r\n"
    "  1. Enter latitude & longitude, tick Storm Losses and\r\n"
    "      Median Preburst Depths and Ratios, click Submit Query\r\n"
    "  2. Scroll down, RIGHT click Download TXT,\r\n"
    "      select Save Target As\r\n\r\n"
    "Are you ready to proceed?";
// The durations without a row follow this text in list order, each named once: the two 2-hour
// storms add a single "2 hour".
const std::string kMissing =
    "Some storms were not found in the ARR data hub.  You will need to set pre-burst values for these "
    "manually:\r\n";

class PreburstDepthsTest : public ::testing::Test {
protected:
    void SetUp() override { MakeStorms(); }
    void TearDown() override { Clean(); }

    // Clears the lists first, so a loop over cases can call it again to undo the previous import.
    // The order of the storms here is the order of the expected depths in the tests.
    static void MakeStorms()
    {
        Clean();
        // Ensemble storms of several durations and AEPs, each with a depth of 0.5 mm before the import.
        const struct {
            // Selects the column. The cases below find 50%, 0.2EY, 10%, 5% and 1% at the first,
            // second, third, fourth and sixth value after the duration.
            const char* aep;
            // Selects the row, which the files give in minutes: "1.5 hour" goes with the row of 90
            // and "2 hour" with the row of 120.
            const char* duration;
        } storms[] = {{"50%", "10 min"},   {"1%", "45 min"},   {"0.2EY", "1 hour"},
                      {"10%", "1.5 hour"}, {"5%", "2 hour"},   {"1%", "2 hour"}, {"2%", "3 hour"}};
        for (const auto& made : storms) {
            auto* storm = new CStorm(30.0f, 5.0f);
            storm->m_Aep = made.aep;
            storm->m_DurationText = made.duration;
            storm->m_Name = std::string(made.aep) + " AEP, " + made.duration + " burst, Storm 1";
            storm->m_PreburstDepth = 0.5f;
            g_BurstStormList.AddTail(storm);
        }
    }

    static void Clean()
    {
        g_BurstStormList.DeleteAllAndClear();
        g_CompleteStormList.DeleteAllAndClear();
        // One test points this at the complete storms; without the reset, later imports would miss
        // the burst storms.
        g_EnsembleStormList = &g_BurstStormList;
    }

    // Reads the burst list even when the import works on the other one, so it also shows that the
    // burst storms were left alone.
    static std::vector<float> Depths()
    {
        std::vector<float> depths;
        for (const CStorm* storm : g_BurstStormList) depths.push_back(storm->m_PreburstDepth);
        return depths;
    }

    // Binary mode keeps the line ends exactly as the case spells them. The temporary stream closes
    // at the end of its statement, so the file is complete before its path is returned, and a
    // second call with the same name replaces the contents.
    std::string Write(const std::string& name, const std::string& contents)
    {
        std::ofstream(m_Folder.File(name), std::ios::binary) << contents;
        return m_Folder.File(name);
    }

    // Both replies must be queued before the call: Yes to the opening question, then the path for
    // the file choice that follows it.
    PreburstImportResult ImportFile(const std::string& path)
    {
        s.Messages().QueueAnswer(IDYES);
        s.Files().QueuePath(path);
        return ImportPreburstDepths();
    }

    CScriptedServices s;
    // Must stay below s: members are built in declaration order and destroyed in reverse, so the
    // script outlives its use here.
    ScopedServices use{s.Services()};
    TempFolder m_Folder;
};

TEST_F(PreburstDepthsTest, StormsTakeTheDepthsOfTheLaterSection)
{
    EXPECT_EQ(ImportFile(TestDataPath("preburst-site.txt")), PreburstImportResult::Done);
    ASSERT_EQ(s.Files().Requests().size(), 1u);
    EXPECT_EQ(s.Files().Requests()[0].title, "Please select data hub .txt file");
    EXPECT_EQ(s.Files().Requests()[0].filter, "ARR data hub file (*.txt) ||");
    EXPECT_EQ(s.Files().Requests()[0].initialPath, "*.txt");

    // Bursts under an hour use the 60-minute row; the 2-hour storms find no row ("1200" is not "120")
    // and keep their depth, and so does the 3-hour storm.
    EXPECT_EQ(Depths(), (std::vector<float>{1.5f, 6.5f, 2.5f, 13.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(s.Messages().Texts(), (std::vector<std::string>{kQuestion, kMissing + "2 hour, 3 hour"}));
    // The mask isolates the button set, so an icon or default-button flag in the style does not
    // matter.
    EXPECT_EQ(s.Messages().Messages()[0].style & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
}

TEST_F(PreburstDepthsTest, WorksOnTheEnsembleListInUse)
{
    auto* complete = new CStorm(30.0f, 5.0f);
    complete->m_Aep = "1%";
    complete->m_DurationText = "1 hour";
    g_CompleteStormList.AddTail(complete);
    g_EnsembleStormList = &g_CompleteStormList;

    EXPECT_EQ(ImportFile(TestDataPath("preburst-site.txt")), PreburstImportResult::Done);
    EXPECT_EQ(complete->m_PreburstDepth, 6.5f);
    // The seven burst storms keep their depth, although several of them would find a row in this
    // file.
    EXPECT_EQ(Depths(), std::vector<float>(7, 0.5f));
}

TEST_F(PreburstDepthsTest, FilesAndTheirTables)
{
    // A heading longer than any line buffer whose tail looks like a 60-minute row: read whole, it
    // stays the heading.
    const std::string longHeading = "Duration" + std::string(991, ' ') + "60,77,77,77,77,77,77";
    struct Case {
        const char* what;
        std::string file;
        std::vector<float> depths;
        // A burst under an hour is listed under its own text, such as "45 min", although the row
        // it lacks is that of 60 minutes.
        std::string missing; // the durations listed in the message
    };
    // Example for the second case: the 10% storm of 1.5 hours takes 3 from the row of 90, and the
    // 2-hour storms of 5% and 1% take 10 and 12 from the row of 120, which has no line end. The
    // last case shows that an empty cell does no harm when a later section replaces its table.
    const Case cases[] = {
        {"only the first section", "[PREBURST]\nhead\n60,1,2,3,4,5,6\n[PREBURST_META]\n",
         {1.0f, 6.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f}, "1.5 hour, 2 hour, 3 hour"},
        {"section up to the end of the file", "x\n[PREBURST]\nhead\n90,1,2,3,4,5,6\n120,7,8,9,10,11,12",
         {0.5f, 0.5f, 0.5f, 3.0f, 10.0f, 12.0f, 0.5f}, "10 min, 45 min, 1 hour, 3 hour"},
        {"the row of 120 after the row of 1200", "[PREBURST]\nhead\n1200,9,9,9,9,9,9\n120 (2.0),7,8,9,10,11,12\n",
         {0.5f, 0.5f, 0.5f, 0.5f, 10.0f, 12.0f, 0.5f}, "10 min, 45 min, 1 hour, 1.5 hour, 3 hour"},
        {"carriage returns and trailing commas", "[PREBURST]\r\nhead\r\n60,1,2,3,4,5,6,,\r\n",
         {1.0f, 6.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f}, "1.5 hour, 2 hour, 3 hour"},
        {"long heading", "[PREBURST]\n" + longHeading + "\n60,1,2,3,4,5,6\n",
         {1.0f, 6.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f}, "1.5 hour, 2 hour, 3 hour"},
        {"an empty cell in the section that is replaced",
         "[PREBURST]\nhead\n60,1,,3\n[PREBURST_META]\n[PREBURST_TRANS]\nhead\n60,1,2,3,4,5,6\n[PREBURST_TRANS_META]\n",
         {1.0f, 6.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f}, "1.5 hour, 2 hour, 3 hour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has changed the depths, and its messages would otherwise add to those
        // compared below.
        MakeStorms();
        s.Messages().Clear();
        EXPECT_EQ(ImportFile(Write("site.txt", c.file)), PreburstImportResult::Done);
        EXPECT_EQ(Depths(), c.depths);
        EXPECT_EQ(s.Messages().Texts(), (std::vector<std::string>{kQuestion, kMissing + c.missing}));
    }
}

TEST_F(PreburstDepthsTest, RefusedFilesChangeNoStorm)
{
    const std::string emptyCell = Write("empty.txt", "[PREBURST]\nhead\n60,1,2,3\n90,1,,3,4,5,6\n");
    const std::string noRowStart = Write("start.txt", "[PREBURST]\nhead\n,1,2,3,4,5,6\n");
    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    // A [PREBURST_TRANS] section alone is not enough, and a file that cannot be found gives the
    // same message as one without the section.
    const Case cases[] = {
        {"no pre-burst section", Write("other.txt", "[STARTTXT]\n[PREBURST_TRANS]\nhead\n60,1,2,3,4,5,6\n"),
         "This is not a valid data hub .txt file"},
        {"no file", m_Folder.File("missing.txt"), "This is not a valid data hub .txt file"},
        {"an empty cell", emptyCell,
         "Line 4 of the file " + emptyCell +
             " has an empty cell where a number is needed.  Please check the file and try again."},
        {"an empty duration", noRowStart,
         "Line 3 of the file " + noRowStart +
             " has an empty cell where a number is needed.  Please check the file and try again."},
    };
    // The storms are not rebuilt between cases, since a refused file must leave them as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Messages().Clear();
        EXPECT_EQ(ImportFile(c.path), PreburstImportResult::Refused);
        EXPECT_EQ(Depths(), std::vector<float>(7, 0.5f));
        EXPECT_EQ(s.Messages().Texts(), (std::vector<std::string>{kQuestion, c.message}));
    }
}

TEST_F(PreburstDepthsTest, NoOrCancelEndsTheCommand)
{
    s.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(ImportPreburstDepths(), PreburstImportResult::Cancelled);
    // No ends the command before a file is asked for.
    EXPECT_TRUE(s.Files().Requests().empty());

    s.Messages().QueueAnswer(IDYES);
    s.Files().QueueCancel();
    EXPECT_EQ(ImportPreburstDepths(), PreburstImportResult::Cancelled);
    EXPECT_EQ(s.Files().Requests().size(), 1u);
    EXPECT_EQ(Depths(), std::vector<float>(7, 0.5f));
    // Just the opening question of the two runs: cancelling the file choice shows no message of
    // its own.
    EXPECT_EQ(s.Messages().Count(), 2);
}

} // namespace
