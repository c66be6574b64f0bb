// The pre-run checks of overflow routes, node inflow links and detention basins on small networks
// built here: the message each rule shows (exact text and box kind), what the answer does and the
// data each rule corrects. Expected texts are the program's own messages; expected levels and
// ratios are worked by hand in the comments.

#include "RunFixture.h"

#include "analysis/PreRunChecks.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// MB_DEFBUTTON2 puts the focus on the second button, No, so pressing Enter declines to go on. The
// two Lite warnings about water running uphill, between pits and out of a basin, use this style,
// and comparing it whole also catches a lost icon or a changed default.
constexpr unsigned kQuestionNoDefault = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// Each test builds a small network with the Add helpers, sets the model flags, queues the answers
// to any questions, calls one of the Check wrappers and then reads the recorded messages and the
// corrected data. The network, the message recorder and the clipboard come from RunTest. The
// helpers are public because RunBasinCases and the case lambdas call them from outside the class.
class PreRunChecksRoutesTest : public RunTest {
protected:
    // The base set-up runs first, so the values assigned after it are the ones in force when a
    // test body starts. Tests change several of these globals freely and count on this function to
    // put them back for the next one.
    void SetUp() override
    {
        RunTest::SetUp();
        // Must not be 0 here: with purpose 0 the questions about steps in bed level are not asked,
        // as the end of StepsInBedLevelAtNodesAreQuestioned shows.
        g_RunPurpose = 7;
        g_EnsembleMode = 0;
        // With 1 the second column of a basin's table is read as surface areas; the case with
        // volumes that stop growing sets 0 to have it read as volumes. AddBasin's tables are
        // written for 1.
        g_BasinStorageByArea = 1;
        g_PitDataFormat = 1;
    }

public:
    // Registers the link at its end nodes as the topology does: routes, pumps and devices among the
    // upstream node's outgoing routes, pipes and channels as its outgoing link.
    template <class Link>
    Link* Wire(Link* link, Node* up, Node* down)
    {
        // The fields must be filled before the link is of use to a check, because the checks walk
        // from nodes to links and back. A caller sets the inverts and sizes before coming here,
        // though they may still be changed until the check is called.
        link->m_IsLink = 1;
        link->m_UpstreamNode = up;
        link->m_DownstreamNode = down;
        // Either end may be null, in which case the link is simply not registered there. The kind
        // decides the place: routes and kinds from kKindPump upward go into a list and can be
        // several, while anything else takes the node's single m_OutgoingLink. A second pipe or
        // channel out of the same node would therefore replace the first.
        if (up) {
            if (link->m_Kind == kKindOverflowRoute || link->m_Kind >= kKindPump)
                up->m_OutgoingRoutes.AddTail(link);
            else
                up->m_OutgoingLink = link;
        }
        // Incoming links of every kind share this one list, in the order they were wired, so a
        // rule on what enters a node has to look at each link's kind.
        if (down) down->m_IncomingLinks.AddTail(link);
        network.AddShape(link);
        return link;
    }

    // The default inverts fall 1 m, from 100.0 to 99.0, so a route made without levels raises
    // neither the flat nor the uphill question. The routing method, slope, crest and weir keep
    // what the constructor gives them, and tests set them on the returned route.
    COverflowRoute* AddRoute(const std::string& name, Node* up, Node* down, float upInvert = 100.0f,
                             float downInvert = 99.0f)
    {
        auto* route = new COverflowRoute();
        route->SetName(name);
        route->m_UpstreamInvert = upInvert;
        route->m_DownstreamInvert = downInvert;
        route->m_Length = 20.0f;
        return Wire(route, up, down);
    }
    // The fixed 300 mm diameter enters several worked numbers: a pipe leaving at 99.9 has its
    // soffit at 99.9 + 0.3 = 100.2, and an orifice of 270 mm against it gives 270 / 300 = 0.9.
    CPipe* AddPipe(const std::string& name, Node* up, Node* down, float upInvert = 99.0f, float downInvert = 98.5f)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_Length = 30.0f;
        pipe->m_Diameter = 300.0f;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        return Wire(pipe, up, down);
    }
    // Uses the fixture's TestLink in place of a real channel, with the kind given by the caller,
    // so the same helper serves plain and multi channels. Wire reads that kind to decide where the
    // link is registered, so it has to be fixed in the constructor.
    TestLink* AddChannel(const std::string& name, Node* up, Node* down, float upInvert, float downInvert,
                         int kind = kKindChannel)
    {
        auto* channel = new TestLink(kind);
        channel->SetName(name);
        channel->m_Length = 30.0f;
        channel->m_UpstreamInvert = upInvert;
        channel->m_DownstreamInvert = downInvert;
        return Wire(channel, up, down);
    }
    // The surface level is text, as the pit stores it, while the ponded depth is a number. A sag
    // pit made with the defaults spills at 100 + 0.3 = 100.3. Pass a depth of 0 where the surface
    // alone should count.
    CPit* AddPit(const std::string& name, int pitKind, const std::string& surface = "100", float pondedDepth = 0.3f)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_IsNode = 1;
        pit->m_PitKind = pitKind;
        pit->m_SurfaceLevelText = surface;
        pit->m_FullDepth = pondedDepth;
        network.AddShape(pit);
        return pit;
    }
    // A basin with no low-level outlet, its table by surface area.
    CDetentionBasin* AddBasin(const std::string& name, std::vector<float> levels, std::vector<float> values)
    {
        // Levels and values are parallel columns and must have the same number of rows. A case
        // that draws a pipe from the basin also has to choose an outlet type, because a pipe from
        // a basin without a low-level outlet is itself an error.
        auto* basin = new CDetentionBasin();
        basin->SetName(name);
        basin->m_IsNode = 1;
        basin->m_StorageLevels = std::move(levels);
        basin->m_StorageValues = std::move(values);
        basin->m_OutletType = CDetentionBasin::kOutletNone;
        network.AddShape(basin);
        return basin;
    }
    // Node and catchment are tied in both directions, since the checks start from the node and the
    // catchment has to lead back to it. The node must not be null. The loss model is passed by
    // address and has to outlive the catchment's use, which is why the fixture keeps the models as
    // members.
    CCatchment* AddCatchment(const std::string& name, Node* node, CLossModel* lossModel)
    {
        auto* catchment = new CCatchment();
        catchment->SetName(name);
        catchment->m_Node = node;
        catchment->m_Model = lossModel;
        node->m_Catchment = catchment;
        network.AddShape(catchment);
        return catchment;
    }
    // The node's own inflow hydrograph, 30 minutes in 5-minute steps, starting at the value.
    static void SetInflowStart(Node* node, float start)
    {
        // Just the first ordinate varies. The 0.5 that follows shows that flow later in the storm
        // is no objection: a RORB route whose upstream hydrograph starts at 0.0001 passes although
        // the next value is 0.5.
        node->m_InflowHydrograph.m_Pattern = {start, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    }

    // Each wrapper calls the check on a new temporary analysis object, so nothing is carried from
    // one call to the next in the object itself. What a second call finds changed is in the
    // network or the globals, which is what the tests of corrected data rely on.
    int CheckRoutes() { return CBasicAnalysis(nullptr).CheckOverflowRouteData(); }
    int CheckNodes() { return CBasicAnalysis(nullptr).CheckNodeInflowLinks(); }
    int CheckBasins() { return CBasicAnalysis(nullptr).CheckBasinData(); }

    std::vector<std::string> Texts() { return services.Messages().Texts(); }

    // The outcome of one case of a table. Without an expected text the check passed and said
    // nothing; otherwise it showed exactly that box, in that style, and returned what it returns
    // after an error (0) or after No to a question (1).
    void ExpectOutcome(int result, const std::string& expected, unsigned style = MB_OK)
    {
        if (expected.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(Texts().empty());
            return;
        }
        // A failed ASSERT leaves this function only, not the calling test, so a table goes on to
        // NextCase and its remaining cases. It also guards the indexing of the first text below.
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], expected);
        EXPECT_EQ(services.Messages().Last().style, style);
        // MB_OK is 0, so the default argument means an error that stops the check. A question lets
        // the check go on when the answer is No, because these questions ask whether to change the
        // data first.
        EXPECT_EQ(result, style == MB_OK ? 0 : 1);
    }
    // Empties the network and the shown messages for the next case of a table.
    void NextCase()
    {
        // Pointers returned by the Add helpers belong to the case just ended and must not be used
        // after this. The function assigns no globals and does not touch the clipboard, so a table
        // whose cases change a global has to set it again for each case.
        network.DeleteAll(nullptr);
        services.Messages().Clear();
    }

    // Catchments and routes hold the addresses of these models, and g_DefaultHydrologicalModel is
    // pointed at them too, so they must stay in place from one case to the next. The tests pair
    // rorb, numbered 6, with routing method 6, and wbnm, numbered 7, with method 7.
    CLossModel rorb{"RORB", 6};
    CLossModel wbnm{"WBNM", 7};
    CLossModel rafts{"RAFTS", 8};
    CLossModel rational{"Rational", 4};
};

