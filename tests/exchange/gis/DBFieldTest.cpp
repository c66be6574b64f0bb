// The attribute-column descriptors: writing and reading values through a bound column, the table of
// the program's columns and the default suffix of result columns.

#include "analysis/Globals.h"
#include "exchange/gis/DBField.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test an empty table with one text, one integer and one double column, and a
// descriptor bound to each through m_Column.
class DBFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Table = DBFCreate(m_Folder.File("t.dbf").c_str());
        ASSERT_NE(m_Table, nullptr);
        m_Text = CDBField("Name", 12);
        m_Text.m_Column = 0;
        m_Integer = CDBField("Count", 6);
        m_Integer.m_Type = CDBField::Integer;
        m_Integer.m_Column = 1;
        m_Double = CDBField("Value", 12);
        m_Double.m_Type = CDBField::Double;
        m_Double.m_Decimals = 3;
        m_Double.m_Column = 2;
        // The columns are added in the order of their m_Column values 0, 1 and 2. In another order
        // a descriptor would address a column of a different type.
        for (const CDBField* field : {&m_Text, &m_Integer, &m_Double}) field->AddToDbf(m_Table);
    }
    // TearDown runs before the members are destroyed, so the table is closed while m_Folder still
    // exists.
    void TearDown() override { DBFClose(m_Table); }

    TempFolder m_Folder;
    DBFHandle m_Table = nullptr;
    CDBField m_Text, m_Integer, m_Double;
};

// WriteValue takes a text, an integer and a double by pointer; null means that the value is not
// given. The column's type, not the argument's, decides what is stored.
TEST_F(DBFieldTest, ValuesAreConvertedToTheColumnsType)
{
    const double twoAndAHalf = 2.5, minusTwoAndAHalf = -2.5, tenth = 0.1;
    const int seven = 7;
    ASSERT_TRUE(m_Integer.WriteValue(m_Table, 0, nullptr, nullptr, &twoAndAHalf));
    EXPECT_EQ(DBFReadIntegerAttribute(m_Table, 0, 1), 3);
    // Halves round upwards, as floor(x + 0.5) does: 2.5 gives 3, but -2.5 gives floor(-2.0) = -2
    // and not -3.
    ASSERT_TRUE(m_Integer.WriteValue(m_Table, 1, nullptr, nullptr, &minusTwoAndAHalf));
    EXPECT_EQ(DBFReadIntegerAttribute(m_Table, 1, 1), -2);
    ASSERT_TRUE(m_Text.WriteValue(m_Table, 0, nullptr, &seven, nullptr));
    EXPECT_STREQ(DBFReadStringAttribute(m_Table, 0, 0), "7");
    // A double in a text column is written in short form, without trailing digits or padding
    // zeros.
    ASSERT_TRUE(m_Text.WriteValue(m_Table, 1, nullptr, nullptr, &tenth));
    EXPECT_STREQ(DBFReadStringAttribute(m_Table, 1, 0), "0.1");
    ASSERT_TRUE(m_Double.WriteValue(m_Table, 0, "1.25", nullptr, nullptr));
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(m_Table, 0, 2), 1.25);
    // The text wins over the other values given with it.
    ASSERT_TRUE(m_Integer.WriteValue(m_Table, 0, "42", &seven, &tenth));
    EXPECT_EQ(DBFReadIntegerAttribute(m_Table, 0, 1), 42);
    // With all three pointers null there is nothing to store, and the call reports failure.
    EXPECT_FALSE(m_Integer.WriteValue(m_Table, 0, nullptr, nullptr, nullptr));
}

