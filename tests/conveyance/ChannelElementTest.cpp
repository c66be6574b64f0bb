// What the channels give the rest of the program: the prismatic channel's generated sections and
// capacity, bank levels, data rows, labels and the check of imported rows, section sorting, the
// dialog exchange of the irregular channel, and the records each channel writes into the unsteady
// model.

#include "support/TestSupport.h"
#include "analysis/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/PrismaticChannel.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyNetworkData.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks channel objects through what they hand to other code: sections, levels, texts, dialog
// data and solver records. The fixture starts a fresh project for each test and owns two end
// nodes, which Connect ties to a link and Disconnect releases again. Tests set a channel's fields
// directly, call one operation and compare the result with values worked out by hand. The derived
// fixture adds model arrays with running counters, so that AddToHydraulicModel can be checked for
// the records it fills and the counts it advances. Label, roughness and result settings are
// globals, so a test sets those it depends on before the call.
class ChannelElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Up.SetName("N1");
        m_Down.SetName("N2");
    }
    // The label test switches this global on, and a global outlives the fixture, so it is put back
    // for whichever test runs next.
    void TearDown() override { g_ResultsAvailable = 0; }

    // Makes the link complete without running ValidateData, because the flag is set by hand. The
    // inverts fall 0.6 m over 120 m, which is the 0.50 % slope expected in the data rows. The
    // nodes' own link lists are not touched, so a test that needs an incoming link has to add it
    // itself.
    void Connect(CConveyance& link)
    {
        link.SetName("C9");
        link.m_UpstreamNode = &m_Up;
        link.m_DownstreamNode = &m_Down;
        link.m_Length = 120.0f;
        link.m_UpstreamInvert = 12.0f;
        link.m_DownstreamInvert = 11.4f;
        link.m_ManningN = 0.03f;
        link.m_DataComplete = 1;
    }
    // The nodes belong to the fixture and the link only points at them. Every test that calls
    // Connect also calls this before its link goes out of scope.
    static void Disconnect(CConveyance& link)
    {
        link.m_UpstreamNode = nullptr;
        link.m_DownstreamNode = nullptr;
    }

    // Must stay declared before useServices, whose initialiser calls it. Members are destroyed in
    // reverse order, so the scope also ends while the services still exist.
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    Node m_Up;
    Node m_Down;
};

// The four points are built from left to right out of side slope times depth, base width and side
// slope times depth. In the second case, with slopes 1 and 2, base 3 and depth 1, x runs 0, 0 + 1
// × 1 = 1, 1 + 3 = 4 and 4 + 2 × 1 = 6. Vertical walls give repeated x values, which must be kept
// as separate points.
TEST_F(ChannelElementTest, PrismaticSectionsFromTheDimensions)
{
    struct Case {
        float x1, x2, w, d;
        int roofed;
        std::vector<float> x;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 2.0f, 1.5f, 0, {0.0f, 0.0f, 2.0f, 2.0f}},   // rectangular
        {1.0f, 2.0f, 3.0f, 1.0f, 1, {0.0f, 1.0f, 4.0f, 6.0f}},   // trapezoidal, roofed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        CChannel channel(false);
        Connect(channel);
        channel.m_LeftSlope = c.x1;
        channel.m_RightSlope = c.x2;
        channel.m_BaseWidth = c.w;
        channel.m_Depth = c.d;
        channel.m_Roofed = c.roofed;
        // The channel has no sections of its own until this call generates the upstream and the
        // downstream one, so it must come after the dimensions are set.
        channel.PrepareForRun(nullptr);
        ASSERT_EQ(channel.GetSectionCount(), 2);
        // Section 0 stands at the upstream invert and section 1 at the downstream one. The levels
        // below are exact comparisons, so the expected values are computed in float in the same
        // way.
        const float inverts[2] = {12.0f, 11.4f};
        for (int i = 0; i < 2; ++i) {
            const CCrossSection& s = *channel.GetSection(i);
            EXPECT_EQ(s.m_UserX, c.x);
            EXPECT_EQ(s.m_UserRL, (std::vector<float>{inverts[i] + c.d, inverts[i], inverts[i], inverts[i] + c.d}));
            EXPECT_EQ(s.m_BankLevel, inverts[i] + c.d);
            EXPECT_EQ(s.m_BedLevel, inverts[i]);
            // An open channel carries 999999 as its lid level, which stands for no lid. A roofed
            // one has its lid at the top of the walls.
            EXPECT_EQ(s.m_LidLevel, c.roofed ? inverts[i] + c.d : 999999.0f);
            EXPECT_EQ(s.m_MainN, "0.03");
            EXPECT_EQ(s.m_WorkX.size(), 6u);
        }
        EXPECT_EQ(channel.GetSection(0)->m_ChannelDistance, "0.0");
        EXPECT_EQ(channel.GetSection(1)->m_ChannelDistance, "120");
        EXPECT_EQ(channel.GetBankLevel(), 12.0f + c.d);
        EXPECT_EQ(channel.GetUpstreamBankLevel(), 12.0f + c.d);
        EXPECT_EQ(channel.GetDownstreamBankLevel(), 11.4f + c.d);
        Disconnect(channel);
    }
}

