// The run log: its sections from the results the elements hold after a run, the escaping of names,
// and the suspect-runoff notice. Expected texts are the log's own sentences put together by hand.

#include "RunFixture.h"

#include "analysis/RunLog.h"
#include "app/Globals.h"
#include "hydrology/Catchment.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "view/Globals.h"

namespace {

const RunLogClock kClock{9, 5, 3, 17, 12, 2026};
const std::string kHint =
    "\\line \\line To see more detailed results select the Edit/Copy Results to Spreadsheet menu item, and paste "
    "them into a spreadsheet.";
const std::string kPeril = "\\line \\line \\cf2 IGNORE THESE WARNINGS AT YOUR OWN PERIL.\\cf1";

class RunLogTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        g_ResultsAvailable = 1;
        g_RunStormCount = 1;
        g_RunStormSet = 1;
        g_ResultsVersion = "2020.061";
        g_MinPitFreeboard = 0.15f;
        g_RunLog.clear();
        g_RunLog2 = "previous header";
    }
    CPit* AddPit(const std::string& name)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        network.AddShape(pit);
        return pit;
    }
    std::string Body() const
    {
        const std::string head = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}";
        const std::string tail = "\n\\par }";
        if (g_RunLog.size() < head.size() + tail.size()) return "<no log>";
        return g_RunLog.substr(head.size(), g_RunLog.size() - head.size() - tail.size());
    }
};

// A node whose solution failed, walked first, and pits walked after it: the message box is shown
// and the log still carries every later warning.
TEST_F(RunLogTest, UnconvergedNodeAndSurchargedPitsAreBothInTheLog)
{
    CPit* upwelling = AddPit("P1");
    upwelling->m_SurfaceOverflow = 1;
    CPit* lowFreeboard = AddPit("P2");
    lowFreeboard->m_CapacityLimited = 1;
    AddPit("P3");
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* n = AddNode("N");  // newest: walked first
    TestLink* first = AddLink(a, n, 30.0f, kKindPipe);
    TestLink* second = AddLink(b, n, 30.0f, kKindPipe);
    second->m_DownstreamInvert = 97.5f;
    n->m_IncomingLinks.AddTail(first);
    n->m_IncomingLinks.AddTail(second);
    n->m_HighestLevel = -99999.9f;

    WriteRunLog("Job ", kClock);

    const std::string convergence = "PLUVIX failed to converge to a solution at N.  This may be due to different "
                                    "incoming invert levels.  You could try making them the same.";
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{convergence});
    // Pits in container order P3, P2, P1: P1 upwells, P2 has too little freeboard (0.15 m).
    EXPECT_EQ(Body(), "\\line \\line \\cf2 " + convergence + "\\cf1 " +
                          "Upwelling occurred at: P1\\line Freeboard was less than 0.15m at P2" + kHint + kPeril);
    EXPECT_EQ(g_RunLog2, "Run Log for Job  run at 09:05:03 on 17/12/2026 using version 2020.061");
    ASSERT_EQ(services.Reports().Reports().size(), 1u);
    EXPECT_TRUE(services.Reports().Reports()[0].rich);
    EXPECT_EQ(services.Reports().Reports()[0].text, g_RunLog);
}