// The model is chosen by two flags together: the Lite model is an unsteady one with the second
// flag also set. Each function assigns both, so a test can switch models halfway without keeping
// half of the earlier choice.
void UseBasicModel() { g_UnsteadyHydraulics = 0; g_LiteHydraulics = 0; }
void UseLiteModel() { g_UnsteadyHydraulics = 1; g_LiteHydraulics = 1; }
void UseFullUnsteadyModel() { g_UnsteadyHydraulics = 1; g_LiteHydraulics = 0; }

// ----- CheckOverflowRouteData, step R1: routing methods.

TEST_F(PreRunChecksRoutesTest, RoutingMethodsNeedTheirCatchmentsAndNoStartingFlow)
{
    struct Case {
        const char* what;
        int method;
        std::function<void(PreRunChecksRoutesTest&, Node*, Node*)> prepare;
        std::string expected;   // empty: the route passes
    };
    const std::vector<Case> cases = {
        {"WBNM without a catchment downstream", 7, [](auto&, Node*, Node*) {},
         "Overflow route R uses WBNM routing.  With this, there must be a catchment at node Down using a WBNM "
         "hydrological model."},
        {"WBNM with a RORB catchment downstream", 7, [](auto& t, Node*, Node* down) { t.AddCatchment("C", down, &t.rorb); },
         "Overflow route R uses WBNM routing.  With this, there must be a catchment at node Down using a WBNM "
         "hydrological model."},
        {"WBNM with base flow downstream", 7,
         [](auto& t, Node*, Node* down) {
             // The right catchment is put in place first, so the rule on the downstream model is
             // met and the base flow is the one thing left to refuse.
             t.AddCatchment("C", down, &t.wbnm);
             down->m_BaseFlow = 0.0002f;
         },
         "Overflow route R uses WBNM routing.  With this, there must be no base flow at the downstream node."},
        {"WBNM with a hydrograph starting above zero", 7,
         [](auto& t, Node*, Node* down) {
             t.AddCatchment("C", down, &t.wbnm);
             // 0.0002 is enough to be refused. The RORB cases below put the edge at 0.0001, which
             // still passes.
             SetInflowStart(down, 0.0002f);
         },
         "Overflow route R uses WBNM routing.  With this, the inflow hydrograph for the downstream node must start at "
         "zero."},
        {"RORB with base flow upstream", 6, [](auto&, Node* up, Node*) { up->m_BaseFlow = 0.001f; },
         "Overflow route R uses RORB routing.  With this, there must be no base flow at the upstream node."},
        {"RORB with a hydrograph starting above zero", 6, [](auto&, Node* up, Node*) { SetInflowStart(up, 0.0002f); },
         "Overflow route R uses RORB routing.  With this, the inflow hydrograph for the upstream node must start at "
         "zero."},
        // A start of exactly 0.0001 is not above 0.0001; the default model (initial and continuing
        // loss) is not a RORB model.
        {"RORB taking a default model that is not RORB", 6, [](auto&, Node* up, Node*) { SetInflowStart(up, 0.0001f); },
         "There is a problem with overflow route R.  This uses RORB style routing, but its hydrological model is not a "
         "RORB style model. Please edit the data for this overflow route, and correct it."},
        {"RORB with its own RORB model", 6,
         [](auto& t, Node* up, Node*) {
             // This differs from the case before it just in the model: the same start of 0.0001,
             // but the route brings a RORB model of its own. Together the two show that the
             // refusal came from the model and not from the hydrograph.
             SetInflowStart(up, 0.0001f);
             auto* route = dynamic_cast<COverflowRoute*>(up->m_OutgoingRoutes.GetHead());
             // With the source at 1 the check uses the route's own model. With 0 it would replace
             // m_KcMModel by the default model, and the case would fail for the same reason as the
             // one before it.
             route->m_KcMSource = 1;
             route->m_KcMModel = &t.rorb;
         },
         ""},
        {"storage routing with base flow upstream", 1, [](auto&, Node* up, Node*) { up->m_BaseFlow = 0.01f; },
         "Overflow route R uses storage routing.  With this, there must be no base flow at the upstream node."},
        {"storage routing with a hydrograph starting above zero", 1, [](auto&, Node* up, Node*) { SetInflowStart(up, 0.2f); },
         "Overflow route R uses storage routing.  With this, the inflow hydrograph for the upstream node must start at "
         "zero."},
    };
    UseLiteModel();  // no invert questions (R6) and no step questions (R5) under the lite model
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* up = AddNode("Up");
        Node* down = AddNode("Down");
        COverflowRoute* route = AddRoute("R", up, down);
        route->m_RoutingMethod = c.method;
        // A positive slope keeps the storage-routed cases clear of the rule against flat and
        // uphill slopes, which also refuses an empty slope text.
        route->m_Slope = "1";
        // Runs last, so that a case can override what was set above and can find the route at the
        // head of the upstream node's list.
        c.prepare(*this, up, down);
        const int result = CheckRoutes();
        ExpectOutcome(result, c.expected);
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, RorbRouteOnTheDefaultModelTakesTheDefaultModel)
{
    UseLiteModel();
    Node* up = AddNode("Up");
    COverflowRoute* route = AddRoute("R", up, AddNode("Down"));
    route->m_RoutingMethod = 6;
    route->m_KcMSource = 0;
    // Starts with a model that would be accepted, so the failure below can come only from its
    // being replaced by the default. The replacement stays on the route even though the check
    // returns 0, and it is made again on the next call, where the RORB default passes.
    route->m_KcMModel = &rorb;
    g_DefaultHydrologicalModel = &rafts;
    EXPECT_EQ(CheckRoutes(), 0);
    EXPECT_EQ(route->m_KcMModel, &rafts);

    services.Messages().Clear();
    g_DefaultHydrologicalModel = &rorb;
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_TRUE(Texts().empty());
}

// ----- Step R2, lite model: routes carrying water uphill from pit to pit.

class UphillRoutesReport : public PreRunChecksRoutesTest {
public:
    // A sag pit spilling at 100.0 + 0.3 = 100.3 into a pit whose surface is at the given level.
    void AddUphillRoute(const std::string& name, const std::string& receivingSurface)
    {
        // What makes the route uphill is the levels of the pits: the route's own inverts fall from
        // 100.3 to 100.2. The receiving pit is on grade and is compared by its surface, so a
        // surface of 100.35 is above the spill level of 100.3 while the route itself looks sound.
        CPit* up = AddPit(name + "Up", CPit::kSag, "100", 0.3f);
        CPit* down = AddPit(name + "Down", CPit::kOnGrade, receivingSurface);
        AddRoute(name, up, down, 100.3f, 100.2f);
    }
    // The texts are built from these pieces. Heading, names and closing form the report; the
    // clipboard receives the report with the hint, and the box shows the report with the question
    // and the note. Hint and note appear only when more than one route is listed.
    static constexpr const char* kHeading =
        "The upstream pit's spill level for the following overflow routes is below the receiving pit's surface or spill "
        "level:\n";
    static constexpr const char* kClosing =
        "\r\nWith the Lite hydraulic model, these overflow routes can carry water uphill (creating energy) and this can "
        "produce bad results.  We strongly recommend you change the levels or use the Full Unsteady hydraulic model which "
        "solves the full unsteady flow equations in overflow routes.";
    // Differs from the ordinary closing in saying "Please change" instead of "We strongly
    // recommend you change", because in ensemble mode the user is not offered the choice of going
    // on.
    static constexpr const char* kEnsembleClosing =
        "\r\nWith the Lite hydraulic model, these overflow routes can carry water uphill (creating energy) and this can "
        "produce bad results.  Please change the levels or use the Full Unsteady hydraulic model which solves the full "
        "unsteady flow equations in overflow routes.";
    static constexpr const char* kQuestion = "  Do you want to continue without changes (not recommended)?";
    static constexpr const char* kHint =
        "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the overflow route in PLUVIX (paste "
        "the label into the PLUVIX find box - be careful not to copy leading or trailing spaces).";
    static constexpr const char* kNote =
        "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word processor.  This will help you "
        "find the overflow routes in PLUVIX.";
};

