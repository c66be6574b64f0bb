/*
 * Checks ImportRationalDepthTables, which takes two AEP choices by index and fills a minor table,
 * a major table and a location text from one or two CSV files. When the first file lacks a chosen
 * column, a question leads to a second file, which supplies the missing table and adds its heading
 * to the location. A table of cases scripts the files and answers and lists the expected results
 * and messages. The global project tables are set to marker texts, which the import must leave
 * alone.
 */
#include "rainfall/RationalDepths.h"

#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Asked when the first file lacks the chosen minor column, here 0.2EY.
const std::string kVeryFrequentQuestion =
    "Some AEP data not found.  You need another BOM CSV file containing Very Frequent data.  Are you ready?";
// Asked when the first file lacks the chosen major column, here 5%.
const std::string kIfdQuestion =
    "Some AEP data not found.  You need another BOM CSV file containing IFDs (Frequent and Infrequent).  Are you "
    "ready?";
const std::string kIntensities =
    "It appears this file contains intensities (mm/h).  You need to set units to mm before downloading the csv "
    "file.  Please try again.";

// The heading texts of the two fixture files, read as the first file and as the second.
const std::string kFrequentFirst = "Design rainfall depths (mm)\tTest site\n\r\nCopyright test data\n\r\n"
                                   "Latitude\t-33.50\tLongitude\t151.20\n\r\n\r\n\r\n";
const std::string kFrequentSecond =
    "Design rainfall depths (mm)\tTest site\n\r\nLatitude\t-33.50\tLongitude\t151.20\n\r\n\r\n\r\n";
const std::string kVeryFrequentFirst =
    "Design rainfall depths (mm)\tTest site very frequent\n\r\nCopyright test data\n\r\n\r\n\r\n";
const std::string kVeryFrequentSecond = "Design rainfall depths (mm)\tTest site very frequent\n\r\n\r\n\r\n";

// The 1EY (63.2 %) and 1 % rows of the frequent file that the tables take: 5, 10, 22, 60 and 90
// minutes, not 20 or 25.
const std::string kFrequent1Ey = "5\t7.10\r\n10\t11.20\r\n22\t15.60\r\n60\t22.70\r\n90\t26.30\r\n";
// Expected when the frequent file comes second and supplies the major table for choice 1.
const std::string kFrequent5Percent = "5\t13.40\r\n10\t21.10\r\n22\t29.50\r\n60\t43.00\r\n90\t50.00\r\n";
const std::string kFrequent1Percent = "5\t17.30\r\n10\t27.40\r\n22\t38.40\r\n60\t56.20\r\n90\t65.50\r\n";

class RationalDepthsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown restores by position, so the order minor, major, location must be the same in
        // both places.
        m_Saved = {g_MinorIfdTable, g_MajorIfdTable, g_RationalIfdDepthsTable};
        g_MinorIfdTable = "project minor";
        g_MajorIfdTable = "project major";
        g_RationalIfdDepthsTable = "project location";
    }
    void TearDown() override
    {
        g_MinorIfdTable = m_Saved[0];
        g_MajorIfdTable = m_Saved[1];
        g_RationalIfdDepthsTable = m_Saved[2];
    }

    std::string Write(const std::string& name, const std::string& contents)
    {
        std::ofstream(m_Folder.File(name), std::ios::binary) << contents;
        return m_Folder.File(name);
    }

    // Serves AepChoices; the table test installs a separate script for each case.
    CScriptedServices s;
    ScopedServices use{s.Services()};
    TempFolder m_Folder;
    std::vector<std::string> m_Saved;
};

