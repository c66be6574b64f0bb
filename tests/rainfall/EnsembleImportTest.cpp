/*
 * Runs the import of ensemble storms from two CSV files, one of temporal patterns and one of
 * rainfall depths, and checks what it leaves behind. Scripted services answer the two file dialogs
 * and record the messages. The results go to globals: the list g_EnsembleStormList points to, the
 * depths table text and the temporal patterns. A depth makes a storm with each pattern of its
 * duration that serves its AEP, and 5-minute depths make a single block as well. A cancelled or
 * refused import must leave these globals alone, while an incomplete one still makes storms.
 */
#include "rainfall/EnsembleImport.h"

#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kPatternHeader = "EventID, Duration, TimeStep, Region, AEP, Increments\n";
// Goes with the result Incomplete, when the depths file lacks some of the AEP columns.
constexpr const char* kAepsMissing =
    "Some AEP data not found.  The BOM CSV file must now contain all design rainfalls from 12EY to 1 in 2000 "
    "(please click the second button on the BOM site).  Please download \"all design rainfalls CSV\" and try "
    "again.";

// The depths table text the fixture's depths file gives.
const std::string kFixtureTableText =
    "Design rainfall depths (mm)\tTest site\n\r\n"
    "Latitude\t-33.50\tLongitude\t151.20\n\r\n"
    "\t\t\tAnnual Exceedance Probability (AEP)\n\r\n"
    "5 min\t5\t\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t\r\n"
    "10 min\t10\t\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\t21\t22\t23\t24\t25\t26\t27\t\r\n"
    "1.5 hour\t90\t\t30\t31\t32\t33\t34\t35\t36\t37\t38\t39\t40\t41\t42\t43\t44\t45\t46\t47\t\r\n"
    "15 hour\t900\t\t100\t101\t102\t103\t104\t105\t106\t107\t108\t109\t110\t111\t112\t113\t114\t115\t116\t117\t\r\n";

std::string ReadWhole(const std::string& path)
{
    // Binary mode leaves the line ends as they stand in the file, which matters to the test that
    // rewrites them.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EnsembleImportTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        // The tests hand storms made with new to these lists, so this call has to free them as
        // well as empty the list.
        g_BurstStormList.DeleteAllAndClear();
        g_CompleteStormList.DeleteAllAndClear();
        // One test points this at the complete list; without the reset, later tests would look for
        // their storms in the wrong one.
        g_EnsembleStormList = &g_BurstStormList;
        g_IfdDepthsTable.clear();
        g_TemporalPatterns.clear();
    }

    std::string Write(const std::string& name, const std::string& contents)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the import opens it. Binary mode writes the line ends just as the test gives them.
        std::ofstream(m_Folder.File(name), std::ios::binary) << contents;
        return m_Folder.File(name);
    }

    // The import with these two files chosen (nothing: the choice is cancelled), answered by fresh
    // scripted services.
    EnsembleImportResult Import(const std::optional<std::string>& patterns, const std::optional<std::string>& depths)
    {
        // The order matters: the old ScopedServices has to go while the services it was made from
        // still exist, and the new one needs the new services. Starting afresh also means that the
        // recorded messages and requests belong to this import alone.
        use.reset();
        s = std::make_unique<CScriptedServices>();
        use = std::make_unique<ScopedServices>(s->Services());
        // The answers are queued in the order in which the import asks, first for the patterns and
        // then for the depths.
        for (const auto& path : {patterns, depths}) {
            if (path) s->Files().QueuePath(*path);
            else s->Files().QueueCancel();
        }
        return ImportEnsembleStorms();
    }

    // A name need not be unique, since a 5-minute block and a pattern storm can both be "Storm 1".
    // The matches therefore come back together, in the order of the list.
    static std::vector<const CStorm*> Named(const std::string& name)
    {
        std::vector<const CStorm*> found;
        for (const CStorm* storm : *g_EnsembleStormList)
            if (storm->m_Name == name) found.push_back(storm);
        return found;
    }

    // Declared before use, so that on destruction the scope ends before the services it refers to
    // are gone.
    std::unique_ptr<CScriptedServices> s = std::make_unique<CScriptedServices>();
    std::unique_ptr<ScopedServices> use = std::make_unique<ScopedServices>(s->Services());
    TempFolder m_Folder;
};