TEST_F(UphillRoutesReport, TwoRoutesGoToTheClipboardAndTheAnswerDecides)
{
    UseLiteModel();
    AddUphillRoute("A", "100.35");
    AddUphillRoute("B", "100.5");
    // Equal levels do not exceed: 100.3 received at a surface of 100.3 is not listed.
    AddUphillRoute("C", "100.3");
    // Walk order is newest first: B before A.
    const std::string report = std::string(kHeading) + "B   A   " + kClosing;

    services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(CheckRoutes(), 1);
    // The question belongs to the box alone, so it must not be in the copied text, and the hint on
    // finding a label belongs to the copy alone.
    EXPECT_EQ(services.Clipboard().Text().value_or(""), report + kHint);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], report + kQuestion + kNote);
    EXPECT_EQ(services.Messages().Last().style, kQuestionNoDefault);

    // The data is unchanged after Yes, so the second call meets the same routes again and the
    // answer is the one difference: No gives 0.
    services.Messages().Clear();
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckRoutes(), 0);
}

TEST_F(UphillRoutesReport, OneRouteShowsTheReportAloneAndLeavesTheClipboard)
{
    UseLiteModel();
    AddUphillRoute("A", "100.35");
    // The text placed beforehand would be lost by a write, and the count of 0 below also shows
    // that the check did not write back the same text. Put, used here by the test, is not counted.
    services.Clipboard().Put(std::string("kept"));
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckRoutes(), 0);
    EXPECT_EQ(services.Clipboard().Text().value_or(""), "kept");
    EXPECT_EQ(services.Clipboard().SetTextCount(), 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], std::string(kHeading) + "A   " + kClosing + kQuestion);
}

TEST_F(UphillRoutesReport, InEnsembleModeTheReportStopsWithoutAQuestion)
{
    UseLiteModel();
    g_EnsembleMode = 1;
    AddUphillRoute("A", "100.35");
    AddUphillRoute("B", "100.35");
    services.Messages().QueueAnswer(IDYES);  // an error box: the answer changes nothing
    EXPECT_EQ(CheckRoutes(), 0);
    // There is no question among the pieces: with two names the clipboard still gets the hint and
    // the box the note, but the box is an error with a single button and the check returns 0
    // whatever was queued.
    const std::string report = std::string(kHeading) + "B   A   " + kEnsembleClosing;
    EXPECT_EQ(services.Clipboard().Text().value_or(""), report + kHint);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], report + kNote);
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK | MB_ICONERROR));
}

TEST_F(UphillRoutesReport, OnGradePitsUpstreamLoseTheirPondedDepth)
{
    UseLiteModel();
    // An on-grade pit at 100.0 with a ponded depth of 0.3 spills at 100.0 once the depth is
    // dropped: a receiving surface of 100.2 is then above it.
    CPit* up = AddPit("Up", CPit::kOnGrade, "100", 0.3f);
    CPit* down = AddPit("Down", CPit::kOnGrade, "100.2");
    AddRoute("R", up, down, 100.0f, 99.9f);
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckRoutes(), 0);
    // The check corrects the data itself, and the 0 stays on the pit although the run is stopped.
    // The receiving pit keeps its 0.3, so the correction concerns the pit a route leaves, not the
    // one it enters.
    EXPECT_EQ(up->m_FullDepth, 0.0f);
    EXPECT_EQ(down->m_FullDepth, 0.3f);
}

// ----- Step R3: routed slopes and the previous-step inflow flag.

TEST_F(PreRunChecksRoutesTest, StorageRoutedRoutesNeedADownhillSlope)
{
    struct Case {
        const char* slope;
        int expected;
    };
    UseBasicModel();
    // The slope is text, and an empty one is refused like 0 or a negative one. The inverts stay at
    // the defaults, 100.0 to 99.0, in every case, so the result depends on the typed slope and not
    // on the fall between the route's ends.
    for (const Case& c : {Case{"0", 0}, Case{"-0.5", 0}, Case{"", 0}, Case{"0.5", 1}}) {
        SCOPED_TRACE(c.slope);
        COverflowRoute* route = AddRoute("R", AddNode("Up"), AddNode("Down"));
        route->m_RoutingMethod = 1;
        route->m_Slope = c.slope;
        EXPECT_EQ(CheckRoutes(), c.expected);
        if (c.expected == 0) {
            ASSERT_EQ(Texts().size(), 1u);
            EXPECT_EQ(Texts()[0], "ERROR: uphill or horizontal slopes are not permitted for overflow routes (R) when using "
                                  "routing in the overflow route.");
        } else {
            EXPECT_TRUE(Texts().empty());
        }
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, RoutedRouteAroundALoopRoutesThePreviousStepInflow)
{
    // Up -> route -> Down, and Down's pipe leads back to Up.
    UseBasicModel();
    // Water leaving the route comes back to its own upstream node through the pipe, so the inflow
    // of a step would depend on the outflow of the same step. Taking the inflow of the previous
    // step breaks that circle, which is what the flag records.
    Node* up = AddNode("Up");
    Node* down = AddNode("Down");
    COverflowRoute* loop = AddRoute("Loop", up, down);
    loop->m_RoutingMethod = 2;
    AddPipe("Back", down, up);
    // The second route uses the same routing method but leads to a node with no way back. Its flag
    // staying 0 shows that the loop, and not the method, sets it.
    Node* other = AddNode("Other");
    COverflowRoute* plain = AddRoute("Plain", other, AddNode("End"));
    plain->m_RoutingMethod = 2;
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_EQ(loop->m_PreviousStepInflow, 1);
    EXPECT_EQ(plain->m_PreviousStepInflow, 0);

    // Under the full unsteady model the flag is not set.
    UseFullUnsteadyModel();
    // Cleared by hand because the earlier call left it at 1. The result of the next call is
    // ignored, since the flag is all that matters here.
    loop->m_PreviousStepInflow = 0;
    loop->m_ReachLength = "20";
    CheckRoutes();
    EXPECT_EQ(loop->m_PreviousStepInflow, 0);
}

TEST_F(PreRunChecksRoutesTest, FullUnsteadyRunPreparesTheRoutes)
{
    // Prepared without a storm, a route's lag counts 5-minute steps: 12 min / 5 + 0.5 = 2.9, so 2.
    Node* up = AddNode("Up");
    COverflowRoute* route = AddRoute("R", up, AddNode("Down"));
    route->m_TravelTime = 12.0f;
    // 7 is a value the lag rule would not give for 12 minutes, so finding it unchanged under the
    // Lite model shows that the route was not prepared, and finding 2 afterwards shows that it
    // was.
    route->m_RoutingLag = 7;
    UseLiteModel();
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_EQ(route->m_RoutingLag, 7);
    UseFullUnsteadyModel();
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_EQ(route->m_RoutingLag, 2);
}

// ----- Step R4, full unsteady model: sag pits spill through a route with a weir.

TEST_F(PreRunChecksRoutesTest, SagPitsWithoutACompleteRouteAreReportedTogether)
{
    UseFullUnsteadyModel();
    const std::string heading = "All sag pits must have an overflow route from the pit.  The following pits have no "
                                "overflow route or the data is incomplete:\r\n";
    const std::string closing = "\r\nPlease fix the data and try again";
    const std::string hint = "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the link in "
                             "PLUVIX (paste the label into the PLUVIX find box - be careful not to copy leading or "
                             "trailing spaces).";
    const std::string note = "\r\n\r\nNote: This report is now on the clipboard.  You can paste it into a word processor.  "
                             "This will help you find the pits in PLUVIX.";

    // Three sag pits stand for three situations: no route at all, a route whose weir is not
    // chosen, and a pump instead of a route. The first two are to be reported.
    CPit* bare = AddPit("Bare", CPit::kSag);
    CPit* noWeir = AddPit("NoWeir", CPit::kSag);
    AddRoute("R1", noWeir, AddNode("D1"), 100.3f, 99.0f)->m_SagWeirType = COverflowRoute::kSagWeirNotSet;
    // This pit must be missing from the report, so a pump counts as a way out of a sag pit. Wire
    // places it in the same list as the overflow routes, which is where the check can find it.
    CPit* pumped = AddPit("Pumped", CPit::kSag);
    auto* pump = new CPump();
    pump->SetName("P1");
    Wire(pump, pumped, AddNode("D2"));
    (void)bare;

    EXPECT_EQ(CheckRoutes(), 0);
    // The pits come newest first, as in the uphill report, so NoWeir stands before Bare although
    // it was added later.
    const std::string report = heading + "NoWeir   Bare   " + closing;
    EXPECT_EQ(services.Clipboard().Text().value_or(""), report + hint);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], report + note);
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK));

    // With the weir chosen only the bare pit is left: the report alone, nothing on the clipboard.
    services.Messages().Clear();
    // Empties the clipboard of the first report. Without this the last line of the test could not
    // tell an old text from a new one.
    services.Clipboard().Put(std::nullopt);
    // Only the weir type changes, and that alone completes the route. One name is left, so the
    // message loses its note and the clipboard stays empty.
    dynamic_cast<COverflowRoute*>(noWeir->m_OutgoingRoutes.GetHead())->m_SagWeirType = COverflowRoute::kSagWeirRectangular;
    EXPECT_EQ(CheckRoutes(), 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], heading + "Bare   " + closing);
    EXPECT_FALSE(services.Clipboard().Text().has_value());
}

