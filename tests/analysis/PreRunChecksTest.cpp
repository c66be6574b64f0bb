// The checks before a run, over small networks built for each rule: the message each rule shows, the
// effect of its answer (stop or continue), the data it corrects, and the list report with its copy on
// the clipboard. Every expected text is the program's own message as it is specified, typos included.

#include "RunFixture.h"

#include "analysis/PreRunChecks.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "conveyance/CrossSection.h"
#include "hydrology/Catchment.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "structures/Bridge.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The message of the irregular channels that the unsteady models cannot take, for a count.
std::string ChannelsToChangeMessage(int count)
{
    return "The Full Unsteady and Lite hydraulic models require different data for irregular channels.  You need to "
           "change the data for " +
           std::to_string(count) +
           " channels.  You need to select a cross section as being the most representative of the entire channel "
           "and specify an upstream and downstream invert level.\n\nThe actual elevations specified for the cross "
           "section are not important.  It is the shape of the cross section that is important.  The upstream and "
           "downstream invert levels will be used to adjust the cross section elevations up or down.";
}

// An irregular channel of two V sections (beds 10 and 9.5 m) with the given representative section
// (0-based, -1 none) and upstream invert (-9999 not given; the downstream invert 9.5 m when given).
std::unique_ptr<CIrregularChannel> TwoSectionChannel(int representative, float upstreamInvert)
{
    auto channel = std::make_unique<CIrregularChannel>();
    for (float bed : {10.0f, 9.5f}) {
        auto section = std::make_unique<CCrossSection>();
        section->SetPoints({0.0f, 1.0f, 2.0f}, {bed + 1.0f, bed, bed + 1.0f});
        channel->AddSection(std::move(section));
    }
    channel->m_RepresentativeSection = representative;
    channel->m_UpstreamInvert = upstreamInvert;
    channel->m_DownstreamInvert = upstreamInvert < -999.0f ? upstreamInvert : 9.5f;
    return channel;
}

class PreRunChecksTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        g_RunPurpose = 7;
        g_FrictionFormula = 0;
        g_PitDataFormat = 1;
        g_UseMultiCore = 0;
        g_MajorStormChoice = 0;  // all storms of the list
        g_EnsembleMode = 0;      // individual storms
        analysis.m_Network = &network;
    }
    void TearDown() override
    {
        g_PitFamilyList.clear();
        g_PipeTypeList.RemoveAll();
        RunTest::TearDown();
    }

public:
    enum class Model { Basic, Lite, Full };
    static void Use(Model m)
    {
        g_UnsteadyHydraulics = m == Model::Basic ? 0 : 1;
        g_LiteHydraulics = m == Model::Lite ? 1 : 0;
    }

    // Under both unsteady models the conveyance check stops with the message for that many irregular
    // channels to change, or passes when there are none.
    void ExpectChannelsToChange(const std::string& label, int expected)
    {
        for (Model model : {Model::Lite, Model::Full}) {
            SCOPED_TRACE(label + (model == Model::Lite ? ", lite" : ", full"));
            Use(model);
            services.Messages().Clear();
            EXPECT_EQ(analysis.CheckConveyanceData(), expected ? 0 : 1);
            if (expected) {
                EXPECT_EQ(LastText(), ChannelsToChangeMessage(expected));
            }
        }
    }

    template <class T>
    T* AddElement(T* e, const std::string& name)
    {
        e->SetName(name);
        network.AddShape(e);
        return e;
    }
    // Joins a link to its end nodes as the network's topology does: a route or device among the
    // upstream node's outgoing routes, any other link as its outgoing link (or its twin pipe when it
    // has one), and every link among the downstream node's incoming links.
    template <class T>
    T* Join(T* link, Node* up, Node* down)
    {
        link->m_IsLink = 1;
        link->m_UpstreamNode = up;
        link->m_DownstreamNode = down;
        if (up) {
            if (link->m_Kind == kKindOverflowRoute || link->m_Kind >= kKindPump)
                up->m_OutgoingRoutes.AddTail(link);
            else if (!up->m_OutgoingLink)
                up->m_OutgoingLink = link;
            else
                up->m_TwinPipe = link;
        }
        if (down) down->m_IncomingLinks.AddTail(link);
        return link;
    }

    CPit* AddPit(const std::string& name, int kind = CPit::kSag, const std::string& surface = "100")
    {
        auto* pit = AddElement(new CPit(), name);
        pit->m_IsNode = 1;
        pit->m_PitKind = kind;
        pit->m_SurfaceLevelText = surface;
        return pit;
    }
    // A circular pipe with its own roughness (k 0.6 mm, n 0.013), complete data, new status.
    CPipe* AddPipe(Node* up, Node* down, float length = 30.0f, float diameter = 300.0f, float upInvert = 99.0f,
                   float downInvert = 98.0f)
    {
        auto* pipe = AddElement(new CPipe(), up->GetName() + "-" + down->GetName());
        pipe->m_Length = length;
        pipe->m_Diameter = diameter;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_OwnRoughness = 1;
        pipe->m_RoughnessK = 0.6f;
        pipe->m_ManningN = 0.013f;
        pipe->m_DataComplete = 1;
        return Join(pipe, up, down);
    }
    COverflowRoute* AddRoute(Node* up, Node* down, const std::string& name = "OF1")
    {
        auto* route = AddElement(new COverflowRoute(), name);
        return Join(route, up, down);
    }
    // Pipes from A and from B into the outlet "Out".
    Node* TwoPipesIntoAnOutlet()
    {
        Node* out = AddNode("Out");
        AddPipe(AddNode("A"), out);
        AddPipe(AddNode("B"), out);
        return out;
    }
    // The pit takes the one size of a new family, whose sag table reaches the capacity at 0.1 m.
    void GiveSagCapacity(CPit& pit, float capacity)
    {
        CPitFamily* family = AddFamily("F", 1);
        family->GetSize(0)->m_SagDepth = {0.0f, 0.1f};
        family->GetSize(0)->m_SagCapacity = {0.0f, capacity};
        pit.m_FamilyIndex = static_cast<int>(g_PitFamilyList.size()) - 1;
        pit.m_SizeIndex = 0;
    }
    // The pit becomes an on-grade pit whose size captures every approach flow of its table.
    void GiveUnlimitedOnGradeInlet(CPit& pit)
    {
        CPitFamily* family = AddFamily("F", 1);
        family->GetSize(0)->m_OnGradeFlow = {0.0f, 1.0f};
        family->GetSize(0)->m_OnGradeCaptured = {0.0f, 1.0f};
        pit.m_PitKind = CPit::kOnGrade;
        pit.m_FamilyIndex = static_cast<int>(g_PitFamilyList.size()) - 1;
        pit.m_SizeIndex = 0;
    }
    // A model of the test's own (the project's list keeps its fresh "Rational Method" model).
    CLossModel* AddModel(const std::string& name, int type)
    {
        models.push_back(std::make_unique<CLossModel>(name, type));
        return models.back().get();
    }
    CCatchment* AddCatchment(Node* node, const std::string& name, CLossModel* own = nullptr)
    {
        auto* c = AddElement(new CCatchment(), name);
        c->m_Node = node;
        node->m_Catchment = c;
        c->m_OwnModel = own ? 1 : 0;
        c->m_Model = own;
        c->m_Area = 1.0f;
        c->m_PavedPercent = 50.0f;
        c->m_GrassedPercent = 50.0f;
        c->m_PavedTime = 5.0f;
        c->m_GrassedTime = 10.0f;
        return c;
    }
    // A storm of 30 minutes with 10 mm/h in every period, in g_StormList and (unless told) the run's
    // storms.
    CStorm* AddRainStorm(const std::string& name, bool inRun = true, float rain = 10.0f)
    {
        CStorm* storm = AddStorm(name, 30.0f);
        std::fill(storm->m_Pattern.begin(), storm->m_Pattern.end(), rain);
        if (inRun) g_RunStorms.AddTail(storm);
        return storm;
    }
    CPitFamily* AddFamily(const std::string& name, int sizes)
    {
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = name;
        for (int k = 0; k < sizes; ++k) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = "Size" + std::to_string(k + 1);
            family->AppendSize(std::move(size));
        }
        g_PitFamilyList.push_back(std::move(family));
        return g_PitFamilyList.back().get();
    }

    std::vector<std::string> Texts() { return services.Messages().Texts(); }
    std::string LastText() { return services.Messages().Last().text; }
    unsigned LastStyle() { return services.Messages().Last().style; }
    void Answer(int button) { services.Messages().QueueAnswer(button); }

    // A rule of CheckNetworkForModel on a network of its own.
    struct RuleCase {
        const char* name;
        Model model;
        std::function<void(PreRunChecksTest&)> build;
        std::string message;  // empty: the check passes without a word
    };
    // Each case on a fresh network with one storm of rain, under its model: the check stops with the
    // case's message as the last box, or passes without one.
    void ExpectNetworkRuleCases(const std::vector<RuleCase>& cases)
    {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.name);
            network.DeleteAll(nullptr);
            g_PitFamilyList.clear();
            g_PitDataFormat = 1;
            services.Messages().Clear();
            AddRainStorm("Storm");
            Use(c.model);
            c.build(*this);
            EXPECT_EQ(analysis.CheckNetworkForModel(), c.message.empty() ? 1 : 0);
            EXPECT_EQ(services.Messages().Count() ? LastText() : std::string(), c.message);
            g_RunStorms.RemoveAll();
            g_StormList.DeleteAllAndClear();
        }
    }

    CNetworkAnalysis analysis{nullptr};
    std::vector<std::unique_ptr<CLossModel>> models;
};

// ---------------------------------------------------------------------------------------------
// The list report