// Manning's formula for the full trapezoid: A = (3 + 6) / 2 × 1 = 4.5 and P = 3 + √2 + √5 =
// 6.65028, so R = 0.67666 and Q = 4.5 × 0.7707 × √0.001 / 0.02 = 5.484 m³/s. A bed without fall
// must give exactly 0.
TEST_F(ChannelElementTest, PrismaticBankfullCapacity)
{
    CChannel channel(false);
    channel.m_LeftSlope = 1.0f;
    channel.m_RightSlope = 2.0f;
    channel.m_BaseWidth = 3.0f;
    channel.m_Depth = 1.0f;
    channel.m_ManningN = 0.02f;
    channel.m_Length = 1000.0f;
    channel.m_UpstreamInvert = 11.0f;
    channel.m_DownstreamInvert = 10.0f;
    EXPECT_NEAR(channel.ComputeBankfullCapacity(), 5.48393, 5e-4);   // A 4.5, P 6.65028 at 0.1 %
    channel.m_DownstreamInvert = 11.0f;
    EXPECT_EQ(channel.ComputeBankfullCapacity(), 0.0f);
}

TEST_F(ChannelElementTest, BankLevelsOfIrregularAndCircularChannels)
{
    CIrregularChannel irregular(false);
    // Without any section there is no bank to report, and -1 is returned instead.
    EXPECT_EQ(irregular.GetBankLevel(), -1.0f);
    irregular.m_UpstreamInvert = 20.0f;
    irregular.m_DownstreamInvert = 19.0f;
    auto& section = irregular.AddSection(std::make_unique<CCrossSection>());
    // The ends stand at 104 and 103. The bank level is the lower of the two, where water would
    // first leave the section.
    section.SetPoints({0.0f, 5.0f, 10.0f}, {104.0f, 100.0f, 103.0f});
    irregular.PrepareForRun(nullptr);
    EXPECT_EQ(section.m_BankLevel, 103.0f);
    EXPECT_EQ(irregular.GetBankLevel(), 103.0f);
    // Without a representative section the first section's own bank level; with one, 3 m above the
    // upstream invert.
    EXPECT_EQ(irregular.GetUpstreamBankLevel(), 103.0f);
    // The index counts from 0, so this selects the only section. Its surveyed bank of 103 then no
    // longer counts: the levels become 20 + 3 = 23 upstream and 19 + 3 = 22 downstream.
    irregular.m_RepresentativeSection = 0;
    EXPECT_EQ(irregular.GetUpstreamBankLevel(), 23.0f);
    EXPECT_EQ(irregular.GetDownstreamBankLevel(), 22.0f);

    CCircularChannel circular(false);
    // The diameter is in millimetres and the invert in metres, so the top of the pipe is 10 + 750
    // / 1000 = 10.75.
    circular.m_UpstreamInvert = 10.0f;
    circular.m_Diameter = 750.0f;
    EXPECT_EQ(circular.GetBankLevel(), 10.75f);
}

