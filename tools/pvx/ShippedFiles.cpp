#include "ShippedFiles.h"

#include "RunCommands.h"
#include "Session.h"

#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Arr87Storm.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "view/Globals.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The IFD parameters of the standard storms (2-year and 50-year intensities of 1, 12 and 72 hours in
// mm/h, the skewness and the two geographical factors).
struct IfdText {
    std::string* global;
    const char* value;
};

// The standard storms with the IFD parameters they are made from, in place of the project's storms.
void AddStandardStorms()
{
    const IfdText parameters[] = {
        {&g_Ifd2Year1Hour, "39.5"}, {&g_Ifd2Year12Hour, "8.9"}, {&g_Ifd2Year72Hour, "2.8"},
        {&g_Ifd50Year1Hour, "77.6"}, {&g_Ifd50Year12Hour, "17.6"}, {&g_Ifd50Year72Hour, "6.2"},
        {&g_IfdSkew, "0.01"},       {&g_IfdF2, "4.29"},          {&g_IfdF50, "15.85"},
    };
    for (const IfdText& p : parameters) *p.global = p.value;

    g_StormList.DeleteAllAndClear();
    for (int ari : {5, 100}) {
        for (int durationIndex = 0; durationIndex < 8; ++durationIndex) {
            const std::string durationText = kArr87DurationTexts[durationIndex];
            float average = 0.0f;
            if (!CalculateArr87AverageIntensity(ari, durationText, average)) continue;
            std::unique_ptr<CStorm> storm = BuildArr87Storm(0, ari, durationIndex, average);
            if (!storm) continue;
            storm->m_Name = Format("%d year %s", ari, durationText.c_str());
            storm->m_Ari = Format("%d", ari);
            storm->m_Description =
                "AR&R 1987 Zone 1 from the IFD parameters of this file; use your site's own parameters";
            g_StormList.AddTail(storm.release());
        }
    }
}

} // namespace

void BuildStandardStorms(CVessaDoc& document)
{
    document.DeleteContents();
    AddStandardStorms();
    // The title block and every option stay as a new project has them: a new project takes them
    // from this file.
}

namespace {

// The position of an element of the data base, by name; -1 when the data base has none of that name.
int PitFamilyNamed(const std::string& name)
{
    for (std::size_t i = 0; i < g_PitFamilyList.size(); ++i)
        if (g_PitFamilyList[i]->m_Name == name) return static_cast<int>(i);
    return -1;
}

int PitSizeNamed(int family, const std::string& name)
{
    if (family < 0) return -1;
    const CPitFamily& pits = *g_PitFamilyList[static_cast<std::size_t>(family)];
    for (int i = 0; i < pits.GetSizeCount(); ++i)
        if (pits.GetSize(i)->m_Name == name) return i;
    return -1;
}

int CrossSectionNamed(const std::string& name)
{
    for (const auto& section : g_OverflowCrossSectionList)
        if (section->m_Name == name) return section->m_Id;
    return -1;
}

// Where an element's label stands: its offset from the element's position and the side of the
// label point on which the text stands (1: the text ends at the label point).
struct LabelPlace {
    int dx, dy, side;
};

void PlaceLabelAt(cadshape& element, LabelPlace place)
{
    element.m_LabelOffsetX = place.dx;
    element.m_LabelOffsetY = place.dy;
    element.m_LabelSide = place.side;
}

// The names the example takes from the default data base.
constexpr const char* kPipeTypeName = "Reinforced concrete";
constexpr const char* kGrateFamilyName = "Kerb inlet with 900 x 450 grate (2 % grade)";
constexpr const char* kKerbFamilyName = "Kerb inlet, no grate (2 % grade)";
constexpr const char* kRoadSectionName = "Road 10 m, kerb both sides";

} // namespace