// ----- Step R5, full unsteady model.

TEST_F(PreRunChecksRoutesTest, SagPitPondTablesStartAtTheSurfaceAndReachAboveThePond)
{
    struct Case {
        std::vector<float> elevations;
        std::string expected;
    };
    // Surface 100.0, ponded depth 0.3: the table must start within 0.001 of 100.0 and rise more
    // than 0.3 + 0.099 = 0.399 above it; the level named is 100.0 + 0.3 + 0.1 = 100.4.
    const std::vector<Case> cases = {
        {{100.0005f, 100.5f}, ""},
        {{100.002f, 100.5f}, "Please check the storage data for Sag.  The first line in the table should be at Elev 100."},
        {{100.0f, 100.35f},
         "Please check the table of elevation vs surface area for Sag.  The table should extend above the expected the "
         "maximum ponded level (certainly above 100.4 for the Full Unsteady hydraulic model)."},
        {{100.0f, 100.41f}, ""},
        // A pond table without rows cannot start at the surface.
        {{}, "Please check the storage data for Sag.  The first line in the table should be at Elev 100."},
    };
    UseFullUnsteadyModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CPit* pit = AddPit("Sag", CPit::kSag, "100", 0.3f);
        // Without this flag the table would not be looked at as a pond table. The areas are given
        // as many rows as the elevations, so the case with no rows has both columns empty.
        pit->m_HasPondTable = 1;
        pit->m_PondElevations = c.elevations;
        pit->m_PondAreas = std::vector<float>(c.elevations.size(), 10.0f);
        COverflowRoute* route = AddRoute("R", pit, AddNode("Down"), 100.3f, 99.0f);
        // The weir must be chosen, or the earlier rule on sag pits without a complete route would
        // stop the check before it reached the table.
        route->m_SagWeirType = COverflowRoute::kSagWeirRectangular;
        ExpectOutcome(CheckRoutes(), c.expected);
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, FullUnsteadyRunFreesTheLinksSecondResultLists)
{
    UseFullUnsteadyModel();
    TestLink* channel = AddChannel("C", AddNode("Up"), AddNode("Down"), 99.0f, 98.0f);
    // The list holds arrays made with new[], one for each storm, and m_CurrentSecondSeries merely
    // points at one of them. Freeing the arrays therefore has to clear that pointer as well, or
    // whatever shows the series next would read freed memory.
    channel->m_SecondSeriesPerStorm.AddTail(new float[4]());
    channel->m_SecondSeriesPerStorm.AddTail(new float[4]());
    channel->m_CurrentSecondSeries = channel->m_SecondSeriesPerStorm.GetTail();
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_TRUE(channel->m_SecondSeriesPerStorm.IsEmpty());
    // The shown series was one of the freed arrays: it must not be left pointing at it.
    EXPECT_EQ(channel->m_CurrentSecondSeries, nullptr);

    // The other models keep them.
    UseLiteModel();
    // The list was emptied by the first call, so the count of 1 afterwards is this array, left
    // alone under the Lite model.
    channel->m_SecondSeriesPerStorm.AddTail(new float[4]());
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_EQ(channel->m_SecondSeriesPerStorm.GetCount(), 1);
}

TEST_F(PreRunChecksRoutesTest, RoutesOutOfOnGradePitsLeaveAtTheSurface)
{
    struct Case {
        const char* what;
        // The version decides between an error and a question for the same levels. The cases place
        // the change between 2020.03, which asks, and 2020.04, which stops the run.
        double version;
        std::vector<float> inverts;   // upstream inverts of the pit's routes, in list order
        std::string expected;         // the one message; empty: none
        unsigned style;
    };
    // Surface 100.0: a route is high above 100.001 and low below 99.999.
    const std::vector<Case> cases = {
        {"one high route, current procedures", 2020.061, {100.5f},
         "The upstream invert level for R1 should match the surface level at P.  Please fix this to continue.", MB_OK},
        {"two high routes, current procedures, told once at the last", 2020.04, {100.5f, 100.2f},
         "The upstream invert levels for overflow routes out of P seem too high compared with the surface level at P.  At "
         "least one should be at the pit surface level.  Please fix this to continue.",
         MB_OK},
        {"one high route, older procedures", 2020.03, {100.5f},
         "The upstream invert level for R1 should match the surface level at P.  Do you want to fix this now?", MB_YESNO},
        {"two high routes, older procedures", 2019.0, {100.5f, 100.2f},
         "The upstream invert levels for overflow routes out of P seem too high compared with the surface level at P.  At "
         "least one should be at the pit surface level.  Do you want to fix this now?",
         MB_YESNO},
        {"one route at the surface", 2020.061, {100.0005f}, "", MB_OK},
        {"a high route beside one at the surface", 2020.061, {100.5f, 100.0f}, "", MB_OK},
        {"one low route", 2020.061, {99.5f},
         "Warning:  The upstream invert level (99.500) for overflow R1 seems too low compared with the surface level "
         "(100.000) at P.  Do you want to check it now?",
         MB_YESNO},
        {"a low route among two", 2020.061, {100.0f, 99.5f},
         "Warning:  Some upstream invert levels for overflow routes out of P seem too low compared with the surface level "
         "at P.  Do you want to check them now?",
         MB_YESNO},
    };
    UseFullUnsteadyModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ProceduresVersion = c.version;
        // A ponded depth of 0 makes the surface the one level of the pit that matters. 100.0005
        // lies within 0.001 of it and counts as being at the surface.
        CPit* pit = AddPit("P", CPit::kOnGrade, "100", 0.0f);
        Node* down = AddNode("Down");
        for (std::size_t i = 0; i < c.inverts.size(); ++i)
            AddRoute("R" + std::to_string(i + 1), pit, down, c.inverts[i], 98.0f);
        // No to a question lets the check go on; an error stops it.
        services.Messages().QueueAnswer(IDNO);
        const int result = CheckRoutes();
        ExpectOutcome(result, c.expected, c.style);
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, YesToAnInvertQuestionStopsTheCheck)
{
    UseFullUnsteadyModel();
    g_ProceduresVersion = 2019.0;
    CPit* pit = AddPit("P", CPit::kOnGrade, "100", 0.0f);
    AddRoute("R1", pit, AddNode("Down"), 100.5f, 98.0f);
    // The same levels and version range as a case above that goes on after No. Yes means the user
    // wants to mend the levels, so the check returns 0 at once and the count of 1 shows that no
    // further question follows.
    services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(CheckRoutes(), 0);
    EXPECT_EQ(services.Messages().Count(), 1);
}