TEST_F(PreRunChecksTest, AListReportOfOneNameLeavesTheClipboardAloneAndOfTwoCopiesItWithTheHint)
{
    // One name: the box shows heading + name + closing; nothing goes to the clipboard.
    services.Clipboard().Put(std::string("before"));
    EXPECT_EQ(ShowNameListReport("Head:", {"A   "}, "\r\nEnd.", "\r\nHint.", "\r\n\r\nNote.", MB_OK | MB_ICONERROR), 0);
    EXPECT_EQ(LastText(), "Head:A   \r\nEnd.");
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(services.Clipboard().SetTextCount(), 0);
    EXPECT_EQ(services.Clipboard().Text(), std::optional<std::string>("before"));

    // Two names: the clipboard gets the report with the hint, the box the report with the note.
    EXPECT_EQ(ShowNameListReport("Head:", {"A   ", "B   "}, "\r\nEnd.", "\r\nHint.", "\r\n\r\nNote.", MB_OK), 0);
    EXPECT_EQ(services.Clipboard().Text(), std::optional<std::string>("Head:A   B   \r\nEnd.\r\nHint."));
    EXPECT_EQ(LastText(), "Head:A   B   \r\nEnd.\r\n\r\nNote.");
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK));
    EXPECT_EQ(services.Messages().Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// The order of the checks

TEST_F(PreRunChecksTest, TheFirstCheckThatRefusesEndsTheChecksAndAllPassingLetTheRunGoOn)
{
    // A pit without an outlet (check 5) behind a missing default model (check 1): only check 1 speaks.
    Node* out = AddNode("Out");
    AddPit("Pit1");
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_FALSE(analysis.RunPreRunChecks());
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Please specify a default hydrological model (under the Project menu), and then try again."});

    // With a model and a rain storm, the pit's missing outlet is the first refusal (check 5).
    services.Messages().Clear();
    g_DefaultHydrologicalModel = &model;
    AddRainStorm("Storm 1");
    EXPECT_FALSE(analysis.RunPreRunChecks());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ERROR: You must have a pipe leading out of every pit (eg Pit1 )\nYou "
                                                "could use a node instead of the pit."});

    // Given a pipe to the outlet, every check passes.
    services.Messages().Clear();
    AddPipe(network.FindNodeByName("Pit1"), out);
    EXPECT_TRUE(analysis.RunPreRunChecks());
    EXPECT_EQ(services.Messages().Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Storms of no duration, links of no length and loops

// A storm of the run that lasts 0 minutes is named and stops the run; one that is in the project but
// not among the storms to run is no concern of the run.
TEST_F(PreRunChecksTest, AStormOfTheRunThatLastsNoTimeStopsTheRun)
{
    AddRainStorm("Storm 1");
    CStorm* empty = AddRainStorm("Storm 0", false);
    empty->m_Duration = 0.0f;
    EXPECT_EQ(analysis.CheckRunStormDurations(), 1);
    EXPECT_EQ(services.Messages().Count(), 0);

    g_RunStorms.AddTail(empty);
    EXPECT_EQ(analysis.CheckRunStormDurations(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ERROR:  The storm Storm 0 lasts 0 minutes.  Please give it a duration "
                                                "(under Project/Rainfall data) or leave it out of the storms to run, then "
                                                "try again."});
}

// Pipes and channels need a length, and no chain of the links that order the network may lead back
// to where it started, whatever the hydraulic model. The named link is the first one met: the
// nodes are walked newest first, each down its links, and a loop is named by the link that closes
// it (in the loop of three, the walk starts at In and goes round A, B and C: C-A closes it).
TEST_F(PreRunChecksTest, LinksOfNoLengthAndLoopsStopTheRunInEveryModel)
{
    const auto loop = [](const std::string& link, const std::string& from, const std::string& to) {
        return "ERROR:  The links of the network go round in a loop through " + link + " (from " + from + " to " + to +
               "): the water comes back to where it started.  PLUVIX cannot analyse links that go round in circles.  "
               "Please reverse or delete one of the links of the loop, then try again.";
    };
    // Pits A and B piped in a line to Out, with an overflow route from B back up to A.
    const auto routeBackUp = [](PreRunChecksTest& t) {
        Node* a = t.AddPit("A");
        Node* b = t.AddPit("B");
        t.AddPipe(a, b);
        t.AddPipe(b, t.AddNode("Out"));
        return t.AddRoute(b, a);
    };
    struct Case {
        const char* name;
        std::function<void(PreRunChecksTest&)> build;
        std::string message;  // empty: the check passes without a word
    };
    const Case cases[] = {
        {"a pipe of length 0",
         [](PreRunChecksTest& t) { t.AddPipe(t.AddNode("A"), t.AddNode("Out"), 0.0f); },
         "ERROR:  A-Out has a length of 0.  Please specify its length, then try again."},
        {"a prismatic channel of length 0",
         [](PreRunChecksTest& t) {
             auto* channel = t.AddElement(new CChannel(), "CH1");
             t.Join(channel, t.AddNode("A"), t.AddNode("Out"));
         },
         "ERROR:  CH1 has a length of 0.  Please specify its length, then try again."},
        {"two pipes that drain into each other",
         [](PreRunChecksTest& t) {
             Node* a = t.AddNode("A");
             Node* b = t.AddNode("B");
             t.AddPipe(a, b);
             t.AddPipe(b, a);
         },
         loop("A-B", "A", "B")},
        {"a loop of three pits fed from upstream",
         [](PreRunChecksTest& t) {
             Node* a = t.AddPit("A");
             Node* b = t.AddPit("B");
             Node* c = t.AddPit("C");
             t.AddPipe(t.AddNode("In"), a);
             t.AddPipe(c, a);
             t.AddPipe(b, c);
             t.AddPipe(a, b);
         },
         loop("C-A", "C", "A")},
        {"a twin pipe that joins the main pipe again further down",
         [](PreRunChecksTest& t) {
             Node* a = t.AddPit("A");
             Node* b = t.AddPit("B");
             Node* c = t.AddPit("C");
             Node* d = t.AddPit("D");
             t.AddPipe(a, b);
             t.AddPipe(a, c);
             t.AddPipe(b, d);
             t.AddPipe(c, d);
             t.AddPipe(d, t.AddNode("Out"));
         },
         ""},
        {"an overflow route back up beside the pipe", [routeBackUp](PreRunChecksTest& t) { routeBackUp(t); }, ""},
        {"a storage-routed overflow route back up that the set-up found to carry water uphill",
         [routeBackUp](PreRunChecksTest& t) {
             COverflowRoute* route = routeBackUp(t);
             route->m_RoutingMethod = COverflowRoute::kRoutingSection;
             route->m_CarriedUphill = 1;
         },
         ""},
    };
    for (Model model : {Model::Basic, Model::Lite, Model::Full}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (model == Model::Basic ? ", basic" : model == Model::Lite ? ", lite" : ", full"));
            network.DeleteAll(nullptr);
            services.Messages().Clear();
            Use(model);
            c.build(*this);
            EXPECT_EQ(analysis.CheckNetworkLinks(), c.message.empty() ? 1 : 0);
            EXPECT_EQ(Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CheckHydrologicalModels

TEST_F(PreRunChecksTest, TheDefaultModelsOwnRulesStopOrAsk)
{
    // H1: no default model, a warning that stops.
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK | MB_ICONWARNING));

    // H2: an extended Rational model of the original theory; Yes stops, No goes on.
    CLossModel* extended = AddModel("ERM", 0);
    extended->m_ExtendedRationalProcedure = 0;
    g_DefaultHydrologicalModel = extended;
    AddRainStorm("Storm 1");
    const std::string h2 = "The hydrological model ERM uses old theory that was updated/improved in October 2007.  "
                           "We recommend that you adjust this model to use the new theory (under Edit/Hydrological "
                           "models then edit the default model).  The new theory will typically produce lower runoff.  "
                           "Do you wish to adjust the model before proceeding?";
    services.Messages().Clear();
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{h2});
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_YESNO));
    services.Messages().Clear();
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{h2});

    // H6: an ARR87 Rational Method model without its pervious C10.
    CLossModel* rational = AddModel("RM", 4);
    rational->m_RationalProcedure = 1;
    g_DefaultHydrologicalModel = rational;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "Please specify C values for the Rational Method hydrological model (under the Project menu), "
                          "and then try again.");
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    rational->m_PerviousC10 = "0.2";
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
}

TEST_F(PreRunChecksTest, OkrimRunsAskAboutSyntheticStormsOnceAndCompareEveryStormsMoistureWithTheFirst)
{
    CLossModel* okrim = AddModel("Okrim", 1);
    g_DefaultHydrologicalModel = okrim;
    const std::string synthetic =
        "Use of synthetic storms is not recommended with the Okrim model.  With long periods of rainfall preceding the "
        "peak rainfall, the soil can become very wet and very high runoff can result at the time of peak rainfall.  "
        "Do you want to continue?";
    const std::string amcQuestion =
        "Some storms in this run use different Antecedent Moisture Conditions (AMCs).  This seems unlikely.  Do you "
        "want to change the AMCs (under Project/Rainfall data) before proceeding?";
    AddRainStorm("Synthetic 1")->m_Amc = 3.0f;
    AddRainStorm("SYNTHETIC 2")->m_Amc = 2.0f;
    AddRainStorm("Storm 3")->m_Amc = 1.0f;

    // H3 No stops at once.
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{synthetic});

    // H3 Yes once, then H5 for each later storm whose AMC differs from the first's (No goes on).
    services.Messages().Clear();
    Answer(IDYES);
    Answer(IDNO);
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{synthetic, amcQuestion, amcQuestion}));

    // H4 under an unsteady model with multi-core processing: an error that stops, in both wordings.
    Use(Model::Lite);
    g_UseMultiCore = 1;
    for (int ensemble : {0, 1}) {
        g_EnsembleMode = ensemble;
        services.Messages().Clear();
        Answer(IDYES);
        EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
        EXPECT_EQ(LastText(), ensemble ? "Some storms in this run use different Antecedent Moisture Conditions (AMCs).  "
                                         "They must all use the same AMC.  Please change them."
                                       : "Some storms in this run use different Antecedent Moisture Conditions (AMCs).  "
                                         "If you use multi-core processing they must all use the same AMC.  Please "
                                         "change them (or disable multi-core processing under Project/Options).");
        EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK));
    }
}

