// The plan view's context menus: the resource for the storms in use, the popup of each element
// kind, and the items each popup shows for an element (greyed, removed, renamed, checked), all from
// the tables of the element commands.

#include "app/CommandIds.h"
#include "app/ProjectGlobals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/ContextMenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The ids of the items, separators as 0.
std::vector<int> Ids(const std::vector<ContextMenuItem>& items)
{
    std::vector<int> ids;
    for (const ContextMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

// The pointer points into the vector passed in, so it is valid only as long as that vector. The
// first match wins, and a missing id gives null, which callers must rule out before they read a
// field.
const ContextMenuItem* Find(const std::vector<ContextMenuItem>& items, int id)
{
    for (const ContextMenuItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Has tells a removed item from a greyed one. Enabled cannot, because it is false for both.
bool Has(const std::vector<ContextMenuItem>& items, int id) { return Find(items, id) != nullptr; }
bool Enabled(const std::vector<ContextMenuItem>& items, int id) { return Find(items, id) && Find(items, id)->enabled; }

// Each test starts from a fresh project, builds a ContextMenuState, usually through WithResults,
// and changes single fields of it. It then compares the raw table from ContextPopupItems, or the
// list that BuildContextPopup tailors to an element and the state, by item id.
class ContextMenusTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }

    // Results of a full unsteady run of individual storms; every element complete.
    static ContextMenuState WithResults()
    {
        // Fields not set here keep their defaults, so ensemble mode is off and the tests that need
        // it turn it on themselves.
        ContextMenuState state;
        state.resultsAvailable = true;
        state.unsteadyHydraulics = true;
        // Without this flag Long Section would be greyed, as PipeMenuWithAndWithoutResults shows.
        state.allComplete = true;
        // More than one run storm matters for the catchment menu, where three storms go with
        // plural names such as "EIA hydrographs".
        state.runStormCount = 3;
        return state;
    }
};

TEST_F(ContextMenusTest, ResourceFollowsEnsemblesAndTheirResults)
{
    // The state builds up through this test, so the order of the steps counts: each expectation
    // depends on the fields set before it.
    ContextMenuState state;
    EXPECT_EQ(ChooseContextMenuResource(state), 122);
    state.ensembleMode = true;
    EXPECT_EQ(ChooseContextMenuResource(state), 195);
    state.criticalResults = true;
    EXPECT_EQ(ChooseContextMenuResource(state), 196);
    // Ensemble mode and critical results are still set at this point, so mode 2 must win over both
    // to bring back resource 122.
    state.stormSelectionMode = 2;  // individual storms chosen from the ensembles
    EXPECT_EQ(ChooseContextMenuResource(state), 122);
}

TEST_F(ContextMenusTest, EveryKindOpensItsPopup)
{
    // The unique_ptr makes a Case movable but not copyable. The cases are therefore pushed one at
    // a time, since a braced list of them would have to be copied into the vector.
    struct Case {
        std::unique_ptr<cadshape> element;
        ContextPopup popup;
    };
    std::vector<Case> cases;
    // Pipes, channels, overflow routes and flow devices share one popup. What sets them apart is
    // decided later, when BuildContextPopup removes or renames items.
    cases.push_back({std::make_unique<CPipe>(), kPopupConveyance});
    cases.push_back({std::make_unique<CChannel>(), kPopupConveyance});
    cases.push_back({std::make_unique<CIrregularChannel>(), kPopupConveyance});
    cases.push_back({std::make_unique<CMultiChannel>(), kPopupConveyance});
    cases.push_back({std::make_unique<COverflowRoute>(), kPopupConveyance});
    cases.push_back({std::make_unique<CPump>(), kPopupConveyance});
    cases.push_back({std::make_unique<CWeir>(), kPopupConveyance});
    cases.push_back({std::make_unique<Node>(), kPopupNode});
    cases.push_back({std::make_unique<CPit>(), kPopupNode});
    cases.push_back({std::make_unique<CHeadwall>(), kPopupNode});
    cases.push_back({std::make_unique<CCatchment>(), kPopupCatchment});
    cases.push_back({std::make_unique<CDetentionBasin>(), kPopupBasin});
    // A bridge has no popup of its own and must open the culvert one.
    cases.push_back({std::make_unique<CBridge>(), kPopupCulvert});
    cases.push_back({std::make_unique<CCulvert>(), kPopupCulvert});
    for (const Case& c : cases) EXPECT_EQ(ChooseContextPopup(*c.element), c.popup) << "kind " << c.element->m_Kind;
}

TEST_F(ContextMenusTest, PopupsHoldTheResourceItemsInOrder)
{
    // The resource tables, bars as 0.
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupConveyance)),
              (std::vector<int>{32835, 33080, 33003, 32923, 0, 32846, 0, 32834, 32869, 33015, 33020, 0, 32900, 32855, 0, 33050, 33060,
                                33070, 33071}));
    // Compared with resource 122, this table gains 33075 after 32923 and lacks 33020. The rest
    // keeps its order.
    EXPECT_EQ(Ids(ContextPopupItems(195, kPopupConveyance)),
              (std::vector<int>{32835, 33080, 33003, 32923, 33075, 0, 32846, 0, 32834, 32869, 33015, 0, 32900, 32855, 0, 33050, 33060,
                                33070, 33071}));
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupNode)),
              (std::vector<int>{32838, 32923, 0, 32847, 0, 32837, 32875, 33023, 0, 33052, 33059}));
    // The critical resource differs from the node table of 122 by the added 33075 alone.
    EXPECT_EQ(Ids(ContextPopupItems(196, kPopupNode)),
              (std::vector<int>{32838, 32923, 33075, 0, 32847, 0, 32837, 32875, 33023, 0, 33052, 33059}));
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupCatchment)),
              (std::vector<int>{32835, 32923, 0, 32846, 0, 32873, 32851, 32852, 32874, 33062, 0, 33054, 33063}));
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupBasin)),
              (std::vector<int>{32838, 32923, 32882, 0, 32847, 0, 32887, 32886, 32879, 32880, 0, 32883, 32884, 33045, 32985, 0, 33027,
                                33025, 0, 33055, 33064}));
    // Here 33075 stands where 122 has 32882, which moves to the head of the third group. The group
    // of 33027 and 33025 is gone together with its bar.
    EXPECT_EQ(Ids(ContextPopupItems(195, kPopupBasin)),
              (std::vector<int>{32838, 32923, 33075, 0, 32847, 0, 32882, 32887, 32886, 32879, 32880, 0, 32883, 32884, 33045, 32985, 0,
                                33055, 33064}));
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupCulvert)),
              (std::vector<int>{32838, 32923, 0, 32888, 32889, 32890, 32891, 0, 32847}));
    EXPECT_EQ(Ids(ContextPopupItems(122, kPopupPaste)), (std::vector<int>{32924}));
}