TEST_F(PreRunChecksRoutesTest, StepsInBedLevelAtNodesAreQuestioned)
{
    struct Case {
        const char* what;
        float in;         // downstream invert of the channel in
        float out;        // upstream invert of the channel out
        int nodeKind;
        std::vector<std::string> expected;
    };
    const std::string stepUp =
        "Levels at N look suspect.  There is a step up from In (RL 99.000) to Out (RL 99.500).  Such steps have been "
        "known to cause numerical instabilites. Unless the step really exists, we recommend you change the levels to "
        "remove this step.    Do you want to adjust these levels before proceeding further?";
    const std::string bedUp = "Levels at N look suspect.  There is a step up in bed level from RL 99.000 to RL 99.500.  "
                              "Do you want to adjust these levels before proceeding further?";
    const std::string bedDown =
        "Levels at N look suspect.  There is a step down in bed level from RL 99.000 to RL 98.990.  Such steps have been "
        "known to cause numerical instabilites.  Unless the step really exists, we recommend you change the bed levels to "
        "remove this step.  Do you want to adjust these levels before proceeding further?";
    const std::vector<Case> cases = {
        // A plain node is asked twice about a step up.
        {"step up at a plain node", 99.0f, 99.5f, kKindNode, {stepUp, bedUp}},
        {"step down of 0.0005", 99.0f, 98.9995f, kKindNode, {}},
        {"step down of 0.01", 99.0f, 98.99f, kKindNode, {bedDown}},
        // A detention basin is not asked the first question (and the bed questions are for plain
        // nodes only).
        {"step up at a basin", 99.0f, 99.5f, kKindDetentionBasin, {}},
    };
    UseFullUnsteadyModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The basin's table starts at 99.0, level with the channel coming in, so the basin itself
        // gives no other reason for a message.
        Node* node = c.nodeKind == kKindNode ? AddNode("N") : AddBasin("N", {99.0f, 101.0f}, {10.0f, 10.0f});
        AddChannel("In", AddNode("Top"), node, 99.5f, c.in);
        AddChannel("Out", node, AddNode("End"), c.out, 98.0f);
        // Two answers are needed because a step up at a plain node brings two boxes, one naming
        // the links and one naming the bed levels. With No to both the check passes.
        services.Messages().QueueAnswer(IDNO);
        services.Messages().QueueAnswer(IDNO);
        const int result = CheckRoutes();
        EXPECT_EQ(result, 1);
        // Comparing the whole list fixes the number and the order of the questions as well as
        // their wording. It also shows the tolerance: a drop of 0.0005 is passed over and one of
        // 0.01 is questioned.
        EXPECT_EQ(Texts(), c.expected);
        NextCase();
    }

    // Outside a run (purpose 0) nothing is asked.
    g_RunPurpose = 0;
    Node* node = AddNode("N");
    // The levels are those of the first case in the table, a rise from 99.0 to 99.5 at a plain
    // node, which brought two questions there. The purpose is the one thing that differs.
    AddChannel("In", AddNode("Top"), node, 99.5f, 99.0f);
    AddChannel("Out", node, AddNode("End"), 99.5f, 98.0f);
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PreRunChecksRoutesTest, TheWayOutOfANodeWithoutAnOutgoingLinkIsItsLowestRoute)
{
    // N has a channel in at 99.0 and two routes out at 99.7 and 99.4: the lowest route (R2) is
    // the way out; the kinds differ (channel in, routes out), so only the first question is asked.
    UseFullUnsteadyModel();
    Node* node = AddNode("N");
    AddChannel("In", AddNode("Top"), node, 99.5f, 99.0f);
    Node* down = AddNode("Down");
    // The higher route is wired first, so taking the first one in the list would name R1 and
    // 99.700. The expected text names R2 at 99.400, 0.4 above the channel coming in.
    AddRoute("R1", node, down, 99.7f, 98.0f);
    AddRoute("R2", node, down, 99.4f, 98.0f);
    services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(CheckRoutes(), 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Levels at N look suspect.  There is a step up from In (RL 99.000) to R2 (RL 99.400).  Such "
                          "steps have been known to cause numerical instabilites. Unless the step really exists, we "
                          "recommend you change the levels to remove this step.    Do you want to adjust these levels "
                          "before proceeding further?");
}

// ----- Step R6, basic and full unsteady models: route inverts.

TEST_F(PreRunChecksRoutesTest, RouteInvertsAgainstThePitsAtTheirEnds)
{
    struct Case {
        const char* what;
        double version;
        float upInvert;
        float downInvert;
        bool sagUpstream;
        bool pitDownstream;
        std::string expected;
        unsigned style;
    };
    // The sag pit: surface 100.0, ponded depth 0.3, spill level 100.3. The pit downstream: surface 99.0.
    const std::vector<Case> cases = {
        {"above the spill level", 2020.061, 100.5f, 99.2f, true, false,
         "ERROR:  The upstream invert level (100.500) for R seems too high compared with the spill level (100.300) at Sag.  "
         "Please fix this to continue",
         MB_OK},
        {"above the spill level, older procedures", 2018.0, 100.5f, 99.2f, true, false,
         "ERROR:  The upstream invert level (100.500) for R seems too high compared with the spill level (100.300) at Sag.  "
         "Change it now?",
         MB_YESNO},
        {"at the spill level", 2020.061, 100.3f, 99.2f, true, false, "", MB_OK},
        {"below the receiving pit's surface", 2020.061, 99.5f, 98.9f, false, true,
         "Error:  The downstream invert level (98.900) for R seems too low compared with the downstream pit surface level "
         "(99.000) at Pit.  Please fix this to continue",
         MB_OK},
        {"below the receiving pit's surface, older procedures", 2020.0, 99.5f, 98.9f, false, true,
         "Error:  The downstream invert level (98.900) for R seems too low compared with the downstream pit surface level "
         "(99.000) at Pit.  Do you want to fix it now?",
         MB_YESNO},
        {"uphill", 2020.061, 99.0f, 99.5f, false, false,
         "Warning:  Overflow Route R has an uphill slope which may cause numerical instability. Do you wish to check the "
         "levels?",
         MB_YESNO},
        {"flat", 2020.061, 99.0f, 99.0f, false, false,
         "Warning:  Overflow Route R is flat (zero slope). Do you wish to check the levels?", MB_YESNO},
        // Unset inverts are compared as stored.
        {"both unset", 2020.061, -9999.0f, -9999.0f, false, false,
         "Warning:  Overflow Route R is flat (zero slope). Do you wish to check the levels?", MB_YESNO},
    };
    UseBasicModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ProceduresVersion = c.version;
        // An end that a case does not test is a plain node, so that a single rule can object: the
        // sag pit brings the rule on its spill level and the on-grade pit the rule on its surface.
        // Both fall away for the uphill and flat cases, which compare the route's two inverts with
        // each other.
        Node* up = c.sagUpstream ? static_cast<Node*>(AddPit("Sag", CPit::kSag, "100", 0.3f)) : AddNode("Up");
        Node* down = c.pitDownstream ? static_cast<Node*>(AddPit("Pit", CPit::kOnGrade, "99", 0.0f)) : AddNode("Down");
        AddRoute("R", up, down, c.upInvert, c.downInvert);
        services.Messages().QueueAnswer(IDNO);
        const int result = CheckRoutes();
        ExpectOutcome(result, c.expected, c.style);
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, YesToTheFlatRouteQuestionStopsAndTheLiteModelDoesNotAsk)
{
    UseBasicModel();
    AddRoute("R", AddNode("Up"), AddNode("Down"), 99.0f, 99.0f);
    services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(CheckRoutes(), 0);

    services.Messages().Clear();
    // The same flat route passes without a word under the Lite model, so the question belongs to
    // the model and not to the data. Other tests here use the Lite model for that very reason.
    UseLiteModel();
    EXPECT_EQ(CheckRoutes(), 1);
    EXPECT_TRUE(Texts().empty());
}

// ----- CheckNodeInflowLinks.