TEST_F(PreRunChecksTest, TheElementWalkTrimsNamesGivesDefaultsAndRefusesMixedOrIncompleteCatchments)
{
    AddRainStorm("Storm 1");
    Node* n1 = AddNode("N1   ");
    CCatchment* c1 = AddCatchment(n1, "C1 ");
    // H7 and H8: trailing blanks go; a sub-catchment without a model of its own takes the default.
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
    EXPECT_EQ(n1->GetName(), "N1");
    EXPECT_EQ(c1->GetName(), "C1");
    EXPECT_EQ(c1->m_Model, &model);

    // H10: times entered directly with a zero grassed time and grassed area.
    c1->m_GrassedTime = 0.0005f;
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "There is a problem with a zero time of entry for C1.  Please fix this and try again.");
    // ... passes once the grassed share is nothing, or the times come from lengths and slopes.
    c1->m_GrassedPercent = 0.0f;
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
    c1->m_GrassedPercent = 50.0f;
    c1->m_DataLevel = 1;
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);

    // H9: RORB and WBNM sub-catchments in one network.
    CLossModel* rorb = AddModel("RORB", 6);
    CLossModel* wbnm = AddModel("WBNM", 7);
    Node* n2 = AddNode("N2");
    Node* n3 = AddNode("N3");
    AddCatchment(n2, "C2", rorb);
    AddCatchment(n3, "C3", wbnm);
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(),
              "You cannot mix RORB, RAFTS and WBNM loss models in one network.  Please fix this and try again.");
}

TEST_F(PreRunChecksTest, RorbSubCatchmentsNeedAPlainNodeWithARorbStream)
{
    AddRainStorm("Storm 1");
    CLossModel* rorb = AddModel("RORB", 6);
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* out = AddNode("Out");
    AddCatchment(a, "CA", rorb);
    AddCatchment(b, "CB", rorb);
    // H12 and H14: the names of both nodes without a stream, joined without a separator (walk order:
    // newest first).
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "Every RORB sub-catchment must discharge into a RORB stream.  Please draw a RORB stream from BA.");

    COverflowRoute* sa = AddRoute(a, out, "SA");
    sa->m_RoutingMethod = COverflowRoute::kRoutingRorb;
    COverflowRoute* sb = AddRoute(b, out, "SB");
    sb->m_RoutingMethod = COverflowRoute::kRoutingRorb;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);

    // H11: a RORB sub-catchment at a pit.
    CPit* pit = AddPit("Pit9");
    AddCatchment(pit, "CP", rorb);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "All RORB subcatchments should be located at a simple node, with a RORB stream from the node.  "
                          "Please fix the model at Pit9 and try again.");
}

TEST_F(PreRunChecksTest, ARorbReachFromSubCatchmentsOfAnotherModelIsAskedAboutOnce)
{
    AddRainStorm("Storm 1");
    CLossModel* rorb = AddModel("RORB", 6);
    Node* out = AddNode("Out");
    for (const char* name : {"A", "B"}) {
        Node* node = AddNode(name);
        AddCatchment(node, std::string("C") + name, &model);
        AddRoute(node, out, std::string("R") + name)->m_KcMModel = rorb;
    }
    // H13: walk order is newest first: route RB, then RA; the question comes once, about CB.
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"WARNING: CB is connected to a RORB reach, but does not use a RORB loss "
                                                "model.  This seems very strange.  Do you want to change this before "
                                                "proceeding?"});
    services.Messages().Clear();
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
}

TEST_F(PreRunChecksTest, StormRulesRefuseRunsWithoutRainfallDataOrASelectedStorm)
{
    // H15
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "You need to specify rainfall data before running an analysis");
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK | MB_ICONERROR));

    // H17: no major storm chosen, with and without a sub-catchment in the network.
    AddRainStorm("Storm 1", false);
    for (int k = 0; k < kRunStormChoices; ++k) g_MajorStorms[k] = -1;
    g_MajorStormChoice = 1;
    const std::string first = "You need to select at least one storm to run before starting a run.";
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), first + "\n\nEven if you don't use catchments, you need to select a storm because outlet "
                                  "water levels are tied to storms.");
    AddCatchment(AddNode("N"), "C");
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), first + "\n\nHint: If you wish to specify baseflows or hydrographs rather than using catchment "
                                  "runoff you should specify a storm with zero rainfall because outlet water levels are "
                                  "tied to storms.");
    // One chosen storm position is enough.
    g_MajorStorms[3] = 0;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 1);

    // H16: ensembles with only one run storm and the ensemble selection.
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_RunStorms.AddTail(g_StormList.GetHead());
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "Error:  You cannot use ARR2019 ensemble procedures with only one (5 minute) storm.  You need "
                          "to select Individual storms (under Project/Options menu).");

    // H18: purpose 0 (nothing run yet) with a sub-catchment but no model in the list.
    g_EnsembleMode = 0;
    g_RunPurpose = 0;
    g_HydrologicalModels.DeleteAllAndClear();
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckHydrologicalModels(), 0);
    EXPECT_EQ(LastText(), "You need to specify at least one hydrological model (under Project menu item) before running "
                          "an analysis");
}

// ---------------------------------------------------------------------------------------------
// CheckNetworkForModel: the Rational Method (group A)

TEST_F(PreRunChecksTest, RationalMethodRulesOnLoopsDevicesRoutesAndChannels)
{
    CLossModel* rational = AddModel("RM", 4);
    g_DefaultHydrologicalModel = rational;
    Node* up = AddNode("Up");
    Node* out = AddNode("Out");
    COverflowRoute* route = AddRoute(up, out);

    // A3: a travel time of 0.0002 min passes, 0 is refused.
    route->m_TravelTime = 0.0002f;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    route->m_TravelTime = 0.0f;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR: Please specify a travel time for all overflow routes (e.g. OF1).  You may need to "
                          "select Simple Translation instead of Kinematic Wave to do this.");
    // A4: from a node without an outgoing link, 1.0 min passes and 1.5 min is refused.
    route->m_TravelTime = 1.0f;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    route->m_TravelTime = 1.5f;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR: The rational method in PLUVIX is intended for use with pipe drainage systems.  It "
                          "cannot handle overflow routes with significant travel times that are not directly a part of "
                          "the pipe system (e.g. OF1).  Please don't use overflow routes like this.  We recommend using "
                          "a model other than the rational method for these cases.");
    // ... but passes once the node has a pipe out.
    AddPipe(up, out);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);

    // A5: an irregular channel with one cross-section.
    auto* river = AddElement(new CIrregularChannel(), "River");
    Join(river, AddNode("R1"), AddNode("R2"));
    river->AddSection(std::make_unique<CCrossSection>());
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR:  You need more than one cross section for irregular channels (e.g. River)");
    river->AddSection(std::make_unique<CCrossSection>());
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);

    // A1: two pipes out of a pit.
    CPit* pit = AddPit("Pit1");
    AddPipe(pit, out);
    AddPipe(pit, out);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR:  Pipe loops (2 pipes out of a pit such as Pit1) are not permitted when using the "
                          "rational method model");

    // A2: a hydro-brake anywhere.
    AddElement(new CPump(), "HB")->m_Kind = kKindHydroBrake;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR:  HydroBrakes are not supported with the rational method model.  You could try using the "
                          "extended rational method model.");
}

// ---------------------------------------------------------------------------------------------
// Group B: links shorter than their fall

TEST_F(PreRunChecksTest, LinksShorterThanTheirFallAreListedUnderTheUnsteadyModels)
{
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    // A fall equal to the length is not listed: 2 m over 2 m.
    AddPipe(a, b, 2.0f, 300.0f, 100.0f, 98.0f);
    Use(Model::Full);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);

    const std::string heading =
        "The lengths of the following links are less than the elevation fall from upstream to downstream:\r\n";
    const std::string closing = "\r\nThis is physically impossible.  Please fix the data.";
    // One steep link: the report alone, the clipboard untouched.
    AddPipe(b, c, 1.0f, 300.0f, 98.0f, 96.0f);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), heading + "B-C   " + closing);
    EXPECT_EQ(services.Clipboard().SetTextCount(), 0);
    // The basic model lists nothing.
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);

    // Two: routes count under the full unsteady model only; the report goes to the clipboard.
    COverflowRoute* route = AddRoute(a, c);
    route->m_Length = 1.0f;
    route->m_UpstreamInvert = 100.0f;
    route->m_DownstreamInvert = 96.0f;
    Use(Model::Lite);
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), heading + "B-C   " + closing);
    Use(Model::Full);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    const std::string report = heading + "OF1   B-C   " + closing;
    EXPECT_EQ(services.Clipboard().Text(),
              std::optional<std::string>(
                  report + "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the link in "
                           "PLUVIX (paste the label into the PLUVIX find box - be careful not to copy leading or "
                           "trailing spaces)."));
    EXPECT_EQ(LastText(), report + "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word "
                                   "processor.  This will help you find the links in PLUVIX.");
}

TEST_F(PreRunChecksTest, ARouteWithoutInvertsIsNotListedAsSteeperThanItIsLong)
{
    // Its downstream invert comes from the end node's surface level: 100 down to the unset -9999 is
    // no fall.
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    COverflowRoute* route = AddRoute(a, b);
    route->m_Length = 10.0f;
    route->m_UpstreamInvert = 100.0f;
    Use(Model::Full);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
}

// ---------------------------------------------------------------------------------------------
// Group C