TEST_F(ContextMenusTest, MedianAndCriticalResourcesNameTheirItems)
{
    // These are the raw tables, with no element or state applied, so the wording checked here
    // comes from the resource number alone. The ids are the same in both resources.
    const auto median = ContextPopupItems(195, kPopupConveyance);
    const auto critical = ContextPopupItems(196, kPopupConveyance);
    EXPECT_EQ(Find(median, 32834)->text, "View Median Hydrograph");
    EXPECT_EQ(Find(critical, 32834)->text, "View Critical Hydrograph");
    EXPECT_EQ(Find(critical, 32869)->text, "View Critical Hydrograph as Table");
    EXPECT_EQ(Find(median, 33075)->text, "Select Median Storms for Next Run");
    EXPECT_EQ(Find(critical, 33075)->text, "Select Critical Storms for Next Run");
    // The temporary vector lives until the end of the whole expression, so the pointer from Find
    // is still valid while the text is compared.
    EXPECT_EQ(Find(ContextPopupItems(196, kPopupNode), 32837)->text, "View Critical HGL Graph");
    EXPECT_EQ(Find(ContextPopupItems(195, kPopupCatchment), 32874)->text, "Median Total Hydrograph as Table");
}

TEST_F(ContextMenusTest, PipeMenuWithAndWithoutResults)
{
    CPipe pipe;
    ContextMenuState state = WithResults();
    // Comparing the whole list also checks the bars: the four of the table remain, and none ends
    // up doubled or at an edge after the removals.
    auto items = BuildContextPopup(122, kPopupConveyance, &pipe, state);
    // A pipe keeps Long Section; loses the flood-mapping choice, H vs Q, Depth vs Time and the two
    // peak charts that are always removed.
    EXPECT_EQ(Ids(items), (std::vector<int>{32835, 32923, 0, 32846, 0, 32834, 32869, 33020, 0, 32900, 32855, 0, 33050, 33060}));
    EXPECT_TRUE(Enabled(items, 32834));
    EXPECT_TRUE(Enabled(items, 32900));

    // Long Section stays enabled below because it depends on complete data, which this state still
    // has, and not on results.
    state.resultsAvailable = false;
    items = BuildContextPopup(122, kPopupConveyance, &pipe, state);
    for (int id : {32834, 32869, 33020, 33050, 33060}) EXPECT_FALSE(Enabled(items, id)) << id;
    EXPECT_TRUE(Enabled(items, 32855));

    // Results of the Rational Method count as none for these items.
    state = WithResults();
    // The state still says that results are available, so the greyed item can only come from the
    // Rational Method flag.
    state.rationalDefault = true;
    items = BuildContextPopup(122, kPopupConveyance, &pipe, state);
    EXPECT_FALSE(Enabled(items, 32834));

    // Incomplete data greys Long Section.
    state = WithResults();
    // Results are present again here, so completeness is the one condition that changed since the
    // first menu.
    state.allComplete = false;
    items = BuildContextPopup(122, kPopupConveyance, &pipe, state);
    EXPECT_FALSE(Enabled(items, 32855));
}