TEST_F(PreRunChecksRoutesTest, PlainNodesOfStorageRoutingCatchmentsTakeOnlyTheirStreams)
{
    struct Case {
        const char* what;
        std::function<void(PreRunChecksRoutesTest&)> build;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"WBNM node with two links in",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.wbnm);
             // Both routes use WBNM routing, which suits the catchment, so their number is the one
             // thing wrong.
             t.AddRoute("R1", t.AddNode("A"), n)->m_RoutingMethod = 7;
             t.AddRoute("R2", t.AddNode("B"), n)->m_RoutingMethod = 7;
         },
         "You must have one overflow route only into node N"},
        {"RAFTS node with a pipe in",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.rafts);
             t.AddPipe("P", t.AddNode("A"), n);
         },
         "You must have one overflow route or pump and nothing else into node N"},
        {"WBNM node with a translation route in",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.wbnm);
             // The route keeps the routing method it was constructed with. It is the only link in,
             // so the rule on the number of links is met and the method is what gets refused.
             t.AddRoute("R1", t.AddNode("A"), n);
         },
         "Overflow Route R1 uses a routing method inconsistent with WBNM routing used by Catchment C."},
        {"WBNM node with a WBNM route in",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.wbnm);
             t.AddRoute("R1", t.AddNode("A"), n)->m_RoutingMethod = 7;
         },
         ""},
        {"RORB node with a pipe out",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.rorb);
             // RORB is the mirror of WBNM and RAFTS here: its rules look at what leaves the node,
             // so the link is drawn out of N and not into it.
             t.AddPipe("P", n, t.AddNode("B"));
         },
         "You must have one overflow route and nothing else from node N"},
        {"RORB node without a route out",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.rorb);
         },
         "You must have one and only one overflow route from node N"},
        {"RORB node with two routes out",
         [](auto& t) {
             Node* n = t.AddNode("N");
             t.AddCatchment("C", n, &t.rorb);
             Node* b = t.AddNode("B");
             t.AddRoute("R1", n, b);
             t.AddRoute("R2", n, b);
         },
         "You must have one and only one overflow route from node N"},
        {"multi channel into a free outlet",
         [](auto& t) {
             Node* n = t.AddNode("N");
             n->m_OutletLevels.AddTail(new float(101.0f));
             // One free level among several is enough for the refusal: the first level, 101.0, is
             // a proper one and the second, -9999, stands for free discharge.
             n->m_OutletLevels.AddTail(new float(-9999.0f));
             t.AddChannel("M", t.AddNode("A"), n, 100.0f, 99.0f, kKindMultiChannel);
         },
         "ERROR: You cannot specify free discharge from a multi channel.  You must specify water level(s) at node N."},
        {"multi channel into an outlet free for one ensemble",
         [](auto& t) {
             g_EnsembleMode = 1;
             Node* n = t.AddNode("N");
             // In ensemble mode the ensemble levels are the ones judged. The plain list is free in
             // this case and in the next, yet the next one passes, so the refusal here comes from
             // the second ensemble level.
             n->m_OutletLevels.AddTail(new float(-9999.0f));
             n->m_EnsembleOutletLevels.AddTail(new float(101.0f));
             n->m_EnsembleOutletLevels.AddTail(new float(-9999.0f));
             t.AddChannel("M", t.AddNode("A"), n, 100.0f, 99.0f, kKindMultiChannel);
         },
         "ERROR: You cannot specify free discharge from a multi channel.  You must specify water level(s) at node N."},
        {"multi channel into an outlet with a level for each ensemble",
         [](auto& t) {
             g_EnsembleMode = 1;
             Node* n = t.AddNode("N");
             n->m_OutletLevels.AddTail(new float(-9999.0f));
             n->m_EnsembleOutletLevels.AddTail(new float(101.0f));
             t.AddChannel("M", t.AddNode("A"), n, 100.0f, 99.0f, kKindMultiChannel);
         },
         ""},
        {"multi channel into an outlet with levels",
         [](auto& t) {
             Node* n = t.AddNode("N");
             n->m_OutletLevels.AddTail(new float(101.0f));
             t.AddChannel("M", t.AddNode("A"), n, 100.0f, 99.0f, kKindMultiChannel);
         },
         ""},
        {"route into a sealed node",
         [](auto& t) {
             // N has a pipe in and a pipe out and nothing else but the route, which is what makes
             // it sealed. The pipe out matters: without it the node would not have pipes on both
             // sides.
             Node* n = t.AddNode("N");
             t.AddPipe("In", t.AddNode("A"), n);
             t.AddRoute("R", t.AddNode("B"), n);
             t.AddPipe("Out", n, t.AddNode("C"));
         },
         "You cannot have an overflow route into a sealed node (ie a node with pipes only in and out).  See N.  Please fix "
         "this and try again"},
    };
    UseBasicModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases switch ensemble mode on inside their build function, and NextCase does not
        // switch it off, so it is cleared before each case is built.
        g_EnsembleMode = 0;
        c.build(*this);
        const int result = CheckNodes();
        ExpectOutcome(result, c.expected);
        NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, WbnmNodeRulesBelongToTheBasicModel)
{
    UseLiteModel();
    Node* n = AddNode("N");
    AddCatchment("C", n, &wbnm);
    // Two pipes into a node with a WBNM catchment break both the rule on the number of links and
    // the rule on their kind under the basic model. The Lite model lets them pass.
    AddPipe("P1", AddNode("A"), n);
    AddPipe("P2", AddNode("B"), n);
    EXPECT_EQ(CheckNodes(), 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PreRunChecksRoutesTest, NodeWithoutSurfaceLevelIsNamedOnceForEachPipeIn)
{
    UseBasicModel();
    Node* n = AddNode("N");
    n->m_SurfaceLevelText = "";
    AddPipe("P1", AddNode("A"), n);
    AddPipe("P2", AddNode("B"), n);
    // The channel shows that pipes alone bring the message: three links enter N but the text
    // appears twice. It also shows that the check goes on after the first message and returns 0 at
    // the end.
    AddChannel("C", AddNode("D"), n, 100.0f, 99.0f);
    EXPECT_EQ(CheckNodes(), 0);
    const std::string text = "Please specify a surface level for node N.  Then try again.";
    EXPECT_EQ(Texts(), (std::vector<std::string>{text, text}));
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK | MB_ICONERROR));
}

// ----- CheckBasinData.

struct BasinCase {
    const char* what;
    // Receives the basin before the check and may change it, draw links to it or set globals. The
    // messages in these tables are plain errors, so no style is stored.
    std::function<void(PreRunChecksRoutesTest&, CDetentionBasin&)> prepare;
    std::string expected;   // empty: the basin passes
};

// Puts each case on a new copy of the same sound basin, lets the case spoil one thing and compares
// the outcome. It does not set the hydraulic model: the caller chooses it, or each case does so
// for itself.
void RunBasinCases(PreRunChecksRoutesTest& t, const std::vector<BasinCase>& cases)
{
    for (const BasinCase& c : cases) {
        SCOPED_TRACE(c.what);
        // These three are set again each time because cases change them: one makes the Rational
        // model the default, one selects the old pit data and one has the tables read as volumes.
        g_DefaultHydrologicalModel = &t.model;
        g_PitDataFormat = 1;
        g_BasinStorageByArea = 1;
        // Sound as it stands: levels rise by 1 m and areas by 50 at each row, and there is neither
        // an outlet nor a link. A case with an empty expected text relies on that.
        CDetentionBasin* basin = t.AddBasin("B", {100.0f, 101.0f, 102.0f}, {100.0f, 150.0f, 200.0f});
        c.prepare(t, *basin);
        // The check is an argument, so it has run to its end before ExpectOutcome reads the
        // messages.
        t.ExpectOutcome(t.CheckBasins(), c.expected);
        t.NextCase();
    }
}

