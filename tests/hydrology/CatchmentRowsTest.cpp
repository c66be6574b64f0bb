// The checks of imported catchment rows and the rows copied to a spreadsheet.

#include "../model/NetworkFixture.h"

#include "exchange/gis/ImportRow.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"

#include <vector>

namespace {

// Feeds import rows to the static check and compares its verdict and report text, then formats one
// catchment under several models and compares the tab-separated rows. The import check goes by
// g_DefaultHydrologicalModel, while the layout of a formatted row follows the catchment's own
// model, so the tests set both. The models are locals of the test bodies: the default pointer
// outlives them, and TearDown clears it before the base class cleans up. The last test asks a
// catchment for its C x A and its paved time through model settings.
class CatchmentRows : public NetworkTest {
protected:
    void TearDown() override
    {
        g_DefaultHydrologicalModel = nullptr;
        NetworkTest::TearDown();
    }
    static ImportRow Row(const std::vector<std::pair<int, std::string>>& cells)
    {
        ImportRow row;
        // Cell 0 is filled here, and a report, where there is one, starts with this name.
        row.SetCell(0, "S1");
        for (const auto& [index, text] : cells) row.SetCell(index, text);
        return row;
    }
};

} // namespace

TEST_F(CatchmentRows, ImportChecksByDefaultModelAndRowKind)
{
    CLossModel rational("R", 4);
    CLossModel okrim("O", 1);
    CLossModel ilcl("I", 2);
    const std::vector<std::pair<int, std::string>> rationalCells = {{1, "N1"}, {2, "1.5"}, {3, "20"}, {4, "30"},
                                                                    {5, "50"}, {6, "5"},   {7, "12"}};
    // Without a default model the row fails with an empty report, not even the name. In the last
    // case cells 15 and 16 both hold 3, yet one marker is expected.
    const struct {
        CLossModel* model;
        std::vector<std::pair<int, std::string>> cells;
        int rowKind;
        bool ok;
        std::string report;
    } cases[] = {
        {nullptr, {{2, "1"}}, 0, false, ""},
        {&rational, rationalCells, 0, true, "S1 "},
        {&rational, {{1, "N1"}, {2, "1"}}, 0, false, "S1 Data is incomplete\r\n"},
        // An area of 0 fails; the report shows the cell between the markers.
        {&okrim, {{2, "0"}}, 0, false, "S1 \t?? 0 ??\r\n"},
        // An empty area passes.
        {&okrim, {{3, "20"}}, 0, true, "S1 \r\n"},
        // A lag of exactly -1 passes without a gutter length; 0.5 passes with one and 2 fails.
        {&okrim, {{18, "-1"}}, 0, true, "S1 \r\n"},
        {&okrim, {{18, "-2"}}, 0, false, "S1 \t?? -2 ??\r\n"},
        {&okrim, {{18, "0.5"}, {19, "30"}}, 0, true, "S1 \r\n"},
        {&okrim, {{18, "2"}, {19, "30"}}, 0, false, "S1 \t?? 2 ??\r\n"},
        // Gutter data are checked only with paved area.
        {&okrim, {{3, "20"}, {21, "60"}}, 0, false, "S1 \t?? 60 ??\r\n"},
        {&okrim, {{21, "60"}}, 0, true, "S1 \r\n"},
        // RAFTS-layout rows: cell 4 is the slope; other layouts stop after cell 3.
        {&okrim, {{4, "40"}}, 8, false, "S1 \t?? 40 ??"},
        {&okrim, {{4, "40"}}, 6, true, "S1 "},
        {&ilcl, {{3, "20"}, {15, "3"}, {16, "3"}}, 0, false, "S1 \t?? 3 ??\r\n"},
    };
    for (const auto& c : cases) {
        g_DefaultHydrologicalModel = c.model;
        std::string report;
        EXPECT_EQ(CCatchment::ValidateImportedRecord(Row(c.cells), report, c.rowKind), c.ok) << c.report;
        EXPECT_EQ(report, c.report);
    }
}