TEST_F(PreRunChecksTest, NodeRulesOfGroupC)
{
    using Case = RuleCase;
    const std::vector<Case> cases = {
        {"C3 bridge without simplified flow", Model::Lite,
         [](PreRunChecksTest& t) {
             auto* bridge = t.AddElement(new CBridge(), "Br1");
             t.AddPipe(bridge, t.AddNode("Out"));
         },
         "Please edit the data for Br1 and provide the simplified flow properties."},
        {"C4 outlet basin without a route", Model::Full,
         [](PreRunChecksTest& t) {
             auto* basin = t.AddElement(new CDetentionBasin(), "B1");
             basin->m_IsNode = 1;
         },
         "Detention basins (eg B1) must have an outlet pipe or overflow route.  It could be a high level overflow "
         "route that will never flow.  Please provide one."},
        {"C5 Lite outlet with two pipes in", Model::Lite,
         [](PreRunChecksTest& t) { t.TwoPipesIntoAnOutlet(); },
         "With the Lite hydraulic model, outlet nodes (eg Out) can have only one incoming pipe or channel.  Please "
         "provide a separate node for each incoming pipe or channel at these locations."},
        {"C6 full unsteady outlet with two pipes in", Model::Full,
         [](PreRunChecksTest& t) { t.TwoPipesIntoAnOutlet(); },
         "With the Full Usnteady hydraulic model, outlet nodes (eg Out) can have only one incoming pipe or channel.  "
         "Please provide a separate node for each incoming pipe or channel at these locations, or draw an overflow "
         "route to an outlet node."},
        {"C6 passes with a route out of the outlet", Model::Full,
         [](PreRunChecksTest& t) { t.AddRoute(t.TwoPipesIntoAnOutlet(), t.AddNode("Far")); },
         ""},
        {"C5 counts no overflow routes", Model::Lite,
         [](PreRunChecksTest& t) {
             Node* out = t.AddNode("Out");
             t.AddPipe(t.AddNode("A"), out);
             t.AddRoute(t.AddNode("B"), out);
         },
         ""},
    };
    ExpectNetworkRuleCases(cases);
}

TEST_F(PreRunChecksTest, DifferentFixedLevelsForStormsOfOneAriAreAskedAboutOnce)
{
    // Two outlets, each with levels 10.0 and 10.5 for two storms of 100 years: one question, naming
    // the first outlet in walk order (the newest).
    CStorm* s1 = AddRainStorm("100y 10 min");
    CStorm* s2 = AddRainStorm("100y 20 min", false);
    s1->m_Ari = "100";
    s2->m_Ari = "100";
    for (const char* name : {"O1", "O2"}) {
        Node* out = AddNode(name);
        out->m_OutletLevels.AddTail(new float(10.0f));
        out->m_OutletLevels.AddTail(new float(10.5f));
    }
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Warning: Different fixed water levels are specified at O2 for different "
                                                "duration 100 year storms.  This is probably an error.  Do you want to "
                                                "stop and fix this (edit the data for O2)?"});
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    // A storm of another ARI does not count.
    s2->m_Ari = "10";
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(PreRunChecksTest, PitRulesOfTheUnsteadyAndBasicModels)
{
    struct Case {
        const char* name;
        Model model;
        std::function<void(PreRunChecksTest&, CPit&)> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"C7 Lite", Model::Lite, [](PreRunChecksTest&, CPit& p) { p.m_PitKind = CPit::kIlludas; },
         "The LIte hydraulic model will not handle Illudas pits (eg Pit1).  Please change these to sag pits."},
        {"C7 Full", Model::Full, [](PreRunChecksTest&, CPit& p) { p.m_PitKind = CPit::kIlludas; },
         "The Full Unsteady hydraulic model will not handle Illudas pits (eg Pit1).  Please change these to sag pits."},
        {"C8 Lite", Model::Lite, [](PreRunChecksTest&, CPit&) { g_PitDataFormat = 0; },
         "The Lite hydraulic model will not handle old pit inlet data (VCAP1 etc).  Please use the basic (superseded) "
         "hydraulic model or update the pit data base."},
        {"C10 suspect sag data", Model::Full,
         [](PreRunChecksTest& t, CPit& p) { t.GiveSagCapacity(p, 0.6f); },
         "ERROR: Pit1 has suspect sag pit data.  Please edit the pit data base and use the sag pit wizard to produce "
         "realistic inlet capacity data."},
        {"C10 passes at 0.5", Model::Full,
         [](PreRunChecksTest& t, CPit& p) { t.GiveSagCapacity(p, 0.5f); },
         ""},
        {"C12 Lite dummy pipe", Model::Lite, [](PreRunChecksTest&, CPit& p) { static_cast<CPipe*>(p.m_OutgoingLink)->m_Diameter = 19.0f; },
         "The Lite hydraulic model will not handle small dummy pipes out of pits. Pit1-Out appears to be such a dummy "
         "pipe.  Please delete this pipe and replace Pit1 with a small detention basin, or a node with fixed water "
         "level."},
        {"C12 passes at 20 mm", Model::Full, [](PreRunChecksTest&, CPit& p) { static_cast<CPipe*>(p.m_OutgoingLink)->m_Diameter = 20.0f; },
         ""},
        {"C14 unlimited on-grade inlet", Model::Full,
         [](PreRunChecksTest& t, CPit& p) { t.GiveUnlimitedOnGradeInlet(p); },
         "The Full Unsteady hydraulic model cannot handle on-grade pits with unlimited inlet capacity such as Pit1.  "
         "Please use a different pit type or change the data in the pit data base using the wizard."},
        {"C14 not under Lite", Model::Lite,
         [](PreRunChecksTest& t, CPit& p) { t.GiveUnlimitedOnGradeInlet(p); },
         ""},
        {"C11 a channel out of a pit", Model::Lite,
         [](PreRunChecksTest& t, CPit& p) {
             auto* channel = t.AddElement(new CChannel(), "Ch1");
             channel->m_UpstreamNode = &p;
             channel->m_DownstreamNode = t.AddNode("Below");
             p.m_OutgoingLink = channel;
         },
         "You cannot have channels out of pits (e.g. Ch1)"},
        {"C15 basic pond table", Model::Basic, [](PreRunChecksTest&, CPit& p) { p.m_HasPondTable = 1; },
         "ERROR:  The basic hydraulic model cannot handle pits (e.g. Pit1) using a table of Elev vs Area for the pond "
         "data.  We recommend you use the Lite hydraulic model instead or change the pit pond data to simple "
         "geometry."},
        {"C16 channel into a pit", Model::Basic,
         [](PreRunChecksTest& t, CPit& p) {
             auto* channel = t.AddElement(new CChannel(), "Ch1");
             t.Join(channel, t.AddNode("Top"), &p);
         },
         "You cannot have channels into pits (e.g. Ch1)"},
    };
    // Each case on a sag pit "Pit1" with a 300 mm pipe to a plain outlet.
    std::vector<RuleCase> onPit;
    for (const Case& c : cases)
        onPit.push_back({c.name, c.model, [build = c.build](PreRunChecksTest& t) {
                             CPit* pit = t.AddPit("Pit1");
                             t.AddPipe(pit, t.AddNode("Out"));
                             build(t, *pit);
                         },
                         c.message});
    ExpectNetworkRuleCases(onPit);
}

TEST_F(PreRunChecksTest, UnsteadyRunsCorrectPitSizesAndPartFullLossesAfterOneQuestion)
{
    AddRainStorm("Storm");
    Use(Model::Full);
    AddFamily("F", 2);
    Node* out = AddNode("Out");
    CPit* p1 = AddPit("Pit1");
    CPit* p2 = AddPit("Pit2");
    AddPipe(p1, out);
    AddPipe(p2, out, 30.0f, 300.0f, 99.0f, 98.5f);
    AddRoute(out, AddNode("Far"));  // so that the outlet may take two pipes
    for (CPit* p : {p1, p2}) {
        p->m_FamilyIndex = 0;
        p->m_SizeIndex = 5;  // C9: past the last of two sizes
    }
    p1->m_PartFullMethod = CPit::kSameKu;  // C13: still changed to a factor of 1
    p2->m_PartFullMethod = CPit::kMultiplyKu;
    p2->m_FactorText = "0.8";
    const std::string ku =
        "The Full Unsteady hydraulic model cannot handle pits with constant shock losses, or the QUDM method, or K "
        "values different to the full flow K value.  All such pit data will be changed.  This will affect future "
        "runs with the standard Pluvix engine as well.  OK to proceed?";

    // No stops after the size of the first pit met (Pit2, the newer) was reset; its loss is unchanged.
    Answer(IDOK);
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Pit size for Pit2 is corrupted.  Set to smallest size for now.  You should check it.", ku}));
    EXPECT_EQ(p2->m_SizeIndex, 0);
    EXPECT_EQ(p2->m_FactorText, "0.8");

    // Yes: asked once, both pits changed, the document marked modified.
    services.Messages().Clear();
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           ku, "Pit size for Pit1 is corrupted.  Set to smallest size for now.  You should check it."}));
    for (CPit* p : {p1, p2}) {
        EXPECT_EQ(p->m_SizeIndex, 0);
        EXPECT_EQ(p->m_PartFullMethod, CPit::kMultiplyKu);
        EXPECT_EQ(p->m_FactorText, "1");
    }
}