TEST_F(PreRunChecksRoutesTest, BasinTablesAndOutletsUnderTheBasicModel)
{
    UseBasicModel();
    // The first two cases bracket the tolerance on rising levels: a second level 0.00005 below the
    // first is passed over and one 0.0002 below is refused. Each later case keeps to the earlier
    // rules, so that the message it expects is the first one raised.
    const std::vector<BasinCase> cases = {
        {"a second level 0.00005 below the first",
         [](auto&, CDetentionBasin& b) { b.m_StorageLevels = {100.0f, 99.99995f, 101.0f}; }, ""},
        {"a second level 0.0002 below the first",
         [](auto&, CDetentionBasin& b) { b.m_StorageLevels = {100.0f, 99.9998f, 101.0f}; },
         "ERROR: The storage table for B must have elevations increasing down the table.  Pease edit the data for this "
         "basin and see lines 1 and 2 in the table."},
        {"one row",
         [](auto&, CDetentionBasin& b) {
             b.m_StorageLevels = {100.0f};
             b.m_StorageValues = {100.0f};
         },
         "Please provide Elevation vs Storage data for B and try again."},
        {"pit/sump outlet with the old pit data",
         [](auto&, CDetentionBasin& b) {
             g_PitDataFormat = 0;
             b.m_OutletType = CDetentionBasin::kOutletPitOrSump;
         },
         "B has a Pit/Sump low level outlet.  This model uses the old style pit inlet capacities (CAP1 etc).  These are not "
         "compatible with this type of basin outlet.  Please change the basin outlet type or change to the newer style of "
         "pit data base.\n\nIf you want to change to the newer style pit data base type, you should choose 'Run / "
         "Advanced Design' and follow the prompts."},
        {"Rational Method", [](auto& t, CDetentionBasin&) { g_DefaultHydrologicalModel = &t.rational; },
         "Detention Basins cannot be analysed in a Rational Method model.  Please remove them and try again."},
        {"no outlet but a pipe drawn",
         [](auto& t, CDetentionBasin& b) { t.AddPipe("P", &b, t.AddNode("D")); },
         "B is specified as having no low level outlet, but P is drawn from the basin.  This is ambiguous.  Please resolve "
         "this, and try again"},
        {"HED without a pipe out", [](auto&, CDetentionBasin& b) { b.m_HighEarlyDischarge = 1; },
         "ERROR:  You must draw a pipe out of every HED basin (e.g. B).  Please draw a pipe or change it to a normal (non "
         "HED) basin."},
        {"spill crest below the floor",
         [](auto& t, CDetentionBasin& b) { t.AddRoute("R", &b, t.AddNode("D"), 100.0f, 99.0f)->m_CrestLevel = 99.5f; },
         "ERROR:  Weir Crest Level (99.500) in Overflow R must not be lower than the bottom of its upstream detention "
         "basin.   Please fix this to continue."},
        {"HED crest at the spill crest",
         [](auto& t, CDetentionBasin& b) {
             // The overflow crest equals the HED crest, both at 101.0, and is refused although the
             // message speaks of a level below, so the spill crest has to be strictly higher. The
             // culvert outlet and the pipe are there to satisfy the rule that such a basin needs a
             // pipe out.
             b.m_HighEarlyDischarge = 1;
             b.m_HedCrestLevel = 101.0f;
             b.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
             t.AddPipe("P", &b, t.AddNode("D"), 100.0f, 99.0f);
             t.AddRoute("R", &b, t.AddNode("E"), 101.0f, 100.0f)->m_CrestLevel = 101.0f;
         },
         "ERROR: The spill level for R is below the High Early Discharge crest level.  You should lower the crest level, "
         "or raise the overflow route spill level, then try again."},
        {"pit/sump outlet without a pipe",
         [](auto& t, CDetentionBasin& b) {
             b.m_OutletType = CDetentionBasin::kOutletPitOrSump;
             // A channel takes the place of the outgoing link, so the basin is not without an
             // outlet, but it is not a pipe and a pit/sump outlet needs one.
             t.AddChannel("C", &b, t.AddNode("D"), 100.0f, 99.0f);
         },
         "ERROR: B has a low level pit/sump outlet and as such must have a pipe drawn from the basin.  Please fix this "
         "error and try again."},
        // Soffit 99.9 + 0.3 = 100.2 above the sump at 100.1.
        {"pit/sump outlet pipe above the sump",
         [](auto& t, CDetentionBasin& b) {
             b.m_OutletType = CDetentionBasin::kOutletPitOrSump;
             b.m_GrateLevel = "100.1";
             t.AddPipe("P", &b, t.AddNode("D"), 99.9f, 99.0f);
         },
         "ERROR: B has a low level outlet pit/sump at RL 100.100.  The outlet pipe must be below this level.  Please fix "
         "this error and try again."},
        {"pipe in below the sump",
         [](auto& t, CDetentionBasin& b) {
             b.m_OutletType = CDetentionBasin::kOutletPitOrSump;
             // The grate at 100.5 clears the outlet pipe's soffit at 99.9 + 0.3 = 100.2, so the
             // previous rule is met. The incoming pipe arrives at 99.95, below the 100.000 named
             // in the message, which is the table's first level and not the grate's.
             b.m_GrateLevel = "100.5";
             t.AddPipe("P", &b, t.AddNode("D"), 99.9f, 99.0f);
             t.AddPipe("In", t.AddNode("U"), &b, 100.5f, 99.95f);
         },
         "ERROR at B:  Pipes coming into a detention basin with a pit/sump outlet must be above the level of the outlet "
         "sump El 100.000.\n\nIf incoming pipes are below this level we suggest you try a dummy pit with a bolt down lid "
         "say 1 metre downstream of the basin, with the upstream pipes joining in here."},
        {"culvert outlet without conduit length into a channel",
         [](auto& t, CDetentionBasin& b) {
             b.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
             // With no conduit length of its own the culvert depends on the pipe drawn from the
             // basin. The link here is a channel, so there is no pipe to take its place.
             b.m_OutletLength = 0.0f;
             t.AddChannel("C", &b, t.AddNode("D"), 100.0f, 99.0f);
         },
         "ERROR:  The low level outlet type specified for B requires an outlet pipe from the basin."},
        // Last level 102.0 + 1.0 = 103.0; last area 150.0 is 50 below the one before.
        {"overhanging walls", [](auto&, CDetentionBasin& b) { b.m_StorageValues = {100.0f, 200.0f, 150.0f}; },
         "ERROR: There is a problem with the Stage v Storage table for B.  Please specify one additional line of data to "
         "avoid overhanging walls (eg 103.0, 150.0)."},
        {"volumes that stop growing",
         [](auto&, CDetentionBasin& b) {
             // The last column is read as volumes here. From 101 to 102 the volume grows by just
             // 0.00005, which counts as no growth, so the basin looks roofed at 101, the level the
             // message names.
             g_BasinStorageByArea = 0;
             b.m_StorageValues = {0.0f, 50.0f, 50.00005f};
         },
         "ERROR: There is a problem with the Stage v Storage table for B.  It looks like you are trying to put a roof at "
         "Elev 101.  Pluvix cannot handle detention basins that may become pressurised.  Please change the Stage v Storage "
         "data and try again."},
    };
    RunBasinCases(*this, cases);
}

TEST_F(PreRunChecksRoutesTest, BasinLevelsUnderTheUnsteadyModels)
{
    const std::vector<BasinCase> cases = {
        // Lite: every incoming link counts; the table must start at the lowest of them.
        {"pipe in below the floor, lite",
         [](auto& t, CDetentionBasin& b) {
             // The model is set inside the case because this table mixes two of them, and
             // RunBasinCases leaves the choice alone. The pipe arrives at 99.5, below the first
             // level of 100.0.
             UseLiteModel();
             t.AddPipe("In", t.AddNode("U"), &b, 100.5f, 99.5f);
         },
         "ERROR: Please start the Stage vs Storage table for B at Elev. 99.5 to allow for incoming link levels."},
        {"pipe in below the floor, full unsteady (routes only)",
         [](auto& t, CDetentionBasin& b) {
             // The same pipe as in the case before, now accepted: under the full unsteady model
             // incoming routes are held to the table's first level and incoming pipes are not.
             UseFullUnsteadyModel();
             t.AddPipe("In", t.AddNode("U"), &b, 100.5f, 99.5f);
         },
         ""},
        {"route in below the floor, full unsteady",
         [](auto& t, CDetentionBasin& b) {
             UseFullUnsteadyModel();
             t.AddRoute("R", t.AddNode("U"), &b, 100.5f, 99.8f);
         },
         "ERROR: Please start the Stage vs Storage table for B at Elev. 99.8 to allow for incoming link levels."},
        {"crest below the route's upstream invert, full unsteady",
         [](auto& t, CDetentionBasin& b) {
             UseFullUnsteadyModel();
             // The crest at 100.5 is above the basin floor at 100.0, so the rule on the floor is
             // met. It is below the route's own upstream invert of 101.0, and that is what is
             // refused.
             t.AddRoute("R", &b, t.AddNode("D"), 101.0f, 100.0f)->m_CrestLevel = 100.5f;
         },
         "ERROR:  Weir Crest Level of Overflow R must not be lower than its Upstream IL.  Please fix this to continue."},
        // The outlet pipe leaves at 99.7, below the table's first level.
        {"table above the outlet pipe",
         [](auto& t, CDetentionBasin& b) {
             UseLiteModel();
             b.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
             t.AddPipe("P", &b, t.AddNode("D"), 99.7f, 99.0f);
         },
         "Please specify stage vs storage data starting at Elev 99.7 for B."},
        // The spill table of the route starts at 99.6, below the table's first level.
        {"table above a route's spill table",
         [](auto& t, CDetentionBasin& b) {
             UseFullUnsteadyModel();
             COverflowRoute* route = t.AddRoute("R", &b, t.AddNode("D"), 100.0f, 99.0f);
             // Crest and upstream invert both sit on the basin's first level, so neither objects.
             // The spill table alone reaches lower, to 99.6, and the storage table has to start
             // there to give a volume at each level that can spill.
             route->m_CrestLevel = 100.0f;
             route->m_SpillMode = COverflowRoute::kSpillTable;
             route->m_SpillLevels = {99.6f, 100.5f};
             route->m_SpillFlows = {0.0f, 1.0f};
         },
         "Please specify stage vs storage data starting at Elev 99.6 for B."},
        {"table at the outlet pipe",
         [](auto& t, CDetentionBasin& b) {
             // The edge of the rule above: an outlet pipe leaving exactly at the table's first
             // level is accepted.
             UseLiteModel();
             b.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
             t.AddPipe("P", &b, t.AddNode("D"), 100.0f, 99.0f);
         },
         ""},
    };
    RunBasinCases(*this, cases);
}

TEST_F(PreRunChecksRoutesTest, LiteSpillIntoAHigherPitIsQuestioned)
{
    // The route's crest 100.5 is below the receiving sag pit's spill level 100.4 + 0.3 = 100.7.
    UseLiteModel();
    const std::string warning =
        "WARNING: The spill level for B is below the receiving pit's spill level.  With the Lite hydraulic model, this "
        "overflow route can carry water uphill (adding energy) and give bad results.  We strongly recommend you change "
        "the levels before proceeding or use the Full Unsteady hydraulic model which solves the full unsteady flow "
        "equations in overflow routes.  Do you want to proceed with the analysis now (not recommended)?";
    CDetentionBasin* basin = AddBasin("B", {100.0f, 101.0f}, {100.0f, 100.0f});
    CPit* pit = AddPit("Pit", CPit::kSag, "100.4", 0.3f);
    // The route's inverts fall from 100.5 to 100.4, so the route is not uphill by its own levels.
    // What is compared is its crest and the level at which the receiving pit spills.
    AddRoute("R", basin, pit, 100.5f, 100.4f)->m_CrestLevel = 100.5f;

    services.Messages().QueueAnswer(IDYES);
    // The question asks whether to proceed, so here Yes gives 1 and No gives 0, the reverse of the
    // questions that offer to mend the levels. ExpectOutcome assumes the latter and cannot be
    // used.
    EXPECT_EQ(CheckBasins(), 1);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], warning);
    EXPECT_EQ(services.Messages().Last().style, kQuestionNoDefault);

    services.Messages().Clear();
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckBasins(), 0);

    // An on-grade pit is compared by its surface (100.4, below the crest): no question.
    services.Messages().Clear();
    pit->m_PitKind = CPit::kOnGrade;
    EXPECT_EQ(CheckBasins(), 1);
    EXPECT_TRUE(Texts().empty());
    // Raised to 100.6 it is, with the surface text.
    pit->m_SurfaceLevelText = "100.6";
    // In ensemble mode the same finding is an error with a single button instead of a question, so
    // no answer is queued and the check returns 0. The crest of 100.5 is now below the surface of
    // 100.6.
    g_EnsembleMode = 1;
    EXPECT_EQ(CheckBasins(), 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "ERROR: The spill level for B is below the receiving pit's surface level.  With the Lite "
                          "hydraulic model, this overflow route can carry water uphill (adding energy) and give bad "
                          "results.  Please fix the surface levels, or run the Full Unsteady hydraulic model which solves "
                          "the full unsteady flow equations in overflow routes.");
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK));
}