TEST_F(ContextMenusTest, OverflowRouteMenu)
{
    COverflowRoute route;
    // Three vertices make two segments, the smallest route in this test that offers 33080. The
    // route with two vertices at the end has one segment and loses it.
    for (double x : {0.0, 10.0, 20.0}) route.AppendVertex(x, 0.0);
    route.m_LengthMeasureMode = 1;
    // Long Section needs a usable upstream invert. The same route with -9999 further down loses
    // the item.
    route.m_UpstreamInvert = 12.0f;
    ContextMenuState state = WithResults();
    auto items = BuildContextPopup(122, kPopupConveyance, &route, state);
    // Two segments: the flood-mapping choice, checked; Depth vs Time kept (individual storms);
    // Reverse Direction greyed; Long Section kept under the full unsteady model with an invert.
    ASSERT_TRUE(Has(items, 33080));
    // The ASSERT above ends the test if the item is absent, so Find cannot return null here.
    EXPECT_TRUE(Find(items, 33080)->checkable);
    EXPECT_TRUE(Find(items, 33080)->checked);
    EXPECT_TRUE(Has(items, 33015));
    // Reverse Direction stays in the list for a route but greyed, while the pipe in the test above
    // has it enabled.
    EXPECT_FALSE(Enabled(items, 32900));
    EXPECT_TRUE(Enabled(items, 32855));
    EXPECT_FALSE(Has(items, 33003));

    // The lite model greys Long Section ... and without the full model it is removed.
    state.liteHydraulics = true;
    items = BuildContextPopup(122, kPopupConveyance, &route, state);
    EXPECT_FALSE(Has(items, 32855));
    state = WithResults();
    // The fresh state has cleared the lite flag, so the invert alone must now remove Long Section.
    route.m_UpstreamInvert = -9999.0f;
    items = BuildContextPopup(122, kPopupConveyance, &route, state);
    EXPECT_FALSE(Has(items, 32855));

    // Ensemble statistics: no Depth vs Time.
    state.ensembleMode = true;
    // The table of resource 195 does contain 33015, so its absence is the work of
    // BuildContextPopup and not of the resource.
    items = BuildContextPopup(195, kPopupConveyance, &route, state);
    EXPECT_FALSE(Has(items, 33015));

    // One segment: no flood-mapping choice.
    COverflowRoute shortRoute;
    shortRoute.AppendVertex(0, 0);
    shortRoute.AppendVertex(5, 0);
    EXPECT_FALSE(Has(BuildContextPopup(122, kPopupConveyance, &shortRoute, WithResults()), 33080));
}

