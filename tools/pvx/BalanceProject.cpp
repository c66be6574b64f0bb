/*
 * Builds a small drainage network in code and saves it as a project, for checking that the water
 * going in equals the water coming out. The nodes are placed first, left to right on one line;
 * pipes, a channel, overflow routes and sub-catchments are then hung on them, because each takes
 * its position or length from the nodes' coordinates. The helpers put what they build into the
 * global shape list, while the loss models, storms and run settings go to other globals and the
 * document. One flag switches three routes and one sub-catchment between storage routing and plain
 * routing.
 */
#include "BalanceProject.h"

#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "view/Globals.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Puts a new node into the global shape list and hands back the same pointer with its own type, so
// the caller can go on to set pit, headwall or basin fields. Every node gets Y = 100, which is
// what lets Joined take a link's length from X alone.
template <class T>
T* Place(T* node, const char* name, double x, float surface)
{
    node->SetName(name);
    node->m_IsNode = 1;
    node->m_X = x;
    node->m_Y = 100.0;
    node->m_SurfaceLevelText = Format("%.2f", surface);
    g_ShapeList->AddShape(node);
    return node;
}

// The link named, joined from one node to the other, as long as the distance between them.
template <class T>
T* Joined(T* link, const char* name, Node* from, Node* to)
{
    link->SetName(name);
    link->m_IsLink = 1;
    JoinLink(*link, from, to);
    // Positive only if the downstream node lies to the right: N0 at -30 to N1 at 0 gives 30. The
    // link is not in the shape list yet; the caller adds it once its data are filled in.
    link->m_Length = static_cast<float>(to->m_X - from->m_X);
    return link;
}

CPipe* AddPipe(const char* name, Node* from, Node* to, float upInvert, float downInvert)
{
    auto* pipe = Joined(new CPipe(), name, from, to);
    pipe->m_UpstreamInvert = upInvert;
    pipe->m_DownstreamInvert = downInvert;
    pipe->m_Diameter = 300.0f;
    pipe->m_TypeIndex = GeneratedPipeTypeIndex();
    pipe->m_SizeIndex = 0;
    SetFixedPipeData(*pipe);
    g_ShapeList->AddShape(pipe);
    return pipe;
}

// The length given by Joined is the straight distance, not that of the bent line: OF1 from X 60 to
// 120 is 60 long, though its vertices (120, 100), (90, 80), (60, 100) span about 72. The routing
// fields are assigned after SetRoadRouteData so that the values here are the ones that stay.
COverflowRoute* AddRoute(const char* name, Node* from, Node* to, int section, int method)
{
    auto* route = Joined(new COverflowRoute(), name, from, to);
    // From the downstream end, bending 20 units off the pipes' line.
    route->AppendVertex(to->m_X, to->m_Y);
    route->AppendVertex((from->m_X + to->m_X) / 2.0, to->m_Y - 20.0);
    route->AppendVertex(from->m_X, from->m_Y);
    route->FindMiddleVertex();
    SetRoadRouteData(*route, section);
    route->m_RoutingMethod = method;
    route->m_TravelTime = 2.0f;
    route->m_TravelTimeMode = 1;
    route->m_DownstreamAreaShare = 0.0f;
    g_ShapeList->AddShape(route);
    return route;
}

CCatchment* AddCatchment(const char* name, Node* node, float area, CLossModel* model)
{
    auto* catchment = new CCatchment();
    catchment->SetName(name);
    catchment->m_Node = node;
    catchment->m_Area = area;
    SetSuburbanCatchmentData(*catchment, model);
    catchment->m_X = node->m_X - 10.0;
    catchment->m_Y = node->m_Y - 10.0;
    // Node and sub-catchment point at each other, and a node holds one such pointer, so call this
    // once per node: a second call would leave the first sub-catchment in the list with its node
    // pointing elsewhere.
    node->m_Catchment = catchment;
    g_ShapeList->AddShape(catchment);
    return catchment;
}

} // namespace