// With roughness carried by the cross-sections (mode 1) an irregular channel needs a first section
// whose main channel n reads as at least 0.00001; in the other modes the link's rule alone counts.
// The prismatic channel built on the irregular channel keeps its own rule.
TEST_F(ChannelElementTest, IrregularChannelCompletenessNeedsTheFirstSectionsMainN)
{
    struct Case {
        const char* what;
        int mode;                        // g_CrossSectionFrictionMode
        std::vector<const char*> mainN;  // one section per text
        int complete;
    };
    const Case cases[] = {
        {"n given", 1, {"0.035"}, 1},
        {"no section", 1, {}, 0},
        {"blank n", 1, {""}, 0},
        {"n of 0.00001", 1, {"0.00001"}, 1},
        {"n below 0.00001", 1, {"0.000009"}, 0},
        {"n that is no number", 1, {"n/a"}, 0},
        {"n that is not a number", 1, {"nan"}, 0},
        {"only a later section has an n", 1, {"", "0.035"}, 0},
        {"roughness set 0", 0, {}, 1},
        {"roughness set 2", 2, {""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_CrossSectionFrictionMode = c.mode;
        CIrregularChannel channel(false);
        Connect(channel);
        // Connect has marked the channel complete. Clearing the flag makes sure that a 1 found
        // afterwards was set by ValidateData.
        channel.m_DataComplete = 0;
        for (const char* n : c.mainN) channel.AddSection(std::make_unique<CCrossSection>()).m_MainN = n;
        channel.ValidateData();
        EXPECT_EQ(channel.m_DataComplete, c.complete);
        // A channel without an end node or a length stays incomplete.
        channel.m_Length = 0.0f;
        channel.ValidateData();
        EXPECT_EQ(channel.m_DataComplete, 0);
        Disconnect(channel);
    }

    g_CrossSectionFrictionMode = 1;
    // Roughness mode 1 is now set for both kinds of channel. The prismatic channel has no sections
    // yet, since PrepareForRun has not run, and is still complete because its own Manning's n
    // counts. Setting that n to 0 makes it incomplete.
    g_ChannelFrictionMode = 1;
    CChannel prismatic(false);
    Connect(prismatic);
    prismatic.m_DataComplete = 0;
    prismatic.ValidateData();
    EXPECT_EQ(prismatic.m_DataComplete, 1);
    prismatic.m_ManningN = 0.0f;
    prismatic.ValidateData();
    EXPECT_EQ(prismatic.m_DataComplete, 0);
    Disconnect(prismatic);
}

TEST_F(ChannelElementTest, DataRows)
{
    CChannel prismatic(false);
    Connect(prismatic);
    prismatic.m_BaseWidth = 3.0f;
    prismatic.m_LeftSlope = 1.5f;
    prismatic.m_RightSlope = 2.0f;
    prismatic.m_Depth = 1.2f;
    prismatic.m_Roofed = 1;
    CIrregularChannel irregular(false);
    Connect(irregular);
    CCircularChannel circular(false);
    Connect(circular);
    circular.m_Diameter = 900.0f;

    // The old text shows that a call without the second argument replaces the row.
    std::string row = "old";
    prismatic.FormatDataRow(row);
    EXPECT_EQ(row, "C9\tN1\tN2\tPrismatic\t120\t12\t11.4\t0.50\t3\t1.5\t2\t0.03\t1.2\tYes\r\n");
    // With the second argument 1 a complete channel keeps the text already in the row and adds its
    // cells from the type onwards. An incomplete channel replaces the text even then, as the cases
    // further down show.
    row = "\t\t\t";
    prismatic.m_Roofed = 0;
    prismatic.FormatDataRow(row, 1);
    EXPECT_EQ(row, "\t\t\tPrismatic\t120\t12\t11.4\t0.50\t3\t1.5\t2\t0.03\t1.2\tNo\r\n");

    irregular.FormatDataRow(row);
    EXPECT_EQ(row, "C9\tN1\tN2\tIrregular\t120\t12\t11.4\r\n");
    // -9999 marks an invert that is not set. One unset invert is enough to drop both invert cells
    // from the row.
    irregular.m_UpstreamInvert = -9999.0f;
    irregular.FormatDataRow(row);
    EXPECT_EQ(row, "C9\tN1\tN2\tIrregular\t120\r\n");

    circular.FormatDataRow(row);
    EXPECT_EQ(row, "C9\tN1\tN2\tCircular\t120\t12\t11.4\t0.50\tDia =\t900\t\t0.03\r\n");

    // Incomplete channels: the prismatic channel names the nodes it has, the others only themselves.
    struct Case {
        Node* up;
        Node* down;
        const char* expected;
    };
    // With only a downstream node the upstream cell stays empty instead of being left out, so the
    // downstream name keeps its column. Empty cells at the end of the row are not written.
    const Case cases[] = {{&m_Up, &m_Down, "C9\tN1\tN2\r\n"},
                          {&m_Up, nullptr, "C9\tN1\r\n"},
                          {nullptr, &m_Down, "C9\t\tN2\r\n"},
                          {nullptr, nullptr, "C9\r\n"}};
    prismatic.m_DataComplete = 0;
    for (const Case& c : cases) {
        prismatic.m_UpstreamNode = c.up;
        prismatic.m_DownstreamNode = c.down;
        prismatic.FormatDataRow(row, 1);
        EXPECT_EQ(row, c.expected);
    }
    irregular.m_DataComplete = circular.m_DataComplete = 0;
    irregular.FormatDataRow(row);
    EXPECT_EQ(row, "C9\r\n");
    circular.FormatDataRow(row);
    EXPECT_EQ(row, "C9\r\n");
    Disconnect(prismatic);
    Disconnect(irregular);
    Disconnect(circular);
}

TEST_F(ChannelElementTest, ImportedPrismaticRows)
{
    auto rowOf = [](const std::vector<std::string>& cells) {
        ImportRow row;
        for (std::size_t i = 0; i < cells.size(); ++i) row.SetCell(static_cast<int>(i), cells[i]);
        return row;
    };
    // The cells have the order that FormatDataRow writes: 4 is the length, 5 and 6 the inverts, 7
    // the slope in percent, 8 the base width, 9 and 10 the side slopes, 11 Manning's n, 12 the
    // depth and 13 the roofed answer.
    const std::vector<std::string> good = {"R1", "N1", "N2", "Prismatic", "120", "12", "11.4",
                                           "0.5", "3",  "1.5", "2", "0.03", "1.2", "YES"};
    // One cell of a good row is replaced in each case. The report starts with the channel's name
    // in all of them; a value out of range is added between question marks, while an empty
    // required cell gives the incomplete message instead.
    struct Case {
        int cell;
        const char* value;
        bool ok;
        const char* report;
    };
    const Case cases[] = {
        {13, "YES", true, "R1\r\n"},
        {13, "", true, "R1\r\n"},                                   // the roofed cell is optional
        {7, "-40", true, "R1\r\n"},                                 // the slope is not checked
        {5, "", false, "R1 Data is incomplete\r\n"},
        {4, "0.5", false, "R1\t?? 0.5 ??\r\n"},
        {11, "0.2", false, "R1\t?? 0.2 ??\r\n"},
        {12, "0.1", true, "R1\r\n"},                                // bounds are inclusive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        std::vector<std::string> cells = good;
        cells[static_cast<std::size_t>(c.cell)] = c.value;
        std::string report;
        EXPECT_EQ(CChannel::ValidateImportRow(rowOf(cells), report), c.ok);
        EXPECT_EQ(report, c.report);
    }
    // Every listed cell is tested, however many fail.
    std::vector<std::string> cells = good;
    // Base width and left slope are both out of range, and both must appear in the report in the
    // order of their cells.
    cells[8] = "1000";
    cells[9] = "100";
    std::string report;
    EXPECT_FALSE(CChannel::ValidateImportRow(rowOf(cells), report));
    EXPECT_EQ(report, "R1\t?? 1000 ??\t?? 100 ??\r\n");
}

TEST_F(ChannelElementTest, Labels)
{
    CIrregularChannel irregular(false);
    irregular.SetName("Creek");
    std::string line1, line2;
    COLORREF colour = RGB(255, 255, 255);
    irregular.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "?????");   // incomplete

    irregular.m_DataComplete = 1;
    irregular.m_Length = 250.0f;
    // Makes room for the peaks of one storm. It has to come before m_PeakFlow[0] is written, and
    // the displayed storm index must stay within it.
    irregular.AllocatePeakArrays(1);
    g_DisplayedStormIndex = 0;
    struct Case {
        int mode;
        bool results;
        float flow;
        const char* line1;
        COLORREF colour;
    };
    // Mode 1 shows the peak flow once results exist and the name until then. Flows below 1000 are
    // expected with three significant digits, so 1.2345 gives 1.23 and 123.456 gives 123, while
    // larger ones get five, so 1234.56 gives 1234.6. The colour tells the kinds apart: white for
    // names, yellow for results and green for the channel's own data. A mode without a label of
    // its own gives question marks.
    const Case cases[] = {
        {0, false, 0.0f, "Creek", RGB(255, 255, 255)},
        {1, false, 0.0f, "Creek", RGB(255, 255, 255)},
        {1, true, 1.2345f, "1.23", RGB(255, 255, 0)},
        {1, true, 12345.6f, "12346", RGB(255, 255, 0)},
        {1, true, 123.456f, "123", RGB(255, 255, 0)},
        {1, true, 1234.56f, "1234.6", RGB(255, 255, 0)},
        {2, false, 0.0f, "250", RGB(96, 223, 15)},
        {3, false, 0.0f, "", RGB(96, 223, 15)},
        {7, false, 0.0f, "?????", RGB(96, 223, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        g_IrregularLabelMode = c.mode;
        g_ResultsAvailable = c.results ? 1 : 0;
        irregular.m_PeakFlow[0] = c.flow;
        irregular.GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(colour, c.colour);
    }

    CChannel prismatic(false);
    prismatic.SetName("Drain");
    prismatic.m_DataComplete = 1;
    prismatic.m_Length = 200.0f;
    prismatic.m_UpstreamInvert = 10.0f;
    prismatic.m_DownstreamInvert = 9.5f;
    prismatic.AllocatePeakArrays(1);
    // The prismatic channel has its own mode global and its own modes. Mode 3 is the bed slope,
    // (10 - 9.5) / 200 = 0.25 %, and mode 4 puts the upstream invert on the first line and the
    // downstream one on the second. Large flows are written with three decimals here, unlike on
    // the irregular channel.
    const Case prismaticCases[] = {
        {1, false, 0.0f, "Drain", RGB(255, 255, 255)},
        {1, true, 12.3456f, "12.3", RGB(255, 255, 0)},
        {1, true, 12345.6f, "12345.600", RGB(255, 255, 0)},
        {3, false, 0.0f, "0.25%", RGB(96, 223, 15)},
        {4, false, 0.0f, "10.00m", RGB(96, 223, 15)},
        {5, false, 0.0f, "", RGB(96, 223, 15)},
    };
    for (const Case& c : prismaticCases) {
        SCOPED_TRACE(c.line1);
        g_ChannelLabelMode = c.mode;
        g_ResultsAvailable = c.results ? 1 : 0;
        prismatic.m_PeakFlow[0] = c.flow;
        prismatic.GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(colour, c.colour);
    }
    g_ChannelLabelMode = 4;
    prismatic.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line2, "9.50m");
}

TEST_F(ChannelElementTest, SectionsSortByDistanceWithoutLosingAny)
{
    CIrregularChannel channel(false);
    // The distances are texts but must sort as numbers: as text, 200 would come before 40. Each
    // name ends with the order of insertion, so s402 before s403 shows that equal distances keep
    // their order and that neither is dropped.
    for (const char* distance : {"80", "0", "40", "40", "200"}) {
        auto section = std::make_unique<CCrossSection>();
        section->m_ChannelDistance = distance;
        section->m_Name = std::string("s") + distance + std::to_string(channel.GetSectionCount());
        channel.AddSection(std::move(section));
    }
    channel.SortSectionsByDistance();
    std::vector<std::string> order;
    for (int i = 0; i < channel.GetSectionCount(); ++i) order.push_back(channel.GetSection(i)->m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"s01", "s402", "s403", "s800", "s2004"}));
}