TEST_F(CatchmentRows, SpreadsheetRowsByModel)
{
    Node* node = AddNode("N1", 0, 0);
    CLossModel rational("R", 4);
    rational.m_RationalProcedure = 0;
    rational.m_MinorImperviousC = "0.8";
    rational.m_MajorImperviousC = "0.8";
    rational.m_MinorPerviousC = "0.3";
    rational.m_MajorPerviousC = "0.3";
    g_DefaultHydrologicalModel = &rational;
    CCatchment c;
    c.SetName("S1");
    c.m_Node = node;
    c.m_DataComplete = 1;
    c.m_Model = &rational;
    c.m_Area = 1.5f;
    c.m_PavedPercent = 30.0f;
    c.m_SupplementaryPercent = 10.0f;
    c.m_GrassedPercent = 60.0f;
    c.m_RoofedFraction = 0.5f;
    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 12.0f;
    std::string out;
    c.FormatDataTableRow(out);
    // Without roofs in the procedure the roofed fraction becomes 0.
    EXPECT_EQ(out, "S1\tN1\t1.5000\t0.0\t40.0\t60.0\t5\t12\t0.8\t0.3\r\n");
    // Formatting writes to the object, so the fraction has to be set again before the next
    // procedure. With nothing roofed, the impervious 30 + 10 = 40 stands in one column.
    EXPECT_FLOAT_EQ(c.m_RoofedFraction, 0.0f);

    // One pair that differs is enough to turn both coefficient columns into minor and major pairs.
    rational.m_MajorPerviousC = "0.4";
    out.clear();
    c.FormatDataTableRow(out);
    EXPECT_EQ(out, "S1\tN1\t1.5000\t0.0\t40.0\t60.0\t5\t12\t0.8,0.8\t0.3,0.4\r\n");

    rational.m_RationalProcedure = 2;
    // A quarter of the impervious 40 is roofed: 10.0 for the roofs, 30.0 for the rest, and the
    // coefficient cells stay empty.
    c.m_RoofedFraction = 0.25f;
    c.m_DataLevel = 1;
    out.clear();
    c.FormatDataTableRow(out);
    EXPECT_EQ(out, "S1\tN1\t1.5000\t10.0\t30.0\t60.0\t5\t12\t\t\r\n");

    CLossModel okrim("Okrim", 1);
    g_DefaultHydrologicalModel = &okrim;
    c.m_Model = &okrim;
    c.m_DataLevel = 0;
    c.m_SupplementaryTime = 2.0f;
    // A lag of -1 leaves an empty cell rather than the number, as do the flow-path values at data
    // level 0.
    c.m_LagTime = -1.0f;
    out.clear();
    c.FormatDataTableRow(out);
    EXPECT_EQ(out, "S1\tN1\t1.5000\t30.0\t60.0\t10.0\t5\t12\t2\t\t\t\t\t\t\t\t\t\t\t\t\t\t1\r\n");

    CLossModel rorb("RORB", 6);
    // The default stays Okrim, so the short row shows that the layout follows the catchment's own
    // model.
    c.m_Model = &rorb;
    out.clear();
    c.FormatDataTableRow(out);
    EXPECT_EQ(out, "S1\tN1\t1.5000\t30.0\t0\t1\tRORB\r\n");

    c.m_DataComplete = 0;
    out.clear();
    c.FormatDataTableRow(out);
    EXPECT_EQ(out, "S1\tN1\r\n");
}

TEST_F(CatchmentRows, ProcedureTwoAndFriendsEquationThroughTheModel)
{
    CLossModel rational("R", 4);
    // Under procedure 2 the part times of 5 and 20 minutes do not reduce the area, so even 2
    // minutes gives the stored 0.7.
    rational.m_RationalProcedure = 2;
    CCatchment c;
    c.m_Model = &rational;
    c.m_Area = 2.0f;
    c.m_PavedPercent = 30.0f;
    c.m_SupplementaryPercent = 0.0f;
    c.m_GrassedPercent = 70.0f;
    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 20.0f;
    c.m_RationalTc = 20.0f;
    c.m_RationalCA = 0.7f;
    // Every duration gives the whole C x A.
    for (float t : {2.0f, 10.0f, 25.0f}) EXPECT_FLOAT_EQ(c.GetContributingCA(t), 0.7f) << t;

    CLossModel okrim("O", 1);
    okrim.m_OverlandFlowEquation = 0;
    c.m_Model = &okrim;
    c.m_DataLevel = 1;
    c.m_PavedTime = 2.0f;
    c.m_PavedLength = 50.0f;
    c.m_PavedRoughness = 0.02f;
    c.m_PavedSlope = 2.0f;
    // Friend's equation adds to the entered 2 minutes: 107 x 0.02 x 50^0.333 / 2^0.2 = 7.87 /
    // 1.149 = 6.85.
    EXPECT_NEAR(c.GetPavedTimeOfConcentration(), 2.0f + 6.85f, 0.005f);
}