TEST_F(PreRunChecksTest, DeviceLinkRulesOfGroupC)
{
    using Case = RuleCase;
    auto orificeFromPit = [](PreRunChecksTest& t, float noFlowLevel, const char* diameter) {
        CPit* pit = t.AddPit("Pit1", CPit::kSag, "100");
        t.AddPipe(pit, t.AddNode("Out"));
        auto* orifice = t.AddElement(new COrifice(), "Or1");
        orifice->m_CrestLevel = noFlowLevel;
        orifice->m_Diameter = diameter;
        t.Join(orifice, pit, t.AddNode("Below"));
    };
    auto weirFromPit = [](PreRunChecksTest& t, int type, const char* crest) {
        CPit* pit = t.AddPit("Pit1", CPit::kSag, "100");
        t.AddPipe(pit, t.AddNode("Out"));
        auto* weir = t.AddElement(new CWeir(), "W1");
        weir->m_WeirType = type;
        weir->m_WeirCrestLevel = crest;
        t.Join(weir, pit, t.AddNode("Below"));
    };
    const std::vector<Case> cases = {
        {"C17 weir from a bridge", Model::Full,
         [](PreRunChecksTest& t) {
             auto* bridge = t.AddElement(new CBridge(), "Br");
             bridge->m_ExpectedMaximumFlow = "5";
             t.Join(t.AddElement(new CWeir(), "W1"), bridge, t.AddNode("N"));
         },
         "ERROR: W1 cannot connect to a bridge."},
        {"C18 orifice into a headwall", Model::Full,
         [](PreRunChecksTest& t) { t.Join(t.AddElement(new COrifice(), "Or1"), t.AddNode("N"), t.AddElement(new CHeadwall(), "H")); },
         "ERROR: Or1 cannot connect to a headwall."},
        // C19: 99.8 + 300 / 1000 = 100.1 above the surface at 100; 99.5 + 500 / 1000 = 100.0 is not above it.
        {"C19 orifice top above the pit", Model::Full, [&](PreRunChecksTest& t) { orificeFromPit(t, 99.8f, "300"); },
         "ERROR: Or1 cannot be higher than the surface level at Pit1."},
        {"C19 orifice top at the surface", Model::Full, [&](PreRunChecksTest& t) { orificeFromPit(t, 99.5f, "500"); },
         ""},
        {"C20 weir crest above the pit", Model::Full,
         [&](PreRunChecksTest& t) { weirFromPit(t, kWeirRectangularTransverse, "100.01"); },
         "ERROR: W1 cannot be higher than the surface level at Pit1."},
        {"C20 parabolic weir passes", Model::Full, [&](PreRunChecksTest& t) { weirFromPit(t, kWeirParabolic, "101"); },
         ""},
        {"C21 weir in a basic analysis", Model::Basic,
         [](PreRunChecksTest& t) { t.Join(t.AddElement(new CWeir(), "W1"), t.AddNode("A"), t.AddNode("B")); },
         "Error:  Weirs and orifices are not permitted in the basic (superseded) hydraulic model.  Please use the Lite "
         "or Full Unsteady hydraulic models."},
        {"C21 pump in a basic analysis passes", Model::Basic,
         [](PreRunChecksTest& t) {
             auto* basin = t.AddElement(new CDetentionBasin(), "B");
             basin->m_IsNode = 1;
             t.Join(t.AddElement(new CPump(), "PU"), basin, t.AddNode("N"));
         },
         ""},
    };
    ExpectNetworkRuleCases(cases);
}

TEST_F(PreRunChecksTest, ARunNeedsRainOrAnInflowOfItsOwn)
{
    // C22: no rain in the run's storms.
    AddRainStorm("Dry", true, 0.0f);
    Node* n = AddNode("N");
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "Please specify some Rainfall Data under the Project menu item, then try again.");
    // An inflow hydrograph of the node's own lets it run.
    n->m_InflowHydrograph.m_Pattern = {0.0f, 0.001f, 0.0f};
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    // So does a base flow: a storm of zero rainfall is how a network fed by base flows runs.
    n->m_InflowHydrograph.m_Pattern = {0.0f, 0.0f};
    n->m_BaseFlow = 0.01f;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
}

// ---------------------------------------------------------------------------------------------
// Groups D to H

TEST_F(PreRunChecksTest, ElementsNamedOutletAfterTheFirstAreNumbered)
{
    AddRainStorm("Storm");
    // Walk order is newest first: the last added keeps "Outlet".
    Node* third = AddNode("Outlet");
    Node* second = AddNode("Outlet");
    Node* first = AddNode("Outlet");
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(first->GetName(), "Outlet");
    EXPECT_EQ(second->GetName(), "Outlet2");
    EXPECT_EQ(third->GetName(), "Outlet3");

    // With a node already named Outlet2, the second becomes Outlet3 and the third Outlet4.
    network.DeleteAll(nullptr);
    AddNode("Outlet2");
    third = AddNode("Outlet");
    second = AddNode("Outlet");
    first = AddNode("Outlet");
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(first->GetName(), "Outlet");
    EXPECT_EQ(second->GetName(), "Outlet3");
    EXPECT_EQ(third->GetName(), "Outlet4");

    // Names taken by elements of any kind, in any letter case, are passed over too: a pipe named
    // "OUTLET2" and a node "outlet3" leave Outlet4 and Outlet5.
    network.DeleteAll(nullptr);
    auto* pipe = new CPipe();
    pipe->SetName("OUTLET2");
    network.AddShape(pipe);
    AddNode("outlet3");
    third = AddNode("Outlet");
    second = AddNode("Outlet");
    first = AddNode("Outlet");
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(first->GetName(), "Outlet");
    EXPECT_EQ(second->GetName(), "Outlet4");
    EXPECT_EQ(third->GetName(), "Outlet5");
}

TEST_F(PreRunChecksTest, BridgesNeedOneChannelInAndAChannelOut)
{
    struct Case {
        const char* name;
        std::function<void(PreRunChecksTest&, CBridge&)> build;
        std::string message;
        unsigned style;
    };
    const std::vector<Case> cases = {
        {"E1", [](PreRunChecksTest&, CBridge&) {}, "ERROR: You must have a channel downstream of a bridge.  See Br.", MB_OK},
        {"E2",
         [](PreRunChecksTest& t, CBridge& b) {
             auto* multi = new TestLink(kKindMultiChannel);
             t.Join(t.AddElement(multi, "M"), &b, t.AddNode("D"));
         },
         "ERROR: You cannot have a multi channel immediately downstream of a bridge.  See Br.", MB_OK},
        {"E3 nothing in",
         [](PreRunChecksTest& t, CBridge& b) { t.Join(t.AddElement(new CChannel(), "Down"), &b, t.AddNode("D")); },
         "ERROR: Bridge Br must have a channel upstream.", MB_OK | MB_ICONERROR},
        {"E3 a pipe in",
         [](PreRunChecksTest& t, CBridge& b) {
             t.Join(t.AddElement(new CChannel(), "Down"), &b, t.AddNode("D"));
             t.AddPipe(t.AddNode("U"), &b);
         },
         "ERROR: Bridge Br must have a channel upstream.", MB_OK | MB_ICONERROR},
        {"E4 two in",
         [](PreRunChecksTest& t, CBridge& b) {
             t.Join(t.AddElement(new CChannel(), "Down"), &b, t.AddNode("D"));
             t.Join(t.AddElement(new CChannel(), "In1"), t.AddNode("U1"), &b);
             t.Join(t.AddElement(new CChannel(), "In2"), t.AddNode("U2"), &b);
         },
         "ERROR: Bridge Br must have only one channel upstream.", MB_OK | MB_ICONERROR},
        {"passes",
         [](PreRunChecksTest& t, CBridge& b) {
             t.Join(t.AddElement(new CChannel(), "Down"), &b, t.AddNode("D"));
             t.Join(t.AddElement(new CIrregularChannel(), "In1"), t.AddNode("U1"), &b);
         },
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.DeleteAll(nullptr);
        services.Messages().Clear();
        AddRainStorm("Storm");
        auto* bridge = AddElement(new CBridge(), "Br");
        c.build(*this, *bridge);
        EXPECT_EQ(analysis.CheckNetworkForModel(), c.message.empty() ? 1 : 0);
        EXPECT_EQ(services.Messages().Count() ? LastText() : std::string(), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(LastStyle(), c.style);
        }
        g_RunStorms.RemoveAll();
        g_StormList.DeleteAllAndClear();
    }
}

TEST_F(PreRunChecksTest, OneOverflowRouteFromANodeUnderTheBasicAndLiteModels)
{
    AddRainStorm("Storm");
    CPit* pit = AddPit("Pit1", CPit::kOnGrade);
    Node* out = AddNode("Out");
    AddPipe(pit, out);
    AddRoute(pit, out, "R1");
    AddRoute(pit, out, "R2");
    Use(Model::Full);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR: You cannot have more than one overflow route from an on-grade pit (eg Pit1) with the "
                          "Pluvix Lite model.  The Full Unsteady hydraulic model allows 2 or more overflow routes from "
                          "an on-grade pit.");
    pit->m_PitKind = CPit::kSag;
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR: You cannot have more than one overflow route from a pit or node (eg Pit1) with the "
                          "basic (superseded) hydraulic model. You can however use the Full Unsteady hydraulic model "
                          "with extra overflow routes at various levels.  \n\nPlease delete all but one overflow route "
                          "to run the basic (superseded) or Lite Hydraulic model.");
    g_RunPurpose = 6;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "ERROR: You cannot have more than one overflow route from a pit or node (eg Pit1) with the "
                          "basic (superseded) hydraulic model which is used during Design runs.  You can add extra "
                          "overflow routes and use the Full Unsteady hydraulic model after the design is complete.  "
                          "\n\nPlease delete all but one overflow route to run the basic (superseded) or Lite "
                          "Hydraulic model.");
}

TEST_F(PreRunChecksTest, LinkRulesOfGroupGSpeakForEveryLinkAndStopAfterTheWalk)
{
    AddRainStorm("Storm");
    Node* n = AddNode("N");
    CPit* pit = AddPit("Pit1");
    auto* headwall = AddElement(new CHeadwall(), "HW");
    AddPipe(pit, AddNode("Out"));
    // G1 pump out of a plain node; G4 a channel into a pit (its own group-C rule is for channels of
    // kinds 3 and 4, so a multiple channel meets only G4); G5 a pipe into a headwall.
    Join(AddElement(new CPump(), "PU"), n, AddNode("M"));
    Join(AddElement(new TestLink(kKindMultiChannel), "MC"), AddNode("T"), pit);
    AddPipe(AddNode("S"), headwall);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "ERROR: Pipes cannot have a headwall as their downstream node.  S-HW needs a node, pit or "
                           "detention basin at its downstream end.  You may need to provide a short dummy channel from "
                           "this node to the headwall.  Please fix this error and try again.",
                           "Pit Pit1 cannot have channels leading into it.  Please fix this error and try again.",
                           "PU can only pump out of a detention basin (nothing else)."}));

    // G3: a link whose two ends are one node.
    network.DeleteAll(nullptr);
    services.Messages().Clear();
    Node* a = AddNode("A");
    Join(AddElement(new TestLink(kKindChannel), "Loop"), a, a);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), "Loop is very short and is hidden under A.  Please fix this error and try again.  You may "
                          "need to move A and zoom in.");
}