// The depths file has four durations with 18 AEPs each. The 58 storms add up as 18 + 10 for 5
// minutes, 10 + 2 + 12 for 10 minutes and 6 for 90 minutes.
TEST_F(EnsembleImportTest, BuildsOneStormPerDepthAndServingPattern)
{
    EXPECT_EQ(Import(TestDataPath("ensemble-patterns.csv"), TestDataPath("ensemble-depths.csv")),
              EnsembleImportResult::Complete);
    EXPECT_EQ(s->Messages().Count(), 0);
    ASSERT_EQ(s->Files().Requests().size(), 2u);
    EXPECT_EQ(s->Files().Requests()[0].title, "Please select ARR2019 Increments Temporal Pattern File");
    EXPECT_EQ(s->Files().Requests()[1].title, "Please select BOM depths-table file");
    EXPECT_EQ(s->Files().Requests()[1].defaultExtension, "csv");

    // 5 minutes: 18 single blocks and 10 frequent pattern storms; 10 minutes: 10 frequent, 2
    // intermediate and 6 x 2 rare; 90 minutes: 6 rare. The 900-minute row finds no pattern.
    EXPECT_EQ(g_BurstStormList.GetCount(), 58);
    EXPECT_EQ(g_BurstStormList.GetHead()->m_Name, "12EY AEP, 5 min burst, Storm 1");
    EXPECT_EQ(Named("12EY AEP, 5 min burst, Storm 1").size(), 2u); // the block and the pattern storm
    EXPECT_EQ(Named("10% AEP, 5 min burst, Storm 1").size(), 1u);  // the block only
    // A duration without a pattern is not an error: it makes no storm, and the import still counts
    // as complete.
    EXPECT_TRUE(Named("1 in 2000 AEP, 15 hour burst, Storm 1").empty());

    struct Case {
        const char* name;
        const char* aep;
        std::vector<float> periods; // the first int(duration / step) values
        float duration;
        float step;
        int minutes;
        const char* durationText;
        float average;
    };
    // An increment is a percentage of the depth, and it becomes mm/h through 60 / step. For 10%
    // and 10 minutes the depth is 20 mm: 70 % of it is 14 mm in 5 minutes, so 168 mm/h, with an
    // average of 20 x 6 = 120. Storm 2 of 1% has 23 mm and a 2-minute step: 10 % of it is 2.3 mm,
    // and 2.3 x 30 = 69 mm/h.
    const Case cases[] = {
        // Single block of depth 2 mm: 2 x 12 mm/h.
        {"12EY AEP, 5 min burst, Storm 1", "12EY", {24.0f}, 5.0f, 5.0f, 5, "5 min", 24.0f},
        // 10 mm over 40 % and 60 % at 5-minute steps ("Frequent" read as "frequent").
        {"12EY AEP, 10 min burst, Storm 1", "12EY", {48.0f, 72.0f}, 10.0f, 5.0f, 10, "10 min", 60.0f},
        {"10% AEP, 10 min burst, Storm 1", "10%", {168.0f, 72.0f}, 10.0f, 5.0f, 10, "10 min", 120.0f},
        // The last increment before the line end counts.
        {"1% AEP, 10 min burst, Storm 1", "1%", {69.0f, 207.0f}, 10.0f, 5.0f, 10, "10 min", 138.0f},
        // A 2-minute step: five periods, more than a 5-minute storm of 10 minutes holds.
        {"1% AEP, 10 min burst, Storm 2", "1%", {69.0f, 138.0f, 207.0f, 138.0f, 138.0f}, 10.0f, 2.0f, 10, "10 min", 138.0f},
        {"1 in 2000 AEP, 1.5 hour burst, Storm 1", "1 in 2000", {18.8f, 47.0f, 28.2f}, 90.0f, 30.0f, 90, "1.5 hour", 47.0f / 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const CStorm*> storms = Named(c.name);
        ASSERT_FALSE(storms.empty());
        const CStorm& storm = *storms.front();
        ASSERT_EQ(storm.GetPeriodCount(), static_cast<int>(c.periods.size()));
        // The pattern holds at least one value more than the storm has periods, and the values
        // past the last period must be 0.
        ASSERT_GT(storm.m_Pattern.size(), c.periods.size());
        for (std::size_t i = 0; i < c.periods.size(); ++i) EXPECT_FLOAT_EQ(storm.m_Pattern[i], c.periods[i]) << i;
        for (std::size_t i = c.periods.size(); i < storm.m_Pattern.size(); ++i) EXPECT_EQ(storm.m_Pattern[i], 0.0f);
        EXPECT_FLOAT_EQ(storm.m_Duration, c.duration);
        EXPECT_FLOAT_EQ(storm.m_PatternStep, c.step);
        // The computation step is a fifth of the pattern step: steps of 5, 2 and 30 minutes give
        // 1, 0.4 and 6.
        EXPECT_FLOAT_EQ(storm.m_ComputationStep, c.step / 5.0f);
        EXPECT_EQ(storm.m_DurationMinutes, c.minutes);
        EXPECT_EQ(storm.m_DurationText, c.durationText);
        EXPECT_FLOAT_EQ(storm.m_AverageIntensity, c.average);
        EXPECT_EQ(storm.m_Amc, 3.0f);
        EXPECT_EQ(storm.m_PreburstDepth, 0.0f);
        EXPECT_EQ(storm.m_Aep, c.aep);
    }

    ASSERT_EQ(g_TemporalPatterns.size(), 6u);
    // The category is kept in lower case. Commas at the end of a row add no increments, whereas an
    // empty cell with a value after it gets the file refused, as a later test shows.
    EXPECT_EQ(g_TemporalPatterns[1].m_AepCategory, "frequent");
    EXPECT_EQ(g_TemporalPatterns[2].m_Increments, (std::vector<double>{70.0, 30.0})); // trailing commas
    EXPECT_EQ(g_TemporalPatterns[3].m_Increments, (std::vector<double>{25.0, 75.0}));
    EXPECT_EQ(g_TemporalPatterns[5].m_IncrementCount, 5);
}

TEST_F(EnsembleImportTest, KeepsTheDepthsTableAsTabSeparatedText)
{
    // Leftover text shows whether the import replaces the table or adds to it.
    g_IfdDepthsTable = "old";
    ASSERT_EQ(Import(TestDataPath("ensemble-patterns.csv"), TestDataPath("ensemble-depths.csv")),
              EnsembleImportResult::Complete);
    EXPECT_EQ(g_IfdDepthsTable, kFixtureTableText);

    // Line ends of carriage return and line feed read the same.
    std::string crlf;
    for (char c : ReadWhole(TestDataPath("ensemble-depths.csv"))) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_EQ(Import(TestDataPath("ensemble-patterns.csv"), Write("crlf.csv", crlf)), EnsembleImportResult::Complete);
    EXPECT_EQ(g_IfdDepthsTable, kFixtureTableText);
    EXPECT_EQ(g_BurstStormList.GetCount(), 58); // the second import replaced the first
}

TEST_F(EnsembleImportTest, GoesToTheEnsembleListInUse)
{
    g_EnsembleStormList = &g_CompleteStormList;
    // A storm in the list that is not in use has to survive the import. The list takes over the
    // pointer, and Clean deletes the storm.
    g_BurstStormList.AddTail(new CStorm(30.0f, 5.0f));
    ASSERT_EQ(Import(TestDataPath("ensemble-patterns.csv"), TestDataPath("ensemble-depths.csv")),
              EnsembleImportResult::Complete);
    EXPECT_EQ(g_CompleteStormList.GetCount(), 58);
    EXPECT_EQ(g_BurstStormList.GetCount(), 1);
}

TEST_F(EnsembleImportTest, NumbersTheStormsOfAnEnsembleOneToTenAndAgain)
{
    std::string patterns = kPatternHeader;
    // Eleven patterns with the same duration and category, each with three increments of 5
    // minutes. As frequent patterns they serve 50%, the one AEP column that the depths file below
    // has.
    for (int i = 0; i < 11; ++i) patterns += "20" + std::to_string(i) + ",15,5,R,frequent,30,40,30\n";
    const std::string depths = "Duration,Duration in min,50%\n15 min,15,20\n";
    // The missing columns bring the message and the result Incomplete, but the storms for the
    // column at hand are made all the same.
    EXPECT_EQ(Import(Write("p.csv", patterns), Write("d.csv", depths)), EnsembleImportResult::Incomplete);
    EXPECT_EQ(s->Messages().Texts(), std::vector<std::string>{kAepsMissing});

    std::vector<std::string> names;
    for (const CStorm* storm : g_BurstStormList) names.push_back(storm->m_Name);
    std::vector<std::string> expected;
    // The number goes back to 1 after 10, so the eleventh storm bears the same name as the first.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}) expected.push_back("50% AEP, 15 min burst, Storm " + std::to_string(n));
    EXPECT_EQ(names, expected);
}

TEST_F(EnsembleImportTest, HeaderCellsNameTheirAeps)
{
    struct Case {
        const char* header;
        const char* row;
        std::vector<std::string> storms; // names of the storms made, in order
        std::vector<float> firstPeriods;  // first period of each
    };
    // One frequent and one rare 10-minute pattern of a single 100 % increment: a storm's only period is
    // its depth x 6.
    const Case cases[] = {
        // The first cell with "63.2" is the 1EY column; a later "1EY" names nothing.
        {"Duration,Duration in min,63.2%,1EY", "10 min,10,5,7", {"1EY AEP, 10 min burst, Storm 1"}, {30.0f}},
        {"Duration,Duration in min,1EY,63.2%", "10 min,10,5,7", {"1EY AEP, 10 min burst, Storm 1"}, {30.0f}},
        // "0.2EY" is not "2EY"; "1 in 2000" is not "1 in 200"; "50%#" contains "50%".
        {"Duration,Duration in min,0.2EY,1 in 2000,50%#",
         "10 min,10,1,2,3",
         {"0.2EY AEP, 10 min burst, Storm 1", "1 in 2000 AEP, 10 min burst, Storm 1", "50% AEP, 10 min burst, Storm 1"},
         {6.0f, 12.0f, 18.0f}},
        // Unknown headers give no storms; a header cell with a blank is not "10%".
        {"Duration,Duration in min,Notes, 10%,5%", "10 min,10,x,1,2", {}, {}},
    };
    const std::string patterns = Write("p.csv", std::string(kPatternHeader) + "1,10,10,R,frequent,100\n2,10,10,R,rare,100\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The result is not compared, as these headers lack AEP columns and the storms are what
        // counts here. Each import replaces the storms of the one before, even when it makes none,
        // so the list shows the current case alone.
        Import(patterns, Write("d.csv", std::string(c.header) + "\n" + c.row + "\n"));
        std::vector<std::string> names;
        std::vector<float> firstPeriods;
        for (const CStorm* storm : g_BurstStormList) {
            names.push_back(storm->m_Name);
            firstPeriods.push_back(storm->m_Pattern[0]);
        }
        EXPECT_EQ(names, c.storms);
        EXPECT_EQ(firstPeriods, c.firstPeriods);
    }
}

TEST_F(EnsembleImportTest, CancelOrRefusalLeavesTheProjectUnchanged)
{
    const std::string goodPatterns = TestDataPath("ensemble-patterns.csv");
    const std::string goodDepths = TestDataPath("ensemble-depths.csv");
    const std::string depthsHeader = "Duration,Duration in min,12EY,6EY\n";
    struct Case {
        const char* what;
        std::optional<std::string> patterns;
        std::optional<std::string> depths;
        EnsembleImportResult result;
        std::vector<std::string> messages;
    };
    const std::string badRegion = Write("region.csv", std::string(kPatternHeader) + "1,10,5,,frequent,50,50\n");
    const std::string badIncrement =
        Write("increment.csv", std::string(kPatternHeader) + "1,10,5,R,frequent,50,50\n2,10,5,R,frequent,50,,50\n");
    const std::string badDepth = Write("depth.csv", depthsHeader + "5 min,5,1.0,2.0\n10 min,10,,2.0\n");
    // The second row writes its minutes as 90.0 instead of 90 and still counts as a repeat. Two
    // rows of one duration would leave open which depths apply.
    const std::string repeated = Write("repeated.csv", depthsHeader + "1.5 hour,90,1.0,2.0\n1.5 hour,90.0,1.0,2.0\n");
    // The number of periods is the duration divided by the time step, so a step of 0 has to be
    // caught before any storm is built.
    const std::string zeroStep = Write("zero.csv", std::string(kPatternHeader) + "1,10,0,R,frequent,50,50\n");
    // A cancelled dialog ends without a message, while a refusal shows exactly one. The good
    // depths file doubles as a wrong pattern file, and the good pattern file as a wrong depths
    // file.
    const Case cases[] = {
        {"pattern file cancelled", std::nullopt, goodDepths, EnsembleImportResult::Cancelled, {}},
        {"depths file cancelled", goodPatterns, std::nullopt, EnsembleImportResult::Cancelled, {}},
        {"not a pattern file", goodDepths, goodDepths, EnsembleImportResult::Refused,
         {"This is not a valid Rainfall Pattern File."}},
        {"areal pattern file", Write("areal.csv", "EventID, Duration, Area, TimeStep\n"), goodDepths,
         EnsembleImportResult::Refused,
         {"This is not a valid Rainfall Pattern File.  It looks like an areal pattern.  You should be importing a "
          "temporal pattern file."}},
        {"pattern file missing", m_Folder.File("none.csv"), goodDepths, EnsembleImportResult::Refused,
         {"This is not a valid Rainfall Pattern File."}},
        {"depths in intensities", goodPatterns, Write("mmh.csv", "Intensity (mm/h)\n" + depthsHeader),
         EnsembleImportResult::Refused,
         {"It appears this file contains intensities (mm/h).  You need to set units to mm before downloading the "
          "csv file.  Please try again."}},
        {"no depths header row", goodPatterns, goodPatterns, EnsembleImportResult::Refused,
         {"This is not a valid BOM depths-table csv file"}},
        // An empty cell would move every later value into the wrong column.
        {"empty region", badRegion, goodDepths, EnsembleImportResult::Refused,
         {"Line 2 of the file " + badRegion +
          " has an empty cell where a number is needed.  Please check the file and try again."}},
        {"empty increment", badIncrement, goodDepths, EnsembleImportResult::Refused,
         {"Line 3 of the file " + badIncrement +
          " has an empty cell where a number is needed.  Please check the file and try again."}},
        {"empty depth", goodPatterns, badDepth, EnsembleImportResult::Refused,
         {"Line 3 of the file " + badDepth +
          " has an empty cell where a number is needed.  Please check the file and try again."}},
        {"repeated duration", goodPatterns, repeated, EnsembleImportResult::Refused,
         {"Line 3 of the file " + repeated +
          " repeats the duration of an earlier row.  Please check the file and try again."}},
        {"time step of 0", zeroStep, goodDepths, EnsembleImportResult::Refused,
         {"Line 2 of the file " + zeroStep +
          " gives a duration or time step that is not above 0.  Please check the file and try again."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same old storm, table text and pattern, so a failure in one
        // case does not spread to the next. An import that changed just one of the three before
        // giving up would be noticed.
        Clean();
        auto* old = new CStorm(30.0f, 5.0f);
        old->m_Name = "old storm";
        g_BurstStormList.AddTail(old);
        g_IfdDepthsTable = "old table";
        g_TemporalPatterns.push_back(TemporalPattern{"old", "", "", 5.0, 5.0, 0, {}});

        EXPECT_EQ(Import(c.patterns, c.depths), c.result);
        EXPECT_EQ(s->Messages().Texts(), c.messages);
        ASSERT_EQ(g_BurstStormList.GetCount(), 1);
        // Comparing pointers asks for the very same storm, not one rebuilt with the same contents.
        EXPECT_EQ(g_BurstStormList.GetHead(), old);
        EXPECT_EQ(g_IfdDepthsTable, "old table");
        ASSERT_EQ(g_TemporalPatterns.size(), 1u);
        EXPECT_EQ(g_TemporalPatterns[0].m_EventId, "old");
    }
}

TEST_F(EnsembleImportTest, ReadsLongLinesWhole)
{
    // 1200 increments make a line of about 8400 characters; the pattern takes the first 1000 and the
    // rest of the line does not become another pattern.
    std::string line = "1,5760,5,R,rare";
    for (int i = 0; i < 1200; ++i) line += ",0.0833";
    const std::string patterns = Write("p.csv", std::string(kPatternHeader) + line + "\n");
    // A heading line longer than any buffer keeps its first 499 characters in the text.
    const std::string longHeading = "Location" + std::string(7000, 'x');
    const std::string depths = Write("d.csv", longHeading + "\nDuration,Duration in min,1%\n96 hour,5760,10\n");

    Import(patterns, depths);
    ASSERT_EQ(g_TemporalPatterns.size(), 1u);
    EXPECT_EQ(g_TemporalPatterns[0].m_IncrementCount, kMaxPatternIncrements);
    // The text holds the shortened heading and the depth row, with an empty cell between the
    // minutes and the first depth. The header row with the column names is not part of it.
    EXPECT_EQ(g_IfdDepthsTable, longHeading.substr(0, 499) + "\r\n96 hour\t5760\t\t10\t\r\n");
    ASSERT_EQ(g_BurstStormList.GetCount(), 1);
    EXPECT_EQ(g_BurstStormList.GetHead()->m_DurationText, "96 hour");
    // 5760 minutes at a step of 5 would make 1152 periods, but the storm has no more of them than
    // the pattern has increments, which is 1000.
    EXPECT_EQ(g_BurstStormList.GetHead()->GetPeriodCount(), kMaxPatternIncrements);
}

TEST_F(EnsembleImportTest, AsksBeforeImporting)
{
    const std::string start =
        "You will need two CSV files relevant to your site:\n\n a) The Unzipped Increments Temporal Pattern file\n"
        "     (available from the ARR Data Hub) and\n b) The IFD (2016) rainfall depth file\n"
        "     (available from the BOM website).\n\nHint:\n- On the BOM site there are 4 icons above the map.  "
        "Clicking on the second icon will download the CSV file containing all AEP depths.";
    // The answer has to be queued first, because the question is both asked and answered inside
    // the call.
    s->Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(ConfirmEnsembleImport());
    // With a storm in the list the question must carry the warning; the first call, with an empty
    // list, has to do without it.
    g_BurstStormList.AddTail(new CStorm(30.0f, 5.0f));
    s->Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(ConfirmEnsembleImport());

    const std::vector<RecordedMessage> shown = s->Messages().Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, start + "\n\nAre you ready to proceed?");
    EXPECT_EQ(shown[1].text, start + "\n\nWARNING: Existing storms will be deleted. Are you ready to proceed?");
    // The mask keeps the bits for the buttons, so an icon in the style would not affect the
    // comparison.
    EXPECT_EQ(shown[1].style & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
}

TEST(EnsembleStormTest, PatternCategoriesServeTheirAeps)
{
    struct Case {
        const char* category;
        std::vector<std::string> served;
    };
    // Upper and lower case make no difference, and an empty category serves the rare AEPs.
    // Frequent, intermediate and rare serve 10 + 2 + 6 = 18 AEPs without overlap, so an AEP gets
    // its patterns from one of these three groups.
    const Case cases[] = {
        {"frequent", {"12EY", "6EY", "4EY", "3EY", "2EY", "1EY", "50%", "0.5EY", "20%", "0.2EY"}},
        {"Frequent", {"12EY", "6EY", "4EY", "3EY", "2EY", "1EY", "50%", "0.5EY", "20%", "0.2EY"}},
        {"intermediate", {"10%", "5%"}},
        {"middle", {"10%", "5%"}},
        {"rare", {"2%", "1%", "1 in 200", "1 in 500", "1 in 1000", "1 in 2000"}},
        {"", {"2%", "1%", "1 in 200", "1 in 500", "1 in 1000", "1 in 2000"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> served;
        // Going through the labels yields the served AEPs in label order, which the expected lists
        // follow, and also shows that no other label is served.
        for (const char* aep : kAepLabels)
            if (PatternServesAep(c.category, aep)) served.push_back(aep);
        EXPECT_EQ(served, c.served) << c.category;
    }
}

TEST(EnsembleStormTest, DurationTexts)
{
    // From 60 minutes on the text is in hours: 270 / 60 = 4.5 keeps its decimal, while 900 / 60 =
    // 15 is written without one. The unit stays singular, and a week is still given in hours, as
    // 10080 / 60 = 168.
    const std::pair<int, const char*> cases[] = {{5, "5 min"},     {45, "45 min"},     {60, "1 hour"},
                                                 {90, "1.5 hour"}, {270, "4.5 hour"},  {1080, "18 hour"},
                                                 {10080, "168 hour"}, {900, "15 hour"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(FormatDurationText(minutes), text) << minutes;
}

} // namespace