TEST_F(ContextMenusTest, ChannelsDevicesAndMultipleChannels)
{
    const ContextMenuState state = WithResults();
    CChannel channel;
    auto items = BuildContextPopup(122, kPopupConveyance, &channel, state);
    // The profile item before Long Section, which is renamed.
    const std::vector<int> ids = Ids(items);
    auto longSection = std::find(ids.begin(), ids.end(), 32855);
    // This must stop the test before the next line, which reads the entry in front of the
    // iterator.
    ASSERT_NE(longSection, ids.end());
    // 32910 is not in the conveyance table of 122. BuildContextPopup inserts it directly before
    // Long Section for channels.
    EXPECT_EQ(*(longSection - 1), 32910);
    EXPECT_EQ(Find(items, 32855)->text, "View Cross Sections");
    EXPECT_EQ(Find(items, 32910)->text, "View maximum water level profile");

    CIrregularChannel irregular;
    EXPECT_TRUE(Has(BuildContextPopup(122, kPopupConveyance, &irregular, state), 32910));

    // A pump loses three items: 32855, 32923 and 33003. The hydro-brake below also loses 32923 but
    // keeps 33003, so the devices cannot be handled as one group.
    CPump pump;
    items = BuildContextPopup(122, kPopupConveyance, &pump, state);
    EXPECT_FALSE(Has(items, 32855));
    EXPECT_FALSE(Has(items, 32923));
    EXPECT_FALSE(Has(items, 33003));
    CHydroBrake brake;
    items = BuildContextPopup(122, kPopupConveyance, &brake, state);
    EXPECT_FALSE(Has(items, 32923));
    EXPECT_TRUE(Has(items, 33003));
    // The list type is spelled out because the three pointers have different types and would not
    // deduce to a common one. Each pass frees its element at the end, so the checks are EXPECTs:
    // an ASSERT would return early and skip the delete.
    for (cadshape* element : std::initializer_list<cadshape*>{new CMultiChannel(), new COrifice(), new CWeir()}) {
        items = BuildContextPopup(122, kPopupConveyance, element, state);
        EXPECT_FALSE(Has(items, 32855)) << element->m_Kind;
        EXPECT_TRUE(Has(items, 32923)) << element->m_Kind;
        // One comparison covers both outcomes: the multiple channel must lose 33003, while the
        // orifice and the weir must keep it.
        EXPECT_EQ(Has(items, 33003), element->m_Kind != kKindMultiChannel) << element->m_Kind;
        delete element;
    }
}

TEST_F(ContextMenusTest, NodeMenuKeepsOneOfCopyAndChart)
{
    CPit pit;
    ContextMenuState state = WithResults();
    // The node table holds both 33023 and 33059, and the built menu keeps one. Individual storms
    // keep 33023, and ensemble mode keeps 33059.
    auto items = BuildContextPopup(122, kPopupNode, &pit, state);
    EXPECT_TRUE(Has(items, 33023));
    EXPECT_FALSE(Has(items, 33059));
    state.ensembleMode = true;
    items = BuildContextPopup(195, kPopupNode, &pit, state);
    EXPECT_FALSE(Has(items, 33023));
    EXPECT_TRUE(Has(items, 33059));
    // Ensemble mode is still on, so 33059 is the one of the pair in this menu and must be greyed
    // with the other result items.
    state.resultsAvailable = false;
    items = BuildContextPopup(195, kPopupNode, &pit, state);
    for (int id : {32837, 32875, 33052, 33059}) EXPECT_FALSE(Enabled(items, id)) << id;
}