TEST_F(PreRunChecksTest, VeryShortPipesAreAQuestionOrAnErrorByProceduresVersion)
{
    AddRainStorm("Storm");
    Node* out = AddNode("Out");
    // A 300 mm pipe is very short below 3 × 0.3 = 0.9 m: 0.8 m is, 1.0 m is not.
    CPipe* shortPipe = AddPipe(AddNode("A"), out, 0.8f, 300.0f, 99.0f, 98.9f);
    CPipe* longer = AddPipe(AddNode("B"), out, 1.0f, 300.0f, 99.0f, 98.9f);
    auto* box = AddPipe(AddNode("C"), out, 2.0f, 300.0f, 99.0f, 98.9f);
    // A rectangular pipe 0.7 m high is very short below 2.1 m; its full area is 1.2 × 0.7.
    box->m_Shape = CPipe::kShapeRectangular;
    box->m_Width = 1.2f;
    box->m_Height = 0.7f;
    AddRoute(out, AddNode("Far"));  // so that the outlet may take three pipes
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    // G2 refreshed every full-bore area: 3.14159 × 300² / 4 000 000 = 0.0706858 m².
    EXPECT_NEAR(shortPipe->m_BarrelArea, 0.0706858f, 1e-6f);
    EXPECT_NEAR(longer->m_BarrelArea, 0.0706858f, 1e-6f);
    EXPECT_NEAR(box->m_BarrelArea, 0.84f, 1e-6f);

    const std::string text = "The following pipes are very short: C-Out, A-Out, .  Friction effects are negligible in "
                             "such short pipes and the unsteady flow equations do not apply well.  It is recommended "
                             "that you either remove the pipe(s) or lengthen them (make Length >= 3 x Diameter, or 3 x "
                             "Height for rectangular pipes).";
    Use(Model::Full);
    g_ProceduresVersion = 2012.079;
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
    EXPECT_EQ(LastText(), text + ".  Please adjust pipe details.");
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK));
    g_ProceduresVersion = 2012.078;
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
    EXPECT_EQ(LastText(), text + ".  Do you wish to adjust pipe details?");
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckNetworkForModel(), 0);
}

// ---------------------------------------------------------------------------------------------
// CheckConveyanceData

TEST_F(PreRunChecksTest, TheBasicModelSkipsTheUnsteadyLinkRules)
{
    // A roofed prismatic channel and an irregular channel without inverts pass under the basic model.
    auto* roofed = AddElement(new CChannel(), "Roofed");
    roofed->m_Roofed = 1;
    Join(roofed, AddNode("A"), AddNode("B"));
    Join(AddElement(new CIrregularChannel(), "River"), AddNode("C"), AddNode("D"));
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    // Walk order: the irregular channel is met first and only counted; the roofed channel stops.
    EXPECT_EQ(LastText(), "The Full Unsteady and Lite hydraulic models cannot handle prismatic channels with roofs (eg "
                          "Roofed).  Suggest you try an unroofed channel and check results.  If it is pressurised then "
                          "try a rectangular pipe instead.");
    roofed->m_Roofed = 0;
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "The Full Unsteady and Lite hydraulic models require different data for irregular channels.  "
                          "You need to change the data for 1 channels.  You need to select a cross section as being the "
                          "most representative of the entire channel and specify an upstream and downstream invert "
                          "level.\n\nThe actual elevations specified for the cross section are not important.  It is "
                          "the shape of the cross section that is important.  The upstream and downstream invert levels "
                          "will be used to adjust the cross section elevations up or down.");
}

// The unsteady models shift the channel's one representative section between its two inverts: a
// channel with inverts but no such section (none chosen, or a number past its sections) would enter
// the model with no section at all, so it is counted with the channels that lack inverts. Each
// channel below has two sections; the message counts the channels that need changing.
TEST_F(PreRunChecksTest, IrregularChannelsNeedARepresentativeSectionAndInvertsInTheUnsteadyModels)
{
    struct Case {
        const char* name;
        int representative;   // 0-based, -1 none
        float upstreamInvert; // m, -9999 not given
        int counted;          // 1 when the channel must be changed
    };
    const Case cases[] = {
        {"section and inverts", 0, 10.0f, 0},
        {"second section and inverts", 1, 10.0f, 0},
        {"no section chosen", -1, 10.0f, 1},
        {"section number past the sections", 2, 10.0f, 1},
        {"section but no inverts", 0, -9999.0f, 1},
    };
    int expected = 0;
    int index = 0;
    for (const Case& c : cases) {
        auto* channel = AddElement(TwoSectionChannel(c.representative, c.upstreamInvert).release(), c.name);
        Join(channel, AddNode("U" + std::to_string(index)), AddNode("D" + std::to_string(index)));
        ++index;
        expected += c.counted;
        ExpectChannelsToChange(c.name, expected);
    }
    // The basic model routes the channel by its own sections and asks for neither.
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
}

// The irregular members of a multiple channel enter the unsteady models as links of their own, each
// on its own representative section between its own inverts, so each one that lacks either is
// counted like a channel of its own (a member is added through the dialog with no section chosen and
// no inverts until the user gives them). Prismatic and circular members have sections of their own
// and are never counted. Every irregular member below has two sections; the count runs on from
// case to case, as each case adds one more multiple channel to the network.
TEST_F(PreRunChecksTest, IrregularMembersOfMultipleChannelsNeedARepresentativeSectionAndInverts)
{
    enum class Member { Complete, NoSection, SectionPastTheEnd, NoInverts, Prismatic, Circular };
    struct Case {
        const char* name;
        std::vector<Member> members;
        int counted;   // irregular members to change in this multiple channel
    };
    const Case cases[] = {
        {"complete irregular members", {Member::Complete, Member::Complete}, 0},
        {"prismatic and circular members without inverts", {Member::Prismatic, Member::Circular}, 0},
        {"no section chosen", {Member::Complete, Member::NoSection}, 1},
        {"section number past the sections", {Member::SectionPastTheEnd, Member::Prismatic}, 1},
        {"no inverts", {Member::NoInverts}, 1},
        {"two members to change", {Member::NoSection, Member::Circular, Member::NoInverts}, 2},
    };
    int expected = 0;
    int index = 0;
    for (const Case& c : cases) {
        auto* multi = AddElement(new CMultiChannel(), c.name);
        for (Member m : c.members) {
            std::unique_ptr<CIrregularChannel> member;
            switch (m) {
            case Member::Complete: member = TwoSectionChannel(1, 10.0f); break;
            case Member::NoSection: member = TwoSectionChannel(-1, 10.0f); break;
            case Member::SectionPastTheEnd: member = TwoSectionChannel(2, 10.0f); break;
            case Member::NoInverts: member = TwoSectionChannel(0, -9999.0f); break;
            case Member::Prismatic: member = std::make_unique<CChannel>(); break;
            case Member::Circular: member = std::make_unique<CCircularChannel>(); break;
            }
            ASSERT_TRUE(multi->AddMember(std::move(member)));
        }
        Join(multi, AddNode("U" + std::to_string(index)), AddNode("D" + std::to_string(index)));
        ++index;
        expected += c.counted;
        ExpectChannelsToChange(c.name, expected);
    }
    // A top-level irregular channel and the members are counted together: 1 + 1 + 1 + 2 members of the
    // cases above and the channel, 6.
    auto* channel = AddElement(TwoSectionChannel(-1, 10.0f).release(), "Crk");
    Join(channel, AddNode("UC"), AddNode("DC"));
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), ChannelsToChangeMessage(6));
    // The basic model shares the flow between the members by their own sections and asks for neither.
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
}

TEST_F(PreRunChecksTest, ARoofedPrismaticMemberOfAMultipleChannelIsRefusedAsARoofedChannelIs)
{
    // The models would take the member as an open trapezoid and lose its roof.
    auto* multi = AddElement(new CMultiChannel(), "Culvert pair");
    ASSERT_TRUE(multi->AddMember(TwoSectionChannel(1, 10.0f)));
    auto roofed = std::make_unique<CChannel>();
    CChannel* member = roofed.get();
    member->m_Roofed = 1;
    ASSERT_TRUE(multi->AddMember(std::move(roofed)));
    Join(multi, AddNode("U"), AddNode("D"));
    for (Model model : {Model::Lite, Model::Full}) {
        Use(model);
        EXPECT_EQ(analysis.CheckConveyanceData(), 0);
        EXPECT_EQ(LastText(), "The Full Unsteady and Lite hydraulic models cannot handle prismatic channels with roofs "
                              "(eg Culvert pair).  Suggest you try an unroofed channel and check results.  If it is "
                              "pressurised then try a rectangular pipe instead.");
    }
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    member->m_Roofed = 0;
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
}

TEST_F(PreRunChecksTest, PipeRoughnessUnderTheUnsteadyModels)
{
    Use(Model::Lite);
    Node* out = AddNode("Out");
    CPipe* first = AddPipe(AddNode("A"), out);
    CPipe* second = AddPipe(AddNode("B"), out);
    // V1: an own k of 0.
    second->m_RoughnessK = 0.0f;
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "ERROR: Please specify a roughness for B-Out, and try again.");

    // V2 under Colebrook-White: k below 0.02 mm is asked about; after No no other pipe is asked.
    second->m_RoughnessK = 0.01f;
    first->m_RoughnessK = 0.01f;
    const std::string k = "Pipe roughness less than 0.02mm is unrealistic.  Are you confusing Manning's n with "
                          "Colebrook White k?  Do you want to change your data before proceeding?";
    services.Messages().Clear();
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{k});
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);

    // Under Manning, n above 0.1.
    g_FrictionFormula = 1;
    second->m_ManningN = 0.2f;
    services.Messages().Clear();
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Manning's n greater than 0.1 is unrealistic for pipes.  Are you "
                                                "confusing Manning's n with Colebrook White k?  Do you want to change "
                                                "your data before proceeding?"});
}