TEST_F(RunLogTest, PitSectionCountsAndThresholds)
{
    struct Case {
        const char* what;
        int upwelling, freeboard;
        std::string expected;
    };
    const Case cases[] = {
        {"no problem", 0, 0, "No water upwelling from any pit. Freeboard was adequate at all pits."},
        {"21 upwelling, 30 freeboard", 21, 30,
         "Upwelling occurred at 21 pits.\\line Freeboard was inadequate at a further 30 pits."},
        {"0 upwelling, 21 freeboard", 0, 21, "No water upwelling from any pit.\\line Freeboard was inadequate at 21 pits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        network.DeleteAll(nullptr);
        for (int i = 0; i < c.upwelling; ++i) AddPit("U" + std::to_string(i))->m_SurfaceOverflow = 1;
        for (int i = 0; i < c.freeboard; ++i) AddPit("F" + std::to_string(i))->m_CapacityLimited = 1;
        if (c.upwelling + c.freeboard == 0) AddPit("P");
        WriteRunLog("Job ", kClock);
        EXPECT_EQ(Body(), c.expected + kHint);
    }
}

TEST_F(RunLogTest, NetworkWithoutFindingsWritesOnlyTheHintOrNothing)
{
    AddLink(AddNode("A"), AddNode("B"), 30.0f, kKindPipe);
    CLossModel okrim("Okrim", 1);
    g_DefaultHydrologicalModel = &okrim;
    WriteRunLog("Job ", kClock);
    EXPECT_TRUE(g_RunLog.empty());
    EXPECT_EQ(g_RunLog2, "previous header");
    EXPECT_TRUE(services.Reports().Reports().empty());

    g_DefaultHydrologicalModel = &model;
    WriteRunLog("Job ", kClock);
    EXPECT_EQ(Body(), kHint);
    EXPECT_EQ(services.Reports().Reports().size(), 1u);

    // No results: nothing is written.
    g_RunLog.clear();
    g_ResultsAvailable = 0;
    WriteRunLog("Job ", kClock);
    EXPECT_TRUE(g_RunLog.empty());
}

TEST_F(RunLogTest, WaterLostAtAHeadwallFirst)
{
    AddPit("P1")->m_WaterLost = 1;
    auto* headwall = new CHeadwall();
    headwall->SetName("H1");
    headwall->m_CapacityExceeded = 1;
    network.AddShape(headwall);
    WriteRunLog("Job ", kClock);
    EXPECT_EQ(Body().substr(0, Body().find("No water")),
              "Water was lost from the system at:re H1, P1.  \\cf2 If this water re-enters the system further "
              "downstream you should draw an overflow route from these locations.\\line \\line \\cf1 ");
}

// A name cannot open or close a group or start a control word of the log.
TEST_F(RunLogTest, NamesAreEscaped)
{
    const struct {
        std::string name, escaped;
    } cases[] = {
        {"a\\b", "a\\\\b"},
        {"}{\\rtf1 x", "\\}\\{\\\\rtf1 x"},
        {"Pit \xC3\xA9", "Pit \\u233?"},                       // U+00E9
        {"\xE2\x82\xAC", "\\u8364?"},                          // U+20AC
        {"\xEF\xBF\xBD", "\\u-3?"},                            // U+FFFD, above 32767
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},           // U+1F600 as a surrogate pair
        {"tab\there", "tab\\'09here"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeRichText(c.name), c.escaped) << c.name;

    AddPit("}{\\b P\xC3\xA9")->m_SurfaceOverflow = 1;
    WriteRunLog("Job ", kClock);
    EXPECT_EQ(Body(), "Upwelling occurred at: \\}\\{\\\\b P\\u233?" + kHint);
    // The braces of the log balance: the frame's groups only.
    int depth = 0;
    for (std::size_t i = 0; i < g_RunLog.size(); ++i) {
        if (g_RunLog[i] == '\\') {
            ++i;
            continue;
        }
        if (g_RunLog[i] == '{') ++depth;
        if (g_RunLog[i] == '}') --depth;
        ASSERT_GE(depth, i + 1 < g_RunLog.size() ? 1 : 0) << "group closed early at " << i;
    }
    EXPECT_EQ(depth, 0);
}

// After an unsteady run the log says, per storm, how many sub-steps of the engine reached its limit
// of 15 trials (a storm without any says 0); beyond 20 storms the total and the storm with the most.
// The basic model has no such sub-steps: nothing is said.
TEST_F(RunLogTest, SubStepsAtTheTrialLimitPerStormOfAnUnsteadyRun)
{
    AddPit("P");
    const std::string upwelling = "No water upwelling from any pit. Freeboard was adequate at all pits.";
    const std::string head = "\\line \\line Sub-steps of the unsteady hydraulic model that reached its limit of 15 trials: ";
    g_RunStorms.AddTail(AddStorm("1 in 100 {year}", 10.0f, 5.0f));
    g_RunStorms.AddTail(AddStorm("1 in 100 year 20 min", 20.0f, 5.0f));
    for (int lite : {0, 1}) {
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = lite;
        WriteRunLog("Job ", kClock, {0, 7});
        EXPECT_EQ(Body(), upwelling + head + "0 in 1 in 100 \\{year\\}, 7 in 1 in 100 year 20 min." + kHint);
    }
    g_LiteHydraulics = 0;
    for (int k = 2; k < 25; ++k) g_RunStorms.AddTail(AddStorm("S" + std::to_string(k + 1), 10.0f, 5.0f));
    std::vector<long long> counts(25, 1);
    counts[17] = 4;
    WriteRunLog("Job ", kClock, counts);
    EXPECT_EQ(Body(), upwelling + head + "28 in 25 storms, most (4) in S18." + kHint);
    WriteRunLog("Job ", kClock, std::vector<long long>(25, 0));
    EXPECT_EQ(Body(), upwelling + head + "0 in 25 storms." + kHint);

    g_UnsteadyHydraulics = 0;
    WriteRunLog("Job ", kClock, {0, 7});
    EXPECT_EQ(Body(), upwelling + kHint);
}

// Rainfall on a 1 ha sub-catchment: 60 mm/h for 10 minutes (two 5-minute periods) is
// 1 x 120 x 1 / 2 x (10 / 60) x 1 x 10 = 100 m³. Runoff of ten 1-minute values of q is 600 q m³:
// 0.2 m³/s gives 120 m³ (more than 110.001), 0.18 m³/s gives 108 m³.
TEST_F(RunLogTest, RunoffAboveTheRainfallGivesTheSuspectNotice)
{
    g_ClimateChangeFactor = 1.0f;
    CStorm* storm = AddStorm("S1", 10.0f, 5.0f);
    storm->m_Pattern = {60.0f, 60.0f};
    storm->m_StorageStep = 1.0f;
    g_RunStorms.AddTail(storm);
    g_StepCounts.assign(1, 10);
    auto* catchment = new CCatchment();
    catchment->SetName("C1");
    catchment->m_Area = 1.0f;
    catchment->m_CriticalStormIndex = 0;
    auto* flows = new float[10];
    catchment->m_StormSeries.AddTail(flows);
    network.AddShape(catchment);

    std::fill(flows, flows + 10, 0.18f);
    EXPECT_EQ(CheckRunoffVolume(), 0);
    std::fill(flows, flows + 10, 0.2f);
    EXPECT_EQ(CheckRunoffVolume(), 1);
    WriteRunLog("Job ", kClock);
    EXPECT_EQ(g_RunLog2, "Run Log for Job  run at 09:05:03 on 17/12/2026");
    EXPECT_EQ(Body().substr(0, 15), "\\line \\cf2 The ");
    EXPECT_NE(Body().find("\\line \\line \\cf1 "), std::string::npos);
}

} // namespace