TEST_F(DBFieldTest, RecordsAppendOnlyAtTheEndAndUnboundColumnsAreLeftAlone)
{
    ASSERT_TRUE(m_Text.WriteValue(m_Table, 0, "a", nullptr, nullptr)); // the count: appends
    EXPECT_EQ(DBFGetRecordCount(m_Table), 1);
    // The count is 1, so record 1 would be the next to append. Record 2 would leave a gap and -1
    // lies before the start; both are refused and the count stays.
    EXPECT_FALSE(m_Text.WriteValue(m_Table, 2, "c", nullptr, nullptr)); // beyond the count
    EXPECT_FALSE(m_Text.WriteValue(m_Table, -1, "c", nullptr, nullptr));
    EXPECT_EQ(DBFGetRecordCount(m_Table), 1);

    CDBField unbound("Missing", 10);
    CDBField beyond("Beyond", 10);
    // The table has columns 0 to 2, so 3 is the first index past the end; unbound never gets a
    // column at all.
    beyond.m_Column = 3;
    std::string text = "kept";
    // Record 0 exists, so these refusals can only come from the column. The text "kept" would show
    // a failed read that still touched its output.
    for (const CDBField* field : {&unbound, &beyond}) {
        EXPECT_FALSE(field->WriteValue(m_Table, 0, "x", nullptr, nullptr));
        EXPECT_FALSE(field->ReadValue(m_Table, 0, &text, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(text, "kept");
}

// ReadValue has four outputs, in the order text, integer, double, float. Only the first one that
// is not null is filled.
TEST_F(DBFieldTest, ReadingGivesTheFirstOutputAndRefusesEmptyCells)
{
    const double value = 12.5;
    ASSERT_TRUE(m_Double.WriteValue(m_Table, 0, nullptr, nullptr, &value));
    ASSERT_TRUE(m_Text.WriteValue(m_Table, 0, "Pit 1", nullptr, nullptr));
    int integer = 0;
    double number = 0.0;
    float single = 0.0f;
    std::string text;
    // Both number and single are offered; number comes first and gets 12.5, while single keeps its
    // 0.
    EXPECT_TRUE(m_Double.ReadValue(m_Table, 0, nullptr, nullptr, &number, &single));
    EXPECT_DOUBLE_EQ(number, 12.5);
    EXPECT_EQ(single, 0.0f);
    // Reading into an integer cuts the fraction off: 12.5 gives 12, whereas the rounding used for
    // writing would give 13.
    EXPECT_TRUE(m_Double.ReadValue(m_Table, 0, nullptr, &integer, nullptr, nullptr));
    EXPECT_EQ(integer, 12);
    EXPECT_TRUE(m_Double.ReadValue(m_Table, 0, nullptr, nullptr, nullptr, &single));
    EXPECT_FLOAT_EQ(single, 12.5f);
    // The cell holds a value, but without any output the read counts as failed.
    EXPECT_FALSE(m_Double.ReadValue(m_Table, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_Text.ReadValue(m_Table, 1, &text, nullptr, nullptr, nullptr)); // no such record
    EXPECT_FALSE(m_Integer.ReadValue(m_Table, 0, nullptr, &integer, nullptr, nullptr)); // empty cell
    EXPECT_EQ(integer, 12);

    // ReadText copies at most the length given, without a terminator when the text fills it.
    char cell[8];
    // The filler shows which characters ReadText has written.
    std::fill(std::begin(cell), std::end(cell), '#');
    EXPECT_TRUE(m_Text.ReadText(m_Table, 0, cell, 3));
    // A length of 3 takes "Pit" and leaves the fourth character as '#'. The string is built with
    // an explicit length because the buffer has no terminator yet.
    EXPECT_EQ(std::string(cell, 4), "Pit#");
    // "Pit 1" has five characters, so a length of 7 leaves room for the terminator that the
    // comparison as a C string depends on.
    EXPECT_TRUE(m_Text.ReadText(m_Table, 0, cell, 7));
    EXPECT_STREQ(cell, "Pit 1");
}

TEST(GisFields, TheProgramsColumnsHaveTheirNamesWidthsAndColumns)
{
    // The descriptors must be set up before g_GisFields is read.
    InitGisAttributeFields();
    struct Expected {
        int index;
        const char* name;
        int width;
        int column;
    };
    // The index in g_GisFields is not the column in a file: index 17 is column 6, and indexes 1
    // and 64 both use column 1.
    for (Expected e : {Expected{0, "Name", 41, 0}, Expected{1, "PLUVIXid", 5, 1}, Expected{3, "Family", 100, 3},
                       Expected{12, "MaxHGL", 8, 12}, Expected{17, "Type", 100, 6}, Expected{33, "%ofDS_Area", 5, 11},
                       Expected{57, "LagFactor", 4, 19}, Expected{61, "MaxFlow", 7, 23}, Expected{64, "ServHt", 6, 1}}) {
        const CDBField& field = g_GisFields[static_cast<std::size_t>(e.index)];
        EXPECT_EQ(field.m_Name, e.name) << e.index;
        EXPECT_EQ(field.m_Width, e.width) << e.index;
        EXPECT_EQ(field.m_Column, e.column) << e.index;
        EXPECT_EQ(field.m_Decimals, 0);
    }
    // Only index 1 is an integer column; numeric results such as MaxHGL are kept as text too.
    for (int i = 0; i < GisField::Count; ++i)
        EXPECT_EQ(g_GisFields[static_cast<std::size_t>(i)].m_Type, i == 1 ? CDBField::Integer : CDBField::Text) << i;
}

TEST(GisFields, DefaultResultSuffixFromTheRunStormNames)
{
    // The number must stand directly before "year", in upper or lower case. "1 hour" and "year
    // 100" give nothing, and neither does 1000. Names with 5, 10 and 100 years give "100Yr".
    struct Case {
        std::vector<const char*> names;
        bool found;
        const char* suffix;
    } cases[] = {
        {{"AR&R 5 year, 1 hour storm", "AR&R 10 year, 1 hour storm", "AR&R 100 year, 1 hour storm"}, true, "100Yr"},
        {{"ARR 20 Year storm"}, true, "20Yr"},
        {{"1 hour burst", "design storm"}, false, "old"},
        {{"year 100 storm"}, false, "old"},
        {{"Storm 1000 year"}, false, "old"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CStorm>> storms;
        for (const char* name : c.names) {
            storms.push_back(std::make_unique<CStorm>());
            storms.back()->m_Name = name;
            // g_RunStorms gets plain pointers while storms keeps ownership, so the list must be
            // emptied before storms goes out of scope.
            g_RunStorms.AddTail(storms.back().get());
        }
        // When no name fits, the function returns false and leaves the caller's suffix as it was.
        std::string suffix = "old";
        EXPECT_EQ(DefaultResultSuffix(suffix), c.found) << c.names.front();
        EXPECT_EQ(suffix, c.suffix) << c.names.front();
        // Emptying the list also gives the next case a clean start. The checks above are EXPECTs,
        // so a mismatch still gets here.
        g_RunStorms.RemoveAll();
    }
}

} // namespace

namespace {

TEST_F(DBFieldTest, AValueWiderThanItsColumnWidensItOrIsReported)
{
    // 30 characters in a 12-character column: the column grows to 30 and keeps the whole text.
    const std::string thirty(30, 'a');
    ASSERT_TRUE(m_Text.WriteValue(m_Table, 0, thirty.c_str(), nullptr, nullptr));
    EXPECT_EQ(DBFReadStringAttribute(m_Table, 0, 0), thirty);
    EXPECT_EQ(DBFGetFieldInfo(m_Table, 0, nullptr, nullptr, nullptr), FTString);
    int width = 0;
    // The width is asked from the table itself, which shows that the stored column has grown and
    // not just its descriptor.
    DBFGetFieldInfo(m_Table, 0, nullptr, &width, nullptr);
    EXPECT_EQ(width, 30);

    // 300 characters exceed the widest character column (254): nothing is written, the value is
    // listed and the cell keeps what it held.
    CDBFieldUnfitValues unfit;
    const std::string tooLong(300, 'b');
    // The collector unfit is not passed to WriteValue yet receives the line, so it has to exist
    // before this call.
    EXPECT_FALSE(m_Text.WriteValue(m_Table, 0, tooLong.c_str(), nullptr, nullptr));
    EXPECT_EQ(DBFReadStringAttribute(m_Table, 0, 0), thirty);
    // The message counts records from 1, so record 0 is listed as "record 1".
    EXPECT_EQ(unfit.Lines(), "Name, record 1: 300 characters do not fit the column\r\n");
}

} // namespace