TEST_F(PreRunChecksTest, OverflowRoutesUnderTheFullUnsteadyModel)
{
    struct Case {
        const char* name;
        std::function<void(PreRunChecksTest&, COverflowRoute&, CPit&)> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"V6 a stream", [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_StreamFlag = 1; },
         "You cannot run the Full Unsteady hydraulic model because this system contains overflow route(s) that use "
         "RORB or WBNM routing methods.  Please run the Lite hydraulic model instead."},
        {"V7 no inverts and no surface level",
         [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_DownstreamNode->m_SurfaceLevelText.clear(); },
         "Error:  Please provide invert levels for overflow routes (e.g. OF1)"},
        {"V8 empty length (beside the pipe, so complete)", [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_ReachLength.clear(); },
         "Error:  When using the Full Unsteady hydraulic model, you must specify lengths for all links (e.g. OF1)"},
        {"V8 0.4 m", [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_ReachLength = "0.4"; },
         "Error:  When using the Full Unsteady hydraulic model, you must specify realistic lengths for all links (e.g. "
         "a length of 0.4 is not realistic for OF1)"},
        {"V9 no weir type from a sag pit",
         [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_SagWeirType = COverflowRoute::kSagWeirNotSet; },
         "Error:  When using the Full Unsteady hydraulic model, you must specify weir type for overflow routes from sag "
         "pits (e.g. OF1)"},
        {"V14 no cross-section", [](PreRunChecksTest&, COverflowRoute& r, CPit&) { r.m_SectionId = -1; },
         "The Full Unsetady hydraulic model requires complete data to be provided for all overflow routes (length, "
         "cross section and slope must be specified).  You need to fix 1 overflow route:  OF1"},
        {"complete", [](PreRunChecksTest&, COverflowRoute&, CPit&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.DeleteAll(nullptr);
        services.Messages().Clear();
        Use(Model::Full);
        CPit* pit = AddPit("Pit1");
        Node* out = AddNode("Out");
        AddPipe(pit, out, 2.0f);  // short enough that no route length is asked about
        COverflowRoute* route = AddRoute(pit, out);
        route->m_ReachLength = "12";
        route->m_SectionId = 0;
        route->m_Slope = "1";
        route->m_SagWeirType = COverflowRoute::kSagWeirRectangular;
        c.build(*this, *route, *pit);
        EXPECT_EQ(analysis.CheckConveyanceData(), c.message.empty() ? 1 : 0);
        EXPECT_EQ(services.Messages().Count() ? LastText() : std::string(), c.message);
    }
}

TEST_F(PreRunChecksTest, ARouteMuchShorterThanThePipeBesideItIsAskedAbout)
{
    Use(Model::Full);
    Node* up = AddNode("Up");
    Node* out = AddNode("Out");
    AddPipe(up, out, 30.0f);
    COverflowRoute* route = AddRoute(up, out);
    route->m_SectionId = 0;
    route->m_Slope = "1";
    // From a plain node: shorter when the pipe is more than 2 m longer (30 > 27.9 + 2, not 28 + 2).
    route->m_ReachLength = "28";
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    route->m_ReachLength = "27.9";
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "OF1 is shorter than Up-Out.  This looks strange.  Do you want to change a length?");

    // From a sag pit: half the pipe above the route + 1 m, with the route below 4.99 m.
    network.DeleteAll(nullptr);
    CPit* pit = AddPit("Pit1");
    out = AddNode("Out");
    AddPipe(pit, out, 30.0f);
    route = AddRoute(pit, out);
    route->m_SectionId = 0;
    route->m_Slope = "1";
    route->m_SagWeirType = COverflowRoute::kSagWeirRectangular;
    route->m_ReachLength = "5";  // 15 > 6, but 5 is not below 4.99
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    route->m_ReachLength = "4.9";
    services.Messages().Clear();
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(LastText(), "OF1 is much shorter than Pit1-Out.  This looks strange.  Do you want to change a length?");
}

TEST_F(PreRunChecksTest, RouteCompletenessFillsInTheSlopeAndListsIncompleteRoutes)
{
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    COverflowRoute* r1 = AddRoute(a, b, "R1");
    r1->m_ReachLength = "20";
    r1->m_SectionId = 0;
    r1->m_UpstreamInvert = 100.0f;
    r1->m_DownstreamInvert = 99.7f;
    // No length and no pipe beside it: incomplete.
    AddRoute(b, c, "R2");
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    // (100 - 99.7) / 20 × 100 = 1.5 %
    EXPECT_EQ(r1->m_Slope, "1.50");

    Use(Model::Full);
    AddRoute(c, AddNode("D"), "R3")->m_ReachLength = "";
    // The nodes have surface levels, so V7 passes; V8 refuses the first route met (R3, the newest)
    // for its empty length before the list of incomplete routes is reached.
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(),
              "Error:  When using the Full Unsteady hydraulic model, you must specify lengths for all links (e.g. R3)");
}

TEST_F(PreRunChecksTest, HeadwallsWithoutRoutesAreListedUnderTheUnsteadyModels)
{
    Node* out = AddNode("Out");
    for (const char* name : {"H1", "H2"}) {
        auto* headwall = AddElement(new CHeadwall(), name);
        AddPipe(headwall, out);
    }
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "You must draw an overflow route from each headwall.  You need to fix 2 headwalls: H2, H1");
}

TEST_F(PreRunChecksTest, PipeStatusAndRoughnessRulesOfAllModels)
{
    Node* out = AddNode("Out");
    CPipe* a = AddPipe(AddNode("A"), out);
    CPipe* b = AddPipe(AddNode("B"), out);
    // V16: incomplete pipes of status 1 pass, of status 2 (existing) are named, each in turn, and stop.
    a->m_DataComplete = 0;
    b->m_DataComplete = 0;
    a->m_Status = CPipe::kStatusNewFixed;
    b->m_Status = CPipe::kStatusExisting;
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please complete the data for B-Out, then try again."});
    EXPECT_EQ(LastStyle(), static_cast<unsigned>(MB_OK | MB_ICONERROR));
    a->m_Status = 7;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Please complete the data for B-Out, then try again.",
                                                 "Please complete the data for A-Out, then try again."}));
    a->m_Status = 0;
    b->m_Status = 0;

    // V17: a pipe with a type takes the type's shape.
    auto type = std::make_unique<CPipeType>();
    type->m_Shape = CPipe::kShapeRectangular;
    g_PipeTypeList.AppendType(std::move(type));
    a->m_TypeIndex = 0;
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(a->m_Shape, CPipe::kShapeRectangular);
    EXPECT_EQ(b->m_Shape, CPipe::kShapeCircular);

    // V15: no roughness, under any model.
    b->m_RoughnessK = 0.0f;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "ERROR: B-Out has zero roughness.  Pluvix needs this pipe to have a non zero roughness.  "
                          "Please adjust this data.");
}

TEST_F(PreRunChecksTest, StepsInBedLevelAtNodesUnderTheLiteModel)
{
    Use(Model::Lite);
    Node* node = AddNode("N");
    Node* out = AddNode("Out");
    CPipe* in = AddPipe(AddNode("A"), node, 30.0f, 300.0f, 99.0f, 98.0f);
    CPipe* outgoing = AddPipe(node, out, 30.0f, 300.0f, 97.9995f, 97.0f);
    // A step down of 0.0005 m is not asked about.
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
    // A step down of 0.01 m is.
    outgoing->m_UpstreamInvert = 97.99f;
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckConveyanceData(), 0);
    EXPECT_EQ(LastText(), "Levels at N look suspect.  There is a step down in bed level from RL 98.000 to RL 97.990.  "
                          "Such steps have been known to cause numerical instabilites.  Unless the step really exists, "
                          "we recommend you change the bed levels to remove this step.  Do you want to adjust these "
                          "levels before proceeding further?");
    // A step up at a plain node is asked twice.
    outgoing->m_UpstreamInvert = 98.2f;
    services.Messages().Clear();
    Answer(IDNO);
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Levels at N look suspect.  There is a step up from A-N (RL 98.000) to N-Out (RL 98.200).  "
                           "Such steps have been known to cause numerical instabilites. Unless the step really exists, "
                           "we recommend you change the levels to remove this step.    Do you want to adjust these "
                           "levels before proceeding further?",
                           "Levels at N look suspect.  There is a step up in bed level from RL 98.000 to RL 98.200.  Do "
                           "you want to adjust these levels before proceeding further?"}));
    // Nothing is asked before the first run (purpose 0).
    g_RunPurpose = 0;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckConveyanceData(), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
    (void)in;
}

// ---------------------------------------------------------------------------------------------
// CheckHeadwallData

TEST_F(PreRunChecksTest, HeadwallsNeedAPipeOutBelowTheirSurfaceAndAShockLoss)
{
    auto* headwall = AddElement(new CHeadwall(), "HW");
    headwall->m_SurfaceLevelText = "100.3";
    EXPECT_EQ(analysis.CheckHeadwallData(), 0);
    EXPECT_EQ(LastText(), "ERROR: You must have a pipe leading out of every headwall (eg HW)");
    // The 300 mm pipe's soffit at 99.0 + 0.3 = 99.3 is below 100.3; at 100.1 + 0.3 it is above.
    CPipe* pipe = AddPipe(headwall, AddNode("Out"));
    EXPECT_EQ(analysis.CheckHeadwallData(), 1);
    pipe->m_UpstreamInvert = 100.1f;
    EXPECT_EQ(analysis.CheckHeadwallData(), 0);
    EXPECT_EQ(LastText(), "ERROR: The Surface Level at  HW must be higher than the outgoing pipe upstream soffit level.");
    pipe->m_UpstreamInvert = 99.0f;
    headwall->m_EntryLossCoefficient = "0.0009";
    EXPECT_EQ(analysis.CheckHeadwallData(), 0);
    EXPECT_EQ(LastText(), "ERROR: The shock loss K value for headwalls (e.g. HW) must be greater than 0.");
}

// ---------------------------------------------------------------------------------------------
// CheckPitData