bool BuildExampleProject(CVessaDoc& document, const std::string& dataBasePath)
{
    document.DeleteContents();
    shapelist& list = *g_ShapeList;

    // The pipe types, pit families and road sections of the default data base that every new project
    // starts from: the example's pipes, pits and overflow routes are chosen from them.
    if (!g_PipeTypeList.LoadDataBase(dataBasePath)) {
        std::fprintf(stderr, "pvx: cannot open the data base %s\n", dataBasePath.c_str());
        return false;
    }
    const int pipeType = g_PipeTypeList.FindTypeByName(kPipeTypeName);
    const int grateFamily = PitFamilyNamed(kGrateFamilyName);
    const int kerbFamily = PitFamilyNamed(kKerbFamilyName);
    const int road = CrossSectionNamed(kRoadSectionName);
    if (pipeType < 0 || grateFamily < 0 || kerbFamily < 0 || road < 0 || g_PitDataFormat < 1) {
        std::fprintf(stderr, "pvx: the data base %s lacks the example's pipe type, pit families or road section\n",
                     dataBasePath.c_str());
        return false;
    }
    const CPipeType& concrete = *g_PipeTypeList.GetPipeType(pipeType);

    // The storms a new project starts from, run one by one: the 100-year storms as the major
    // storms, the 5-year storms as the minor storms. Suburban sub-catchments under an initial and
    // continuing loss model.
    AddStandardStorms();
    g_EnsembleMode = 0;
    g_MajorStormChoice = 2;
    g_MajorStormAri = "100";
    g_MinorStormChoice = 2;
    g_MinorStormAri = "5";
    std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
    std::fill(std::begin(g_MinorStorms), std::end(g_MinorStorms), -1);
    int majorCount = 0;
    int minorCount = 0;
    int position = 0;
    for (const CStorm* storm : g_StormList) {
        if (storm->m_Ari == g_MajorStormAri && majorCount < kRunStormChoices) g_MajorStorms[majorCount++] = position;
        if (storm->m_Ari == g_MinorStormAri && minorCount < kRunStormChoices) g_MinorStorms[minorCount++] = position;
        ++position;
    }
    CLossModel* model = UseInitialContinuingLossModel(document);

    // The pits: a street falling east from Pit1 to a sag at Pit6, a street falling south from Pit7
    // to Pit9 that joins it at Pit4, and one falling north from Pit10 to Pit12 that joins it at the
    // sag. The inlets on grade are kerb inlets with a grate along the main street and plain kerb
    // inlets in the side streets; the sag pit has a kerb inlet with a grate.
    struct PitPlace {
        double x, y;
        float surface;
        int family;
        const char* size;
        LabelPlace label;
    };
    const PitPlace places[12] = {
        {120, 360, 24.0f, grateFamily, "Lintel 2.4 m + grate", {-12, -30, 1}},
        {250, 360, 23.4f, grateFamily, "Lintel 2.4 m + grate", {-12, -30, 1}},
        {380, 360, 22.9f, grateFamily, "Lintel 2.4 m + grate", {-12, -30, 1}},
        {510, 360, 22.3f, grateFamily, "Lintel 2.4 m + grate", {-12, -30, 1}},
        {640, 360, 21.8f, grateFamily, "Lintel 2.4 m + grate", {-12, -30, 1}},
        {770, 360, 21.2f, grateFamily, "Lintel 3.0 m + grate", {-12, -30, 1}},
        {510, 60, 25.1f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
        {510, 160, 24.2f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
        {510, 260, 23.1f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
        {770, 660, 23.0f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
        {770, 560, 22.4f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
        {770, 460, 21.8f, kerbFamily, "Lintel 1.8 m", {-12, -30, 1}},
    };
    constexpr int kSagPit = 5;
    std::vector<CPit*> pits;
    for (int i = 0; i < 12; ++i) {
        const PitPlace& place = places[i];
        auto* pit = new CPit();
        pit->SetName(Format("Pit%d", i + 1));
        pit->m_X = place.x;
        pit->m_Y = place.y;
        pit->m_SurfaceLevelText = Format("%.2f", place.surface);
        pit->m_PitKind = i == kSagPit ? CPit::kSag : CPit::kOnGrade;
        pit->m_FamilyIndex = place.family;
        pit->m_SizeIndex = PitSizeNamed(place.family, place.size);
        pit->LoadCapacityCoefficients();
        PlaceLabelAt(*pit, place.label);
        list.AddShape(pit);
        pits.push_back(pit);
    }
    // The sag: water ponds up to 0.35 m deep, 40 m³ of it, before it spills towards the basin.
    CPit& sag = *pits[kSagPit];
    sag.m_FullDepth = 0.35f;
    sag.m_MinorSafeDepth = 0.2f;
    sag.m_MajorSafeDepth = 0.35f;
    sag.m_Coefficients[3] = 40.0f;

    auto* basin = new CDetentionBasin();
    basin->SetName("Basin1");
    basin->m_X = 920;
    basin->m_Y = 360;
    basin->m_SurfaceLevelText = "20.50";
    // Its floor lies at the invert of its outlet pipe, the circular culvert to the outlet node; it
    // holds the minor storms below the crest of its spillway.
    g_BasinStorageByArea = 1;
    basin->m_StorageLevels = {19.25f, 19.75f, 20.5f};
    basin->m_StorageValues = {1500.0f, 2000.0f, 2600.0f};
    PlaceLabelAt(*basin, {-14, -30, 1});
    list.AddShape(basin);
    auto* outlet = new Node();
    outlet->SetName("Out");
    outlet->m_X = 1070;
    outlet->m_Y = 360;
    outlet->m_SurfaceLevelText = "19.80";
    PlaceLabelAt(*outlet, {12, -30, 0});
    list.AddShape(outlet);

    // The pipes, new reinforced concrete pipes that a design may change: (from, to, length m,
    // nominal size, upstream and downstream invert m, label); a node index of 12 is the basin, 13 the
    // outlet. Sizes and levels are those of the design of the network for its storms.
    struct PipeRun {
        int from, to;
        float length;
        const char* size;
        float upstreamInvert, downstreamInvert;
        LabelPlace label;
    };
    const PipeRun runs[] = {
        {0, 1, 45, "300", 23.100f, 22.500f, {-30, 3, 0}},  {1, 2, 45, "375", 22.425f, 21.925f, {-30, 3, 0}},
        {2, 3, 45, "450", 21.850f, 21.250f, {-30, 3, 0}},  {3, 4, 45, "675", 21.025f, 20.525f, {-30, 3, 0}},
        {4, 5, 45, "750", 20.450f, 19.850f, {-30, 3, 0}},  {5, 12, 45, "900", 19.700f, 19.250f, {-30, 3, 0}},
        {12, 13, 45, "600", 19.250f, 18.800f, {-30, 3, 0}}, {6, 7, 40, "300", 24.200f, 23.300f, {4, -20, 0}},
        {7, 8, 40, "300", 23.270f, 22.200f, {4, -20, 0}},  {8, 3, 40, "375", 22.125f, 21.325f, {4, -20, 0}},
        {9, 10, 40, "300", 22.100f, 21.500f, {4, -20, 0}}, {10, 11, 40, "300", 21.470f, 20.900f, {4, -20, 0}},
        {11, 5, 40, "375", 20.825f, 20.225f, {4, -20, 0}},
    };
    auto nodeAt = [&](int index) -> Node* {
        return index < 12 ? pits[static_cast<std::size_t>(index)] : index == 12 ? static_cast<Node*>(basin) : outlet;
    };
    int number = 1;
    for (const PipeRun& run : runs) {
        auto* pipe = new CPipe();
        pipe->SetName(Format("P%d", number++));
        JoinLink(*pipe, nodeAt(run.from), nodeAt(run.to));
        pipe->m_Length = run.length;
        pipe->m_DownstreamChainage = run.length;
        pipe->m_TypeIndex = pipeType;
        pipe->m_SizeIndex = concrete.FindSizeByName(run.size);
        const CPipeSize* size = concrete.GetSize(pipe->m_SizeIndex);
        if (!size) {
            std::fprintf(stderr, "pvx: the pipe type %s has no size %s\n", kPipeTypeName, run.size);
            return false;
        }
        pipe->m_Shape = concrete.m_Shape;
        pipe->m_Diameter = size->m_InternalDiameter;
        pipe->m_WallThickness = size->m_WallThickness;
        pipe->m_UpstreamInvert = run.upstreamInvert;
        pipe->m_DownstreamInvert = run.downstreamInvert;
        // A pipe into or out of a basin is not designed: its size and levels stay as they are.
        pipe->m_Status = run.from == 12 || run.to == 12 ? CPipe::kStatusNewFixed : CPipe::kStatusNew;
        PlaceLabelAt(*pipe, run.label);
        list.AddShape(pipe);
    }

    // A sub-catchment at every pit, its symbol up and to the right of the pit's.
    for (int i = 0; i < 12; ++i) {
        CPit& pit = *pits[static_cast<std::size_t>(i)];
        auto* catchment = new CCatchment();
        catchment->SetName(Format("Cat%d", i + 1));
        catchment->m_Node = &pit;
        pit.m_Catchment = catchment;
        catchment->m_Area = 0.25f + 0.05f * static_cast<float>(i % 4);
        SetSuburbanCatchmentData(*catchment, model);
        catchment->m_X = pit.m_X + 13.0;
        catchment->m_Y = pit.m_Y - 13.0;
        PlaceLabelAt(*catchment, {11, -24, 0});
        list.AddShape(catchment);
    }

    // The overflow routes over the roads: each on-grade pit passes what its inlet does not take to
    // the next pit down the street, the sag spills towards the basin, and the basin spills over its
    // spillway to the outlet. Vertices from the downstream end; the route lengths are those of the
    // roads: along the main street, to the basin and over the spillway they are longer than the pipes
    // beside them, in the side streets as long.
    struct RouteRun {
        const char* name;
        int from, to;
        float length;
        std::vector<CPoint> bends;  // between the two nodes, from the downstream end
        float share;                // % of the downstream sub-catchment's flow carried
        LabelPlace label;
    };
    const RouteRun routes[] = {
        {"OF1", 0, 1, 60, {{225, 395}, {145, 395}}, 100, {-12, 3, 0}},
        {"OF2", 1, 2, 60, {{355, 395}, {275, 395}}, 100, {-12, 3, 0}},
        {"OF3", 2, 3, 60, {{485, 395}, {405, 395}}, 50, {-12, 3, 0}},
        {"OF4", 3, 4, 60, {{615, 395}, {535, 395}}, 100, {-12, 3, 0}},
        {"OF5", 4, 5, 60, {{745, 395}, {665, 395}}, 50, {-12, 3, 0}},
        {"OF6", 5, 12, 75, {{895, 325}, {795, 325}}, 0, {-12, -26, 0}},
        {"OF7", 6, 7, 40, {{480, 135}, {480, 85}}, 100, {-4, -13, 1}},
        {"OF8", 7, 8, 40, {{480, 235}, {480, 185}}, 100, {-4, -13, 1}},
        {"OF9", 8, 3, 40, {{480, 335}, {480, 285}}, 50, {-4, -13, 1}},
        {"OF10", 9, 10, 40, {{800, 585}, {800, 635}}, 100, {4, -13, 0}},
        {"OF11", 10, 11, 40, {{800, 485}, {800, 535}}, 100, {4, -13, 0}},
        {"OF12", 11, 5, 40, {{800, 385}, {800, 435}}, 50, {4, -13, 0}},
        {"Spillway", 12, 13, 70, {{1045, 325}, {945, 325}}, 0, {-20, -26, 0}},
    };
    for (const RouteRun& run : routes) {
        Node* up = nodeAt(run.from);
        Node* down = nodeAt(run.to);
        auto* route = new COverflowRoute();
        route->SetName(run.name);
        JoinLink(*route, up, down);
        route->AppendVertex(down->m_X, down->m_Y);
        for (CPoint bend : run.bends) route->AppendVertex(bend.x, bend.y);
        route->AppendVertex(up->m_X, up->m_Y);
        // Its label point and direction come from its middle segment, as a drawn route's do.
        route->PlaceLabel(nullptr);
        route->m_Length = run.length;
        SetRoadRouteData(*route, road);
        route->m_DownstreamAreaShare = run.share;
        if (up == &sag) {
            // Water leaves the sag over the road crown once the pond is full.
            route->m_UpstreamInvert = places[kSagPit].surface + sag.m_FullDepth;
        } else if (up == basin) {
            // The spillway: a weir 5 m long whose crest lies 0.3 m below the top of the basin.
            route->m_SpillMode = COverflowRoute::kSpillWeir;
            route->m_WeirCoefficient = 1.7f;
            route->m_CrestLength = 5.0f;
            route->m_CrestLevel = 20.2f;
            route->m_UpstreamInvert = route->m_CrestLevel;
        }
        route->m_Slope = Format("%.2f", (route->m_UpstreamInvert - route->m_DownstreamInvert) / run.length * 100.0f);
        PlaceLabelAt(*route, run.label);
        list.AddShape(route);
    }
    g_ShowOverflowRoutes = 1;
    // Pits use the new blocking theory.
    g_OnGradeBlockageMode = 1;

    document.m_TitleLine1 = "Example network";
    document.m_TitleLine2 = "Twelve pits, a basin and its overflow routes";
    document.m_TitleLine3 = "PLUVIX";
    document.m_DrawingSize = CSize(1280, 960);
    return true;
}

int StandardStormsWrite(const std::string& path)
{
    Session session;
    BuildStandardStorms(session.document);
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("storms: %d\n", static_cast<int>(g_StormList.GetCount()));
    return 0;
}

int ExampleProjectWrite(const std::string& path, const std::string& dataBasePath)
{
    Session session;
    if (!BuildExampleProject(session.document, dataBasePath)) return 1;
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("elements: %d\n", g_ShapeList->CountElements());
    return 0;
}