TEST_F(ChannelElementTest, EditDataTakesTheDialogsSections)
{
    // A new channel shows the last section of the irregular channel that enters its upstream node.
    CIrregularChannel upstreamReach(false);
    auto& last = upstreamReach.AddSection(std::make_unique<CCrossSection>());
    last.SetPoints({0.0f, 2.0f, 4.0f}, {3.0f, 1.0f, 2.5f});
    last.m_ChannelDistance = last.m_LOBDistance = last.m_ROBDistance = "300";
    // The list holds a plain pointer to a local channel, so it has to be emptied before that
    // channel goes out of scope. The end of the test does this.
    m_Up.m_IncomingLinks.AddTail(&upstreamReach);

    CIrregularChannel channel(nullptr, CPoint(0, 0));
    channel.m_UpstreamNode = &m_Up;
    g_HydrologicalModels.DeleteAllAndClear();
    g_BasicModelAvailable = 0;

    bool opened = false;
    // The handler stands in for the dialog and runs inside EditData. It first checks what the
    // channel offered and then edits the same data as a person would. The flag opened proves that
    // the handler ran, since its checks would otherwise be skipped unnoticed.
    services.Dialogs().RegisterDialog("CRiverDlg", [&](CDialogData& base) {
        auto& data = dynamic_cast<CRiverDlgData&>(base);
        opened = true;
        EXPECT_EQ(data.m_BasicModelLayout, 0);
        EXPECT_EQ(data.m_Length, "");
        EXPECT_EQ(data.m_UpstreamInvert, "");
        EXPECT_EQ(data.m_Sections.size(), 1u);
        // The copied section came from distance 300 upstream but starts the new channel, so its
        // distances begin again at 0.
        EXPECT_EQ(data.m_Sections[0]->m_ChannelDistance, "0.0");
        EXPECT_EQ(data.m_Sections[0]->m_UserRL, last.m_UserRL);
        // The person adds a section downstream, first in the list, roofs the channel and gives inverts.
        auto added = std::make_unique<CCrossSection>();
        added->SetPoints({0.0f, 1.0f, 2.0f}, {2.0f, 0.5f, 1.5f});
        added->m_ChannelDistance = "150";
        // Inserted in front of the section at distance 0, so the order found after EditData can
        // only come from sorting by distance.
        data.m_Sections.insert(data.m_Sections.begin(), std::move(added));
        data.m_Name = "Creek 2";
        data.m_Length = "150";
        data.m_Roofed = 1;
        data.m_UpstreamInvert = "1";
        data.m_DownstreamInvert = "0.5";
        // The dialog counts sections from 1 and the channel from 0, so the text 2 is stored as
        // index 1.
        data.m_RepresentativeSection = "2";
        data.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(channel.EditData(nullptr));
    EXPECT_TRUE(opened);
    EXPECT_EQ(channel.GetName(), "Creek 2");
    EXPECT_EQ(channel.m_Length, 150.0f);
    ASSERT_EQ(channel.GetSectionCount(), 2);
    EXPECT_EQ(channel.GetSection(0)->m_ChannelDistance, "0.0");
    EXPECT_EQ(channel.GetSection(1)->m_ChannelDistance, "150");
    EXPECT_EQ(channel.GetSection(0)->m_LidLevel, 2.5f);   // the lower end level
    EXPECT_EQ(channel.GetSection(1)->m_LidLevel, 1.5f);
    EXPECT_EQ(channel.m_UpstreamInvert, 1.0f);
    EXPECT_EQ(channel.m_RepresentativeSection, 1);

    // Cancel changes nothing.
    services.Dialogs().RegisterDialog("CRiverDlg", [](CDialogData&) { return IDCANCEL; });
    EXPECT_FALSE(channel.EditData(nullptr));
    EXPECT_EQ(channel.GetSectionCount(), 2);
    m_Up.m_IncomingLinks.RemoveAll();
    channel.m_UpstreamNode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Unsteady model records

class ChannelModelTest : public ChannelElementTest {
protected:
    // The base set-up must be called explicitly, because this override replaces it. The arrays get
    // their size in advance since the channels write records by index, and the counters hold the
    // next free index. The end nodes take indices 0 and 1, so the node count starts at 2 and a new
    // interior node would be number 2.
    void SetUp() override
    {
        ChannelElementTest::SetUp();
        m_Data.m_Nodes.resize(10);
        m_Data.m_Links.resize(10);
        m_Data.m_Conduits.resize(10);
        m_Data.m_Transects.resize(2);
        m_Up.m_ModelIndices.node = 0;
        m_Down.m_ModelIndices.node = 1;
        m_Data.m_Nodes[0].m_InvertLevel = 11.9f;
        m_Data.m_Nodes[1].m_InvertLevel = 11.0f;
        m_Counters.nodes = 2;
    }
    UnsteadyNetworkData m_Data;
    UnsteadyModelCounters m_Counters;
};

TEST_F(ChannelModelTest, IrregularChannelSharesOneTransectOverItsReaches)
{
    CIrregularChannel channel(false);
    Connect(channel);
    for (const char* distance : {"0", "120"}) {
        auto& section = channel.AddSection(std::make_unique<CCrossSection>());
        section.SetPoints({0.0f, 5.0f, 10.0f}, {3.0f, 0.0f, 3.0f});
        section.m_ChannelDistance = distance;
        section.m_ContractionCoef = 0.1f;
        section.m_ExpansionCoef = 0.3f;
    }
    channel.m_RepresentativeSection = 1;
    channel.m_ReachCount = 3;
    // One transect counts as already taken, so the channel must use index 1. The array is enlarged
    // before the call because the links keep pointers into it, which a later resize could leave
    // dangling.
    m_Counters.transects = 1;
    m_Data.m_Transects.resize(3);

    channel.AddToHydraulicModel(0, m_Data, m_Counters);
    EXPECT_EQ(m_Counters.links, 3);
    EXPECT_EQ(m_Counters.conduits, 3);
    EXPECT_EQ(m_Counters.nodes, 4);        // two interior reach nodes
    EXPECT_EQ(m_Counters.transects, 2);
    EXPECT_EQ(channel.m_ModelIndices.transect, 1);
    const UnsteadyLinkRecord& own = m_Data.m_Links[static_cast<std::size_t>(channel.m_ModelIndices.link)];
    // The expected 0.8 equals 0.1 + 0.3 added up over the two sections.
    EXPECT_NEAR(own.m_AverageLoss, 0.8f, 1e-6f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const UnsteadyLinkRecord& link = m_Data.m_Links[static_cast<std::size_t>(i)];
        EXPECT_EQ(link.m_Section.m_Shape, 22);
        EXPECT_EQ(link.m_Section.m_TransectIndex, 1);
        EXPECT_EQ(link.m_Section.m_Transect, &m_Data.m_Transects[1]);
        EXPECT_EQ(link.m_SourceSection, channel.GetSection(1));
        EXPECT_FLOAT_EQ(m_Data.m_Conduits[static_cast<std::size_t>(i)].m_Length, 40.0f);   // m, 120 / 3
    }
    // The offset is the channel's invert above that of the node, 12.0 - 11.9 = 0.1 m, and is found
    // on the first reach.
    EXPECT_NEAR(m_Data.m_Links[static_cast<std::size_t>(channel.m_FirstReachLink)].m_UpstreamOffset, 0.1f, 1e-5f);
    // The shared transect is built from the representative section: a V 10 m wide and 3 m deep,
    // 15 m² = 161.4587 ft² when full.
    const UnsteadyTransectRecord& transect = m_Data.m_Transects[1];
    EXPECT_EQ(transect.m_PointCount, 3);
    EXPECT_NEAR(transect.m_FullDepth, 3.0 / 0.3048, 1e-4);
    EXPECT_NEAR(transect.m_FullArea, 15.0 / (0.3048 * 0.3048), 1e-3);
    EXPECT_NEAR(transect.m_MaxWidth, 10.0 / 0.3048, 1e-4);
    Disconnect(channel);
}

TEST_F(ChannelModelTest, ChannelsLeavingABridgeStartAtItsOutletNode)
{
    m_Up.m_Kind = kKindBridge;
    // A bridge has two model nodes, and a channel leaving it must start at the second. The inverts
    // tell which one was used: node 2 gives an offset of 12.0 - 11.5 = 0.5, node 0 would give 0.1.
    m_Up.m_ModelIndices.secondNode = 2;
    m_Data.m_Nodes[2].m_InvertLevel = 11.5f;
    m_Counters.nodes = 3;
    CIrregularChannel irregular(false);
    Connect(irregular);
    irregular.AddToHydraulicModel(0, m_Data, m_Counters);
    const UnsteadyLinkRecord& link = m_Data.m_Links[0];
    EXPECT_EQ(link.m_UpstreamNode, 2);
    EXPECT_NEAR(link.m_UpstreamOffset, 0.5f, 1e-5f);
    EXPECT_EQ(link.m_DownstreamNode, 1);
    EXPECT_EQ(link.m_Section.m_TransectIndex, 0);
    EXPECT_EQ(link.m_SourceSection, nullptr);   // no representative section chosen
    m_Up.m_Kind = kKindNode;
    Disconnect(irregular);
}

TEST_F(ChannelModelTest, PrismaticChannelWritesATrapezoidInFeet)
{
    CChannel channel(false);
    Connect(channel);
    channel.m_LeftSlope = 1.0f;
    channel.m_RightSlope = 2.0f;
    channel.m_BaseWidth = 3.0f;
    channel.m_Depth = 1.0f;
    // Set to a value other than 0 on purpose, so that the check after the call shows that it was
    // reset.
    channel.m_RepresentativeSection = 1;
    channel.AddToHydraulicModel(0, m_Data, m_Counters);
    EXPECT_EQ(m_Counters.links, 1);
    EXPECT_EQ(m_Counters.conduits, 1);
    EXPECT_EQ(m_Counters.transects, 0);
    EXPECT_EQ(channel.m_RepresentativeSection, 0);
    // A reference into the link array, so the later call to SetModelSection shows through it. The
    // expected values are the metric ones converted: depth 1 m = 3.28084 ft, top width 6 m =
    // 19.68504 ft, area 4.5 m² = 48.4376 ft² and radius 0.67666 m = 2.22002 ft. The section factor
    // is A R^(2/3) = 48.4376 × 1.7018 = 82.430.
    const UnsteadyCrossSection& s = m_Data.m_Links[0].m_Section;
    EXPECT_EQ(s.m_Shape, 5);
    EXPECT_EQ(s.m_TransectIndex, -1);
    EXPECT_NEAR(s.m_FullDepth, 3.280840f, 1e-5f);
    EXPECT_NEAR(s.m_MaxWidth, 19.68504f, 1e-4f);
    EXPECT_NEAR(s.m_FullArea, 48.43760f, 1e-3f);
    EXPECT_NEAR(s.m_FullRadius, 2.220023f, 1e-5f);
    EXPECT_NEAR(s.m_FullSectionFactor, 82.43044f, 2e-3f);
    EXPECT_EQ(s.m_MaxSectionFactor, s.m_FullSectionFactor);
    EXPECT_NEAR(s.m_ShapeParameters[0], 9.84252f, 1e-4f);   // bottom width
    EXPECT_FLOAT_EQ(s.m_ShapeParameters[2], 1.5f);           // (1 + 2) / 2
    EXPECT_NEAR(s.m_ShapeParameters[3], 3.650282f, 1e-6f);   // √2 + √5
    // The engine's trapezoid at full depth gives back the full area and radius written.
    EXPECT_NEAR(SectionAreaAtDepth(s, s.m_FullDepth), s.m_FullArea, 1e-3);
    EXPECT_NEAR(SectionRadiusAtDepth(s, s.m_FullDepth), s.m_FullRadius, 1e-5);
    EXPECT_NEAR(SectionWidthAtDepth(s, s.m_FullDepth), s.m_MaxWidth, 1e-4);
    EXPECT_EQ(m_Data.m_Conduits[0].m_Roughness, 0.03f);
    EXPECT_FLOAT_EQ(m_Data.m_Conduits[0].m_Length, 120.0f);

    // A channel without a base width keeps the smallest width the engine accepts.
    channel.m_BaseWidth = 0.0f;
    channel.SetModelSection(0, 0, -1, m_Data);
    EXPECT_EQ(s.m_ShapeParameters[0], 1e-4f);
    Disconnect(channel);
}

TEST_F(ChannelModelTest, CircularChannelRegistersAsAPipe)
{
    CCircularChannel channel(false);
    Connect(channel);
    channel.m_Diameter = 900.0f;
    // Kept to show that the registration leaves the numbering of pipe names as it was, so later
    // pipes do not skip a number.
    const int pipes = g_PipeNameCounter;
    channel.AddToHydraulicModel(0, m_Data, m_Counters);
    EXPECT_EQ(g_PipeNameCounter, pipes);   // the pipe is made for the registration only
    EXPECT_EQ(m_Counters.links, 1);
    EXPECT_EQ(channel.m_ModelIndices.link, 0);
    EXPECT_EQ(channel.m_FirstReachLink, 0);
    EXPECT_EQ(std::string(m_Data.m_Links[0].m_Name), "C9");
    EXPECT_EQ(m_Data.m_Links[0].m_UpstreamNode, 0);
    EXPECT_EQ(m_Data.m_Links[0].m_DownstreamNode, 1);
    Disconnect(channel);
}

TEST_F(ChannelModelTest, RecordsBeyondTheCountsEndTheModelBuild)
{
    CIrregularChannel channel(false);
    Connect(channel);
    m_Data.m_Transects.clear();   // the run counted no transect for it
    // The channel would need transect 0 of an empty array. The build has to stop with an exception
    // there and not write past the end.
    EXPECT_THROW(channel.AddToHydraulicModel(0, m_Data, m_Counters), std::out_of_range);
    Disconnect(channel);
}

} // namespace