TEST_F(ContextMenusTest, CatchmentItemsFollowItsModel)
{
    // The catchment refers to its loss model by pointer, so pointing m_Model at another local is
    // enough to change the next menu that is built.
    CCatchment catchment;
    CLossModel horton("Horton", 1);
    CLossModel ilcl("IL/CL", 2);
    CLossModel rational("Rational", 4);
    ContextMenuState state = WithResults();

    catchment.m_Model = &horton;
    auto items = BuildContextPopup(122, kPopupCatchment, &catchment, state);
    EXPECT_EQ(Find(items, 32851)->text, "Paved Area Hydrographs");
    EXPECT_TRUE(Has(items, 33062));
    EXPECT_FALSE(Has(items, 33063));

    catchment.m_Model = &rational;
    items = BuildContextPopup(122, kPopupCatchment, &catchment, state);
    // Under the rational model the two part-area items disappear entirely instead of being greyed
    // or renamed.
    EXPECT_FALSE(Has(items, 32851));
    EXPECT_FALSE(Has(items, 32852));

    // IL/CL with individual storms chosen and three run storms: the plural EIA names.
    catchment.m_Model = &ilcl;
    state.stormSelectionMode = 2;
    items = BuildContextPopup(122, kPopupCatchment, &catchment, state);
    EXPECT_EQ(Find(items, 32851)->text, "EIA hydrographs");
    EXPECT_EQ(Find(items, 32852)->text, "Pervious Area hydrographs");
    EXPECT_EQ(Find(items, 32873)->text, "Total Hydrographs");

    // IL/CL with ensemble statistics of critical storms.
    state.stormSelectionMode = 0;
    // The selection mode has to go back to 0 first, since mode 2 means individual storms even with
    // ensembles on. The names then turn singular although the run still has three storms.
    state.ensembleMode = true;
    state.criticalResults = true;
    items = BuildContextPopup(196, kPopupCatchment, &catchment, state);
    EXPECT_EQ(Find(items, 32873)->text, "Critical total hydrograph");
    EXPECT_EQ(Find(items, 32851)->text, "EIA hydrograph");
    EXPECT_EQ(Find(items, 32852)->text, "Pervious Area hydrograph");
    EXPECT_FALSE(Has(items, 33062));
    EXPECT_TRUE(Has(items, 33063));
}

TEST_F(ContextMenusTest, BasinItemsFollowItsOutletInfiltrationAndData)
{
    CDetentionBasin basin;
    // This is the basin's own flag. It greys 32882 even though the state reports all elements
    // complete.
    basin.m_DataComplete = 0;
    ContextMenuState state = WithResults();
    auto items = BuildContextPopup(122, kPopupBasin, &basin, state);
    EXPECT_FALSE(Enabled(items, 32882));   // incomplete data
    EXPECT_FALSE(Enabled(items, 32883));   // no outgoing link
    EXPECT_FALSE(Enabled(items, 32985));   // no infiltration
    EXPECT_TRUE(Enabled(items, 32887));

    CPipe outlet;
    // The next three assignments each lift one of the greyed conditions above: the link enables
    // 32883, the permeable floor 32985 and the complete data 32882.
    basin.m_OutgoingLink = &outlet;
    basin.m_FloorPermeable = 1;
    basin.m_DataComplete = 1;
    items = BuildContextPopup(122, kPopupBasin, &basin, state);
    EXPECT_TRUE(Enabled(items, 32882));
    EXPECT_TRUE(Enabled(items, 32883));
    EXPECT_TRUE(Enabled(items, 32884));
    EXPECT_TRUE(Enabled(items, 32985));

    // Ensemble statistics remove three items.
    state.ensembleMode = true;
    items = BuildContextPopup(195, kPopupBasin, &basin, state);
    // 33045 and 32985 are in the basin table of 195, so BuildContextPopup has to remove them.
    // 33027 is already absent from that table.
    EXPECT_FALSE(Has(items, 33045));
    EXPECT_FALSE(Has(items, 32985));
    EXPECT_FALSE(Has(items, 33027));
    // The outlet was declared after the basin and is destroyed first, so the basin must not still
    // point to it.
    basin.m_OutgoingLink = nullptr;
}

TEST_F(ContextMenusTest, CulvertWaterLevelItemsNeedResults)
{
    CCulvert culvert;
    // The default state has no results, which greys the four water level items but leaves 32847
    // usable.
    ContextMenuState state;
    auto items = BuildContextPopup(122, kPopupCulvert, &culvert, state);
    for (int id : {32888, 32889, 32890, 32891}) EXPECT_FALSE(Enabled(items, id)) << id;
    EXPECT_TRUE(Enabled(items, 32847));
    items = BuildContextPopup(122, kPopupCulvert, &culvert, WithResults());
    for (int id : {32888, 32889, 32890, 32891}) EXPECT_TRUE(Enabled(items, id)) << id;
}

} // namespace