// Replaces the document's contents with the network. Water runs from N0 through N1 and N2 to Pit1
// by routes alone, then through pits, channel, headwall and basin to Out by conduits with overflow
// routes beside them.
void GenerateBalanceProject(CVessaDoc& document, bool storageRouting)
{
    document.DeleteContents();

    // Loss-free hydrology: the runoff is the rain on the area.
    CLossModel* model = UseInitialContinuingLossModel(document);
    if (auto* losses = dynamic_cast<CContinuingLossModel*>(model)) {
        losses->m_ImperviousInitialLoss = "0";
        losses->m_PerviousInitialLoss = "0";
        losses->m_PerviousContinuingLoss = "0";
        losses->m_ImperviousContinuingLoss = "0";
    }
    auto* rorb = new CEmulationLossModel();
    rorb->m_Name = "RORB";
    rorb->m_Type = 6;
    rorb->m_RoutingParameter = "0.5";
    rorb->m_RoutingExponent = "0.8";
    auto* wbnm = new CEmulationLossModel();
    wbnm->m_Name = "WBNM";
    wbnm->m_Type = 7;
    wbnm->m_RoutingParameter = "1.6";
    // Both models join the list whichever way the flag is set, since OFR refers to the first in
    // either case. Their losses are zeroed like those of the main model, or rain would go missing
    // from the balance.
    for (CEmulationLossModel* emulation : {rorb, wbnm}) {
        emulation->m_PerviousContinuingLoss = emulation->m_ImperviousContinuingLoss = "0";
        emulation->m_PerviousProportionalLoss = emulation->m_ImperviousProportionalLoss = "0";
        emulation->m_FirstInitialLoss = emulation->m_SecondInitialLoss = "0";
        g_HydrologicalModels.AddTail(emulation);
    }

    const int sagFamily =
        AddInletFamily("Small sag", "Only", {0.0f, 0.1f, 0.3f}, {0.0f, 0.05f, 0.15f}, {0.0f, 1.0f}, {0.0f, 1.0f});
    const int halfFamily = AddHalfCaptureInletFamily();
    const int road = AddRoadSection();

    Node* n1 = Place(new Node(), "N1", 0.0, 21.5f);
    n1->m_InflowHydrograph = CStorm(20.0f, 10.0f);
    n1->m_InflowHydrograph.m_Pattern = {0.0f, 0.05f, 0.0f};
    Node* n2 = Place(new Node(), "N2", 30.0, 21.0f);
    Node* n0 = Place(new Node(), "N0", -30.0, 22.0f);
    // Copies the finished hydrograph, so it must follow the lines that fill in N1's; the same
    // inflow then enters at both nodes.
    n0->m_InflowHydrograph = n1->m_InflowHydrograph;
    CPit* pits[3] = {};
    const float pitSurface[3] = {20.5f, 20.0f, 19.5f};
    for (int i = 0; i < 3; ++i) {
        CPit* pit = Place(new CPit(), Format("Pit%d", i + 1).c_str(), 60.0 * (i + 1), pitSurface[i]);
        // Only the middle pit is on grade. Kind and family index are chosen by the same test and
        // have to change together.
        pit->m_PitKind = i == 1 ? CPit::kOnGrade : CPit::kSag;
        pit->m_FamilyIndex = i == 1 ? halfFamily : sagFamily;
        pit->m_SizeIndex = 0;
        pit->m_FullDepth = 0.2f;
        pit->m_Coefficients[3] = 8.0f;  // full ponded volume, m³
        pits[i] = pit;
    }
    // A pipe may not end at a headwall: the plain node N3 passes Pit3's pipe into a channel to it.
    Node* n3 = Place(new Node(), "N3", 220.0, 19.3f);
    auto* headwall = Place(new CHeadwall(), "HW1", 240.0, 19.0f);
    headwall->m_EntryLossCoefficient = "0.5";
    auto* basin = Place(new CDetentionBasin(), "B1", 300.0, 18.5f);
    basin->m_StorageLevels = {16.5f, 18.5f};
    basin->m_StorageValues = {150.0f, 150.0f};
    // With storage given by area, 150 at both levels means vertical sides: 150 x 2.0 = 300 up to
    // level 18.5, of which 150 x 1.5 = 225 lies below OFB's crest at 18.0.
    g_BasinStorageByArea = 1;
    Node* outlet = Place(new Node(), "Out", 360.0, 17.5f);

    // Each pipe, and the channel, falls 0.5%: P1 drops 0.3 over 60, P3 0.2 over 40. Lengths come
    // from the node positions, so moving a node changes the slope unless the inverts follow.
    AddPipe("P1", pits[0], pits[1], 19.0f, 18.7f);
    AddPipe("P2", pits[1], pits[2], 18.65f, 18.35f);
    AddPipe("P3", pits[2], n3, 18.3f, 18.1f);
    auto* channel = Joined(new CIrregularChannel(), "CH3", n3, headwall);
    channel->m_UpstreamInvert = 18.1f;
    channel->m_DownstreamInvert = 18.0f;
    channel->m_ManningN = 0.03f;
    // One section for each end, upstream first, with beds equal to the channel's two inverts. The
    // shape is a bed 1 wide with sides rising 3 over a width of 1.
    for (float bed : {18.1f, 18.0f}) {
        auto section = std::make_unique<CCrossSection>();
        section->SetPoints({0.0f, 1.0f, 2.0f, 3.0f}, {bed + 3.0f, bed, bed, bed + 3.0f});
        section->m_MainN = "0.03";
        channel->AddSection(std::move(section));
    }
    channel->m_RepresentativeSection = 0;
    g_ShapeList->AddShape(channel);
    AddPipe("PH", headwall, basin, 17.95f, 17.65f);
    AddPipe("PB", basin, outlet, 16.5f, 16.2f);

    // The streams of a storage-routing layout (the full unsteady model routes none of them: there
    // they are routes translating and routed through their section).
    COverflowRoute* ofw = AddRoute("OFW", n1, n2, road, storageRouting ? COverflowRoute::kRoutingWbnm : COverflowRoute::kRoutingTranslation);
    COverflowRoute* of0 = AddRoute("OF0", n2, pits[0], road, COverflowRoute::kRoutingTranslation);
    COverflowRoute* ofr = AddRoute("OFR", n0, n1, road, storageRouting ? COverflowRoute::kRoutingRorb : COverflowRoute::kRoutingSection);
    for (COverflowRoute* stream : {ofw, of0, ofr}) {
        stream->m_StreamFlag = storageRouting ? 1 : 0;
        stream->m_StreamLagFactor = "1";
    }
    ofr->m_KcMSource = 1;
    ofr->m_KcMModel = rorb;
    AddRoute("OF1", pits[0], pits[1], road, COverflowRoute::kRoutingTranslation);
    AddRoute("OF2", pits[1], pits[2], road, COverflowRoute::kRoutingSection);
    COverflowRoute* of3 = AddRoute("OF3", pits[2], headwall, road, COverflowRoute::kRoutingKQm);
    // The meaning of these texts depends on the routing method: OFH fills the same two slots with
    // the values for its own method.
    of3->m_RoutingTexts[1] = "60";
    of3->m_RoutingTexts[2] = "0.8";
    COverflowRoute* ofh = AddRoute("OFH", headwall, basin, road, COverflowRoute::kRoutingXAy);
    ofh->m_RoutingTexts[1] = "1";
    ofh->m_RoutingTexts[2] = "1.5";
    ofh->m_SpillMode = COverflowRoute::kSpillWeir;
    ofh->m_WeirCoefficient = 1.7f;
    ofh->m_CrestLength = 5.0f;
    COverflowRoute* ofb = AddRoute("OFB", basin, outlet, road, COverflowRoute::kRoutingTranslation);
    ofb->m_SpillMode = COverflowRoute::kSpillWeir;
    ofb->m_WeirCoefficient = 1.7f;
    ofb->m_CrestLength = 2.0f;
    // Crest and upstream invert are the same level, 0.5 below the top of the basin's storage
    // table, so the basin can spill before the table ends.
    ofb->m_CrestLevel = 18.0f;
    ofb->m_UpstreamInvert = 18.0f;

    CCatchment* wbnmCatchment = AddCatchment("Cat0", n2, 0.2f, storageRouting ? static_cast<CLossModel*>(wbnm) : model);
    wbnmCatchment->m_OwnModel = 1;
    AddCatchment("Cat1", pits[0], 0.4f, model);
    AddCatchment("Cat2", pits[1], 0.4f, model);
    AddCatchment("Cat3", pits[2], 0.3f, model);

    // Leaves the balance storm as the only one in the project.
    g_StormList.DeleteAllAndClear();
    auto* storm = new CStorm(30.0f, 5.0f);
    storm->m_Name = "Balance storm";
    storm->m_Ari = "100";
    // The rain stops after 20 minutes: the runoff of every loss-free sub-catchment is in before the
    // run ends at 35 minutes.
    storm->m_Pattern = {0.0f, 60.0f, 120.0f, 90.0f, 0.0f, 0.0f};
    g_StormList.AddTail(storm);
    g_OnGradeBlockageMode = 1;
    // With the basic model offered, the water balance is checked in all three models.
    UseGeneratedProjectSettings(document, "Water balance network");
}

int BalanceProjectWrite(const std::string& path, bool storageRouting)
{
    // The session must outlive both the save and the count below, as it holds the document being
    // written.
    Session session;
    GenerateBalanceProject(session.document, storageRouting);
    // A failed save returns 1 before anything is printed. On success the count covers the 28
    // elements added above: 10 nodes, 5 pipes, 1 channel, 8 routes and 4 sub-catchments.
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("elements: %d\n", g_ShapeList->CountElements());
    return 0;
}