TEST_F(RationalDepthsTest, ImportsTheTablesOfTheChosenAeps)
{
    const std::string frequent = TestDataPath("rational-depths-frequent.csv");
    const std::string veryFrequent = TestDataPath("rational-depths-very-frequent.csv");
    const std::string intensities = Write("mmh.csv", "Rainfall intensity (mm/h)\nDuration,Duration in min,1EY,1%\n");
    const std::string emptyCell =
        Write("empty.csv", "Duration,Duration in min,1EY,50%,1%\n5 min,5,1.0,,2.0\n10 min,10,,2.5,3.0\n");
    // The same gap under 50% without the faulty third line, so the import succeeds.
    const std::string otherEmptyCell = Write("other.csv", "Duration,Duration in min,1EY,50%,1%\n5 min,5,1.0,,2.0\n");
    // 1508 characters, which must come back whole in the location.
    const std::string longHeading = "Location" + std::string(1500, '.');
    const std::string longLine = Write("long.csv", longHeading + "\nDuration,Duration in min,1EY,1%\n5 min,5,1.0,2.0\n");

    struct Case {
        const char* what;
        // Index into the minor choices: 0 is 1EY and 4 is 0.2EY.
        int minor;
        // Index into the major choices: 1 is 5% and 3 is 1%.
        int major;
        std::vector<std::optional<std::string>> files; // nothing: the choice is cancelled
        std::vector<int> answers;
        // False does not mean empty tables: what the first file supplied can remain when the
        // second is declined, cancelled or refused.
        bool result;
        std::string minorTable;
        std::string majorTable;
        std::string location;
        std::vector<std::string> messages;
    };
    // The ways a second file can fail differ in the location: declining or cancelling keeps the
    // heading of the first file, while intensities in the second file clear it, though the major
    // table already read stays.
    const Case cases[] = {
        {"one file with both columns", 0, 3, {frequent}, {}, true, kFrequent1Ey, kFrequent1Percent, kFrequentFirst, {}},
        // The second file fills the minor table only, though it has a 1 % column too.
        {"very frequent data from a second file", 4, 3, {frequent, veryFrequent}, {IDYES}, true,
         "5\t9.80\r\n10\t15.20\r\n60\t30.40\r\n", kFrequent1Percent, kFrequentFirst + kVeryFrequentSecond,
         {kVeryFrequentQuestion}},
        {"no second file", 4, 3, {frequent}, {IDNO}, false, "", kFrequent1Percent, kFrequentFirst,
         {kVeryFrequentQuestion}},
        {"frequent data from a second file", 0, 1, {veryFrequent, frequent}, {IDYES}, true,
         "5\t6.00\r\n10\t9.40\r\n60\t18.80\r\n", kFrequent5Percent, kVeryFrequentFirst + kFrequentSecond,
         {kIfdQuestion}},
        {"second file cancelled", 0, 1, {veryFrequent, std::nullopt}, {IDYES}, false,
         "5\t6.00\r\n10\t9.40\r\n60\t18.80\r\n", "", kVeryFrequentFirst, {kIfdQuestion}},
        {"first file cancelled", 0, 3, {std::nullopt}, {}, false, "", "", "", {}},
        {"intensities", 0, 3, {intensities}, {}, false, "", "", "", {kIntensities}},
        {"intensities in the second file", 4, 3, {frequent, intensities}, {IDYES}, false, "", kFrequent1Percent, "",
         {kVeryFrequentQuestion, kIntensities}},
        {"not a depths file", 0, 3, {m_Folder.File("missing.csv")}, {}, false, "", "", "",
         {"This is not a valid BOM depths-table csv file"}},
        {"empty cell in a chosen column", 0, 3, {emptyCell}, {}, false, "", "", "",
         {"Line 3 of the file " + emptyCell +
          " has an empty cell where a number is needed.  Please check the file and try again."}},
        {"empty cell in another column", 0, 3, {otherEmptyCell}, {}, true, "5\t1.0\r\n", "5\t2.0\r\n", "\r\n\r\n", {}},
        {"long heading line", 0, 3, {longLine}, {}, true, "5\t1.0\r\n", "5\t2.0\r\n", longHeading + "\n\r\n\r\n\r\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script per case keeps unused answers and recorded messages from reaching the next
        // one.
        CScriptedServices script;
        ScopedServices scripted(script.Services());
        // Queued in the order in which the import asks for them.
        for (const auto& file : c.files) {
            if (file) script.Files().QueuePath(*file);
            else script.Files().QueueCancel();
        }
        for (int answer : c.answers) script.Messages().QueueAnswer(answer);

        // Filled beforehand, so an expected empty text proves that the import cleared the old one,
        // even when the first file choice is cancelled.
        RationalDepthTables tables{"old minor", "old major", "old location"};
        EXPECT_EQ(ImportRationalDepthTables(c.minor, c.major, tables), c.result);
        EXPECT_EQ(tables.minorTable, c.minorTable);
        EXPECT_EQ(tables.majorTable, c.majorTable);
        EXPECT_EQ(tables.location, c.location);
        EXPECT_EQ(script.Messages().Texts(), c.messages);
        // Catches a file choice too many or too few: answering No to the question, for instance,
        // must leave it at one.
        EXPECT_EQ(script.Files().Requests().size(), c.files.size());

        // Until the person accepts, the project keeps its tables.
        EXPECT_EQ(g_MinorIfdTable, "project minor");
        EXPECT_EQ(g_MajorIfdTable, "project major");
        EXPECT_EQ(g_RationalIfdDepthsTable, "project location");
    }
}

TEST_F(RationalDepthsTest, AepChoices)
{
    std::vector<std::string> minorColumns;
    for (const RationalAepChoice& choice : kRationalMinorAeps) minorColumns.push_back(choice.column);
    // The order matters because callers pass an index. 50% and 0.5EY are separate choices, as are
    // 20% and 0.2EY.
    EXPECT_EQ(minorColumns, (std::vector<std::string>{"1EY", "50%", "0.5EY", "20%", "0.2EY", "10%"}));
    // Index 3 is 20%, and -1 / ln(1 - 0.2) = 4.48 years; 0.2EY, next to it, would be 1 / 0.2 = 5
    // years.
    EXPECT_EQ(kRationalMinorAeps[3].ari, 4.48);
    EXPECT_EQ(kRationalMajorAeps[3].ari, 100.0);

    RationalDepthTables tables;
    // The six minor choices have indices 0 to 5, so 6 is just past the end and -1 below is just
    // before the start. Both are refused before a file is asked for.
    EXPECT_FALSE(ImportRationalDepthTables(6, 0, tables));
    EXPECT_FALSE(ImportRationalDepthTables(0, -1, tables));
    EXPECT_TRUE(s.Files().Requests().empty());
}

} // namespace