TEST_F(PreRunChecksRoutesTest, BasinCorrectionsStayWhateverTheOutcome)
{
    UseBasicModel();
    // B0: peak storage restarts from the initial storage. B7: no outgoing link means no outlet.
    CDetentionBasin* alone = AddBasin("Alone", {100.0f, 101.0f}, {100.0f, 100.0f});
    // The peak volume starts at a value far from the initial storage and the outlet at a type that
    // needs a link, so both expected results below can come only from the check.
    alone->m_InitialStorage = 12.5f;
    alone->m_PeakVolume = 999.0;
    alone->m_OutletType = CDetentionBasin::kOutletOrifice;
    // B16: a culvert outlet without a conduit length of its own follows the shape of its pipe.
    CDetentionBasin* boxed = AddBasin("Boxed", {100.0f, 101.0f}, {100.0f, 100.0f});
    // Both culvert basins start with the opposite shape to their pipe, circular for the box and
    // rectangular for the round one. Keeping the type, or giving both basins the same one, would
    // fail one of the two comparisons.
    boxed->m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    boxed->m_OutletLength = 0.0f;
    CPipe* box = AddPipe("Box", boxed, AddNode("D1"), 100.0f, 99.0f);
    box->m_Shape = CPipe::kShapeRectangular;
    box->m_Width = 0.6f;
    box->m_Height = 0.3f;
    CDetentionBasin* round = AddBasin("Round", {100.0f, 101.0f}, {100.0f, 100.0f});
    round->m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
    round->m_OutletLength = 0.0f;
    AddPipe("Pipe", round, AddNode("D2"), 100.0f, 99.0f);

    EXPECT_EQ(CheckBasins(), 1);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(alone->m_PeakVolume, 12.5);
    EXPECT_EQ(alone->m_OutletType, CDetentionBasin::kOutletNone);
    EXPECT_EQ(boxed->m_OutletType, CDetentionBasin::kOutletRectangularCulvert);
    EXPECT_EQ(round->m_OutletType, CDetentionBasin::kOutletCircularCulvert);
}

TEST_F(PreRunChecksRoutesTest, LargeOrificeAgainstItsPipeIsQuestioned)
{
    // Orifice 300 mm in a 300 mm pipe: 1.0 > 0.9. At 270 mm the ratio is exactly 0.9: not above.
    UseBasicModel();
    // The area is the same at both levels and the outlet pipe leaves at the floor, so the size of
    // the orifice is the one thing left to question.
    CDetentionBasin* basin = AddBasin("B", {100.0f, 101.0f}, {100.0f, 100.0f});
    basin->m_OutletType = CDetentionBasin::kOutletOrifice;
    basin->m_OrificeByDiameter = 1;
    // The orifice diameter is text in millimetres, while the pipe's diameter is a number in the
    // same unit, so their ratio needs no conversion.
    basin->m_OrificeDiameter = "300";
    basin->m_OutletLength = 5.0f;
    AddPipe("P", basin, AddNode("D"), 100.0f, 99.0f);
    const std::string question =
        "WARNING: The orifice in B is large compared with the outlet pipe diameter.  The orifice equation used by PLUVIX "
        "is not accurate for such cases and PLUVIX may overestimate headlosses.  It is recommended that you reduce the "
        "orifice size.  Do you want to proceed with the analysis?";

    // This question asks whether to proceed, so No stops the check and Yes lets it go on. Its
    // style has neither an icon nor a changed default button, unlike the Lite warning above.
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckBasins(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_YESNO));

    services.Messages().Clear();
    services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(CheckBasins(), 1);

    services.Messages().Clear();
    basin->m_OrificeDiameter = "270";
    EXPECT_EQ(CheckBasins(), 1);
    EXPECT_TRUE(Texts().empty());

    // An outlet pipe without a diameter is smaller than any orifice.
    dynamic_cast<CPipe*>(basin->m_OutgoingLink)->m_Diameter = 0.0f;
    services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(CheckBasins(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
}

TEST_F(PreRunChecksRoutesTest, PerimeterTableAgainstTheAreaTable)
{
    // A square basin of 100 m² at every level: A / p = 100 / 40 = 2.5 against the circle's
    // sqrt(4 × 100 / 3.14159) × 0.25 × 1.05 = 11.2838 × 0.2625 = 2.962: passes. At 30 m,
    // 100 / 30 = 3.333 > 2.962: refused.
    struct Case {
        std::vector<float> levels;
        std::vector<float> perimeters;
        std::string expected;
    };
    // The cases narrow down what is compared: each row's perimeter with the area at the same
    // level, then the lowest and highest levels of the two tables. In the third case the row at
    // 100 has 40 m and passes, so the message names Elev 101. A first level off by 0.002 is
    // already refused.
    const std::vector<Case> cases = {
        {{100.0f, 101.0f}, {40.0f, 40.0f}, ""},
        // A basin that narrows to nothing at its floor: no area within no perimeter is possible.
        {{100.0f, 101.0f}, {0.0f, 40.0f}, ""},
        {{100.0f, 101.0f}, {40.0f, 30.0f},
         "ERROR: The perimeter at Elev 101 for B is too small compared to the area.  This is physically impossible.  "
         "Please fix this error."},
        {{100.002f, 101.0f}, {40.0f, 40.0f},
         "ERROR: The lowest elevation in the perimeter table for B must match the lowest level in the surface area table "
         "(on separate pages of the property sheet)."},
        {{100.0f, 100.5f}, {40.0f, 40.0f},
         "ERROR: The highest elevation in the perimeter table for B must match the highest level in the surface area "
         "table (on separate pages of the property sheet)."},
    };
    UseBasicModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A perimeter of 0 at the floor has to go with an area of 0, or the case would ask for 100
        // m² within no perimeter and be refused. The area at the top stays 100 in every case.
        const float floorArea = c.perimeters.front() > 0.0f ? 100.0f : 0.0f;
        CDetentionBasin* basin = AddBasin("B", {100.0f, 101.0f}, {floorArea, 100.0f});
        // The perimeter table describes the walls water can seep through, so the flag is set for
        // the table to be checked.
        basin->m_WallsPermeable = 1;
        basin->m_InfiltrationLevels = c.levels;
        basin->m_InfiltrationPerimeters = c.perimeters;
        ExpectOutcome(CheckBasins(), c.expected);
        NextCase();
    }
}

// ----- The list report.

TEST_F(PreRunChecksRoutesTest, ListReportWithOneAndWithTwoNames)
{
    services.Clipboard().Put(std::string("before"));
    // Each name carries its own separator and the names are joined as they come, which leaves the
    // trailing comma and space before the ending. One name is easily found by eye, so neither hint
    // nor note is used and the clipboard keeps its text.
    EXPECT_EQ(ShowNameListReport("Head:", {"A, "}, " End.", " Hint.", " Note.", MB_OK | MB_ICONERROR), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Head:A,  End."});
    EXPECT_EQ(services.Clipboard().Text().value_or(""), "before");
    EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK | MB_ICONERROR));

    services.Messages().Clear();
    // From two names on, the clipboard gets the text with the hint and the box the text with the
    // note. The function returns 0 in both calls and hands the style on unchanged, which fits
    // checks that end with an error.
    EXPECT_EQ(ShowNameListReport("Head:", {"A, ", "B, "}, " End.", " Hint.", " Note.", MB_OK), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Head:A, B,  End. Note."});
    EXPECT_EQ(services.Clipboard().Text().value_or(""), "Head:A, B,  End. Hint.");
}

} // namespace