TEST_F(PreRunChecksTest, PitSizesOutletsAndInletsAreCheckedAndCorrected)
{
    CPitFamily* family = AddFamily("Kerb", 2);
    family->GetSize(0)->m_OnGradeFlow = {0.1f, 1.0f};
    family->GetSize(0)->m_OnGradeCaptured = {0.1f, 1.0f};  // captures all: unlimited
    Node* out = AddNode("Out");
    CPit* p1 = AddPit("Pit1", CPit::kOnGrade);
    CPit* p2 = AddPit("Pit2", CPit::kOnGrade);
    AddPipe(p1, out);
    AddPipe(p2, out);
    for (CPit* p : {p1, p2}) {
        p->m_FamilyIndex = 0;
        p->m_SizeIndex = 0;
    }
    const std::string infinite = "WARNING:  We strongly recommend you do not use pits with infinite capacity (e.g. "
                                 "Pit2).  Please use the HEC22 inlet capacity wizard to provide realistic on-grade "
                                 "data for Kerb / Size1 in the pit data base.\n\nDo you wish to modify the pit data "
                                 "base before proceeding with the design?";
    // P2: asked once for the two pits; P5 gives the table a first point (0, 0).
    Answer(IDNO);
    EXPECT_EQ(analysis.CheckPitData(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{infinite});
    EXPECT_EQ(family->GetSize(0)->m_OnGradeFlow, (std::vector<float>{0.0f, 0.1f, 1.0f}));
    EXPECT_EQ(family->GetSize(0)->m_OnGradeCaptured, (std::vector<float>{0.0f, 0.1f, 1.0f}));
    Answer(IDYES);
    EXPECT_EQ(analysis.CheckPitData(), 0);

    // P1: a size past the last becomes the first, with a message, and the check goes on.
    family->GetSize(0)->m_OnGradeCaptured.back() = 0.9f;
    p2->m_SizeIndex = 4;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckPitData(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Pit size for Pit2 is corrupted.  Set to smallest size for now.  You should check it."});
    EXPECT_EQ(p2->m_SizeIndex, 0);
    // P4: under the old pit data format it becomes the last size instead, silently.
    g_PitDataFormat = 0;
    p2->m_SizeIndex = 4;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckPitData(), 1);
    EXPECT_EQ(p2->m_SizeIndex, 1);
    EXPECT_EQ(services.Messages().Count(), 0);

    // P6: a sag pit without a ponded volume.
    p1->m_PitKind = CPit::kSag;
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "ERROR: please specify maximum ponded volume for Pit1.");
    p1->m_Coefficients[3] = 2.0f;
    EXPECT_EQ(analysis.CheckPitData(), 1);

    // P9: an Illudas pit loses its bolt-down lid.
    p1->m_PitKind = CPit::kIlludas;
    p1->BoltDownLid() = 1;
    EXPECT_EQ(analysis.CheckPitData(), 1);
    EXPECT_EQ(p1->BoltDownLid(), 0);

    // P3: a family without sizes.
    AddFamily("Empty", 0);
    p1->m_FamilyIndex = 1;
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "ERROR: please specify a size for Pit1.");
}

TEST_F(PreRunChecksTest, PitsNeedAPipeOrADeviceOut)
{
    CPit* pit = AddPit("Pit1", CPit::kIlludas);
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "ERROR: You must have a pipe leading out of every pit (eg Pit1 )\nYou could use a node instead "
                          "of the pit.");
    // A hydro-brake out of the pit will do.
    Join(AddElement(new CPump(), "HB"), pit, AddNode("B"))->m_Kind = kKindHydroBrake;
    EXPECT_EQ(analysis.CheckPitData(), 1);
    // A channel out does not.
    Join(AddElement(new CChannel(), "Ch"), pit, AddNode("Out"));
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "ERROR: You must have a pipe (not a channel) leading out of every pit (eg Pit1 )\nYou could "
                          "use a node instead of the pit if you need a channel leading out.");
}

TEST_F(PreRunChecksTest, AFixedOutletLevelAboveAPitIsRefusedUnderTheUnsteadyModels)
{
    AddRainStorm("Storm 1");
    AddRainStorm("Storm 2", false);
    Node* out = AddNode("Out");
    CPit* pit = AddPit("Pit1", CPit::kIlludas, "100");
    AddPipe(pit, out);
    pit->m_DownstreamNode = out;
    // Every storm of the list counts, also one outside the run: 100.0005 is not above the pit's 100 + 0.001,
    // 100.01 is.
    out->m_OutletLevels.AddTail(new float(99.0f));
    float* second = new float(100.0005f);
    out->m_OutletLevels.AddTail(second);
    Use(Model::Lite);
    EXPECT_EQ(analysis.CheckPitData(), 1);
    *second = 100.01f;
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(),
              "ERROR:  Fixed water level at Out causes initial inundation of Pit1.  PLUVIX cannot analyse this situation.");
    // A sag pit's level is its surface plus its ponded depth: 100 + 0.3.
    pit->m_PitKind = CPit::kSag;
    pit->m_FullDepth = 0.3f;
    pit->m_Coefficients[3] = 1.0f;
    EXPECT_EQ(analysis.CheckPitData(), 1);
    // The basic model does not look.
    pit->m_PitKind = CPit::kIlludas;
    Use(Model::Basic);
    EXPECT_EQ(analysis.CheckPitData(), 1);
}

TEST_F(PreRunChecksTest, PipeSoffitsAbovePitSurfacesAreReportedOutsideDesignRuns)
{
    Node* out = AddNode("Out");
    CPit* low = AddPit("Low", CPit::kIlludas, "99.2");
    CPit* top = AddPit("Top", CPit::kIlludas, "99.2");
    CPit* downstreamPit = AddPit("DPit", CPit::kIlludas, "100");
    // Soffits at their upper ends 99.0 + 0.3 = 99.3 above the surfaces of 99.2.
    AddPipe(low, downstreamPit, 30.0f, 300.0f, 99.0f, 98.0f);
    AddPipe(top, downstreamPit, 30.0f, 300.0f, 99.0f, 98.0f);
    CPipe* last = AddPipe(downstreamPit, out, 30.0f, 300.0f, 97.0f, 96.0f);
    const std::string us = "The U/S end of the following pipes is higher than the pit surface level:    Top-DPit    "
                           "Low-DPit\r\n\r\nPlease fix these errors.";
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), us + "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word "
                               "processor.  This will help you find the pipes in PLUVIX.");
    EXPECT_EQ(services.Clipboard().Text(),
              std::optional<std::string>(
                  us + "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the pipe in "
                       "PLUVIX (paste the label into the PLUVIX find box - be careful not to copy leading or trailing "
                       "spaces)."));
    // Design runs skip the soffit reports.
    for (int purpose : {5, 6}) {
        g_RunPurpose = purpose;
        EXPECT_EQ(analysis.CheckPitData(), 1);
    }
    g_RunPurpose = 7;

    // One upper end listed: DPit's surface 98.2 under 98.0 + 0.3; the report alone, no note.
    low->m_SurfaceLevelText = "100";
    top->m_SurfaceLevelText = "100";
    downstreamPit->m_SurfaceLevelText = "98.2";
    last->m_UpstreamInvert = 98.0f;
    services.Messages().Clear();
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "The U/S end of the following pipes is higher than the pit surface level:    DPit-Out\r\n\r\n"
                          "Please fix these errors.");
    // The lower ends only when no upper end was listed: 98.0 + 0.3 above DPit's 98.25.
    last->m_UpstreamInvert = 97.0f;
    downstreamPit->m_SurfaceLevelText = "98.25";
    EXPECT_EQ(analysis.CheckPitData(), 0);
    EXPECT_EQ(LastText(), "The D/S end of the following pipes is higher than the pit surface level:    Top-DPit    "
                          "Low-DPit\r\n\r\nPlease fix these errors.\r\n\r\nNote:  This report is now on the clipboard.  "
                          "You can paste it into a word processor.  This will help you find the pipes in PLUVIX.");

    // A plain node without a surface level has no surface for the soffit to rise above.
    network.DeleteAll(nullptr);
    Node* plain = AddNode("Plain");
    plain->m_SurfaceLevelText = "";
    AddPipe(plain, AddNode("End"));
    EXPECT_EQ(analysis.CheckPitData(), 1);
}

// ---------------------------------------------------------------------------------------------
// CheckPumpData

TEST_F(PreRunChecksTest, APumpMustCutInAboveTheFloorOfItsBasin)
{
    auto* basin = AddElement(new CDetentionBasin(), "B1");
    basin->m_IsNode = 1;
    basin->m_StorageLevels = {10.0f, 12.0f};
    basin->m_StorageValues = {100.0f, 100.0f};
    auto* pump = Join(AddElement(new CPump(), "PU1"), basin, AddNode("N"));
    // 0.002 m above the floor passes; 0.0005 m above it is refused (the floor + 0.001 is above it).
    pump->SetPumpTable(std::vector<std::string>{"10.002", "11"}, std::vector<std::string>{"0", "0.1"});
    EXPECT_EQ(analysis.CheckPumpData(), 1);
    pump->SetPumpTable(std::vector<std::string>{"10.0005", "11"}, std::vector<std::string>{"0", "0.1"});
    EXPECT_EQ(analysis.CheckPumpData(), 0);
    EXPECT_EQ(LastText(), "ERROR:  Please raise the cut-in level for PU1 above the bottom of B1 (ie above RL 10)");
}

} // namespace

namespace {

// The project's own document: a change the checks make to pit data marks it modified.
TEST(PreRunChecksDocumentTest, ChangingPitLossesMarksTheProjectModified)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use(services.Services());
    {
        CVessaDoc document;
        CLossModel model{"ILCL", 2};
        g_DefaultHydrologicalModel = &model;
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 1;
        g_PitDataFormat = 1;
        auto* pit = new CPit();
        pit->SetName("Pit1");
        pit->m_PitKind = CPit::kSag;
        pit->m_PartFullMethod = CPit::kQudmMethod;
        g_ShapeList->AddShape(pit);
        CNetworkAnalysis analysis(&document);
        document.SetModifiedFlag(false);
        services.Messages().QueueAnswer(IDYES);
        EXPECT_EQ(analysis.CheckNetworkForModel(), 1);
        EXPECT_EQ(pit->m_PartFullMethod, CPit::kMultiplyKu);
        EXPECT_TRUE(document.IsModified());
        g_DefaultHydrologicalModel = nullptr;
    }
    StartFreshProject();
}

} // namespace
