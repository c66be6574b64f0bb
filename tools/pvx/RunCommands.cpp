/*
 * Generates test networks, runs hydraulic models on project files and formats the results as text.
 * The generators fill the global lists (elements, storms, models, pit families, pipe types) that
 * the document, the run driver and the formatters all work on. Helpers such as RemoveDropsAtPits,
 * UseTriangularPitInflows and UseEnsembleBursts then alter a generated project, so they come after
 * GenerateDendriticProject. ProjectRun opens a project, refuses one that cannot be analysed,
 * drives CRunDriver and then writes each requested report from what the run left in the globals;
 * ProjectDesign does the same for a design run. Each command creates its own Session before it
 * touches any of this.
 */
#include "RunCommands.h"

#include "ExportCommands.h"
#include "ProjectCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunCommands.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "view/Globals.h"
#include "view/HglCheck.h"
#include "view/Reports.h"
#include "view/ResultTables.h"
#include "exchange/sheet/SpreadsheetData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace {

// A fixed sequence of pseudo-random numbers, so that a generated project is the same every time.
std::uint32_t Hash(std::uint32_t x)
{
    // Shifts and multiplications on an unsigned 32-bit value, where overflow simply wraps, so each
    // platform gets the same numbers. Changing a constant changes the layout and pipe lengths of
    // every generated network, and with them any results kept for comparison. An input of 0 gives
    // 0.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// The length (m) of pit i's pipe, 30 to 90 m.
float PipeLength(int i) { return 30.0f + static_cast<float>(Hash(static_cast<std::uint32_t>(i) * 7919U) % 61); }

// Full-bore capacity (m³/s) of one circular barrel at a slope, Manning n 0.013.
double FullCapacity(double diameterMm, double slope)
{
    // Manning's formula for a full circular pipe, whose hydraulic radius is a quarter of the
    // diameter. At a slope of 0.01, 300 mm carries about 0.097 m³/s, 375 mm about 0.175 and 2100
    // mm about 17.3.
    const double d = diameterMm / 1000.0;
    const double area = 3.14159265358979 * d * d / 4.0;
    return area * std::pow(d / 4.0, 2.0 / 3.0) * std::sqrt(slope) / 0.013;
}

// Writes the text as it is; false, after saying so, when the file cannot be written.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Whole or not at all, as the program's own files.
    const FileResult result = WriteFileSafely(path, text.data(), text.size());
    // On failure the message goes to standard error, so the callers only have to return their exit
    // code.
    if (result) return true;
    std::fprintf(stderr, "pvx: %s\n", ProjectCannotBeWrittenMessage(path, result).c_str());
    return false;
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes inside
// it. A name such as 5" pipe becomes "5"" pipe"; a plain name passes unchanged.
std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

// Replaces the whole list of models by one and sets the default pointer and index to it together.
// Call it before sub-catchments are given a model, because they keep the returned pointer, which
// belongs to the global list.
CLossModel* UseInitialContinuingLossModel(CVessaDoc& document)
{
    document.ClearHydrologicalModels();
    auto* model = new CContinuingLossModel(2);
    model->m_Name = "ILCL";
    model->m_ImperviousInitialLoss = "1";
    model->m_PerviousInitialLoss = "10";
    model->m_PerviousContinuingLoss = "5";
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    g_DefaultModelIndex = 0;
    return model;
}

// Returns the section's id, not its position in the list; routes refer to sections by this id.
int AddRoadSection()
{
    int id = 0;
    // One above the highest id in use, or 0 for an empty list: ids 0 and 4 give 5.
    for (const auto& section : g_OverflowCrossSectionList) id = std::max(id, section->m_Id + 1);
    auto road = std::make_unique<CCrossSection>();
    road->m_Id = id;
    road->m_Name = "Road";
    // A symmetrical V, 20 m wide and 0.5 m deep, with its low point in the middle.
    road->SetPoints({0.0f, 10.0f, 20.0f}, {0.5f, 0.0f, 0.5f});
    road->m_MainN = "0.02";
    g_OverflowCrossSectionList.push_back(std::move(road));
    return id;
}

// Turns ensemble mode off among other things, so UseEnsembleBursts has to run after it, not
// before.
void UseGeneratedProjectSettings(CVessaDoc& document, const std::string& title)
{
    g_EnsembleMode = 0;
    g_Arr87Procedures = 0;
    g_MajorStormChoice = 0;
    g_MinorStormChoice = 0;
    g_FrictionFormula = 1;
    // The project offers the basic hydraulic model in its Run menu, as a project keeps the offer once a
    // bridge was drawn in it: the generated networks measure and check all three models.
    g_BasicModelAvailable = 1;
    document.m_TitleLine1 = title;
    // The log is RTF text. Even an empty one is a whole document, with a colour table of black and
    // red.
    g_RunLog = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n\\par }";
}

// The vectors go in pairs, depth with capacity and approach flow with captured flow, matched by
// position, so both of a pair need the same length. Every call appends a new family, even under a
// name already present, and returns its index in g_PitFamilyList. Pits store that index, so
// families before it must not be removed.
int AddInletFamily(const char* familyName, const char* sizeName, std::vector<float> sagDepth,
                   std::vector<float> sagCapacity, std::vector<float> onGradeFlow, std::vector<float> onGradeCaptured)
{
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = familyName;
    auto size = std::make_unique<CPitSize>();
    size->m_Name = sizeName;
    size->m_SagDepth = std::move(sagDepth);
    size->m_SagCapacity = std::move(sagCapacity);
    size->m_OnGradeFlow = std::move(onGradeFlow);
    size->m_OnGradeCaptured = std::move(onGradeCaptured);
    family->AppendSize(std::move(size));
    g_PitFamilyList.push_back(std::move(family));
    g_PitDataFormat = 1;
    return static_cast<int>(g_PitFamilyList.size()) - 1;
}

int AddFullCaptureInletFamily()
{
    return AddInletFamily("Full capture", "All", {0.0f, 0.2f, 1.0f}, {0.0f, 0.5f, 10.0f}, {0.0f, 1.0f, 10.0f},
                          {0.0f, 1.0f, 9.9f});
}

// The sag curve equals that of the full-capture inlet; only the on-grade capture differs, at half
// the approach flow (0.5 of 1, 5 of 10 m³/s).
int AddHalfCaptureInletFamily()
{
    return AddInletFamily("Half capture", "Half", {0.0f, 0.2f, 1.0f}, {0.0f, 0.5f, 10.0f}, {0.0f, 1.0f, 10.0f},
                          {0.0f, 0.5f, 5.0f});
}

// Both nodes must exist and already have their positions, since the coordinates are copied: a node
// moved later does not take the link along. Length, inverts and the nodes' own lists of links are
// not touched.
void JoinLink(CConveyance& link, Node* from, Node* to)
{
    link.m_UpstreamNode = from;
    link.m_DownstreamNode = to;
    link.m_StartX = from->m_X;
    link.m_StartY = from->m_Y;
    link.m_EndX = to->m_X;
    link.m_EndY = to->m_Y;
    link.m_X = (from->m_X + to->m_X) / 2;
    link.m_Y = (from->m_Y + to->m_Y) / 2;
}

// Call it after the length is set, because the downstream chainage is copied from it. Manning's n
// is the 0.013 that FullCapacity sizes the pipes with.
void SetFixedPipeData(CPipe& pipe)
{
    pipe.m_Status = CPipe::kStatusNewFixed;
    pipe.m_OwnRoughness = 1;
    pipe.m_RoughnessK = 0.6f;
    pipe.m_ManningN = 0.013f;
    pipe.m_DownstreamChainage = pipe.m_Length;
}

// The land use is given in two ways, each adding up to 100 %: paved, supplementary and grassed (60
// + 0 + 40), and effective impervious, remaining impervious and pervious (60 + 0 + 40). Change
// both together. The model is kept as a pointer, so it has to outlive its use by the
// sub-catchment.
void SetSuburbanCatchmentData(CCatchment& catchment, CLossModel* model)
{
    catchment.m_PavedPercent = 60.0f;
    catchment.m_SupplementaryPercent = 0.0f;
    catchment.m_GrassedPercent = 40.0f;
    catchment.m_EffectiveImperviousPercent = 60.0f;
    catchment.m_RemainingImperviousPercent = 0.0f;
    catchment.m_PerviousPercent = 40.0f;
    catchment.m_PavedTime = 5.0f;
    catchment.m_SupplementaryTime = 5.0f;
    catchment.m_GrassedTime = 10.0f;
    catchment.m_Model = model;
}

// Needs the route's two nodes, their surface level texts and a length other than zero beforehand.
// The inverts are the ground levels at the ends, as the route runs on the surface; an empty level
// text reads as 0.
void SetRoadRouteData(COverflowRoute& route, int sectionId)
{
    route.m_ReachLength = Format("%g", route.m_Length);
    route.m_UpstreamInvert = static_cast<float>(std::atof(route.m_UpstreamNode->m_SurfaceLevelText.c_str()));
    route.m_DownstreamInvert = static_cast<float>(std::atof(route.m_DownstreamNode->m_SurfaceLevelText.c_str()));
    // The slope is a percentage stored as text: from 52.30 m to 51.95 m over 70 m gives "0.50".
    route.m_Slope = Format("%.2f", (route.m_UpstreamInvert - route.m_DownstreamInvert) / route.m_Length * 100.0f);
    route.m_SectionId = sectionId;
    route.m_SagWeirType = COverflowRoute::kSagWeirRectangular;
    route.m_SagWeirTexts[0] = "2";
}

// Must stay in ascending order, because the sizing loop takes the first diameter that is large
// enough. The position in this table is also the size index stored in each pipe.
const float kGeneratedPipeSizes[] = {300, 375, 450, 525, 600, 675, 750, 825, 900, 1050, 1200, 1350, 1500, 1650, 1800, 1950, 2100};

// Returns the index of the type in g_PipeTypeList, appending the type at the end when there is
// none of that name.
int GeneratedPipeTypeIndex()
{
    // The generated networks' pipe type, whose sizes are the diameters above in order: a pipe's size
    // index is its diameter's position. A network generated again in the same data base takes the same
    // type.
    int pipeTypeIndex = g_PipeTypeList.FindTypeByName("Generated");
    // A negative result means not found. A type found by name is used as it is; its sizes are not
    // compared with the table.
    if (pipeTypeIndex >= 0) return pipeTypeIndex;
    auto pipeType = std::make_unique<CPipeType>();
    pipeType->m_Name = "Generated";
    for (float diameter : kGeneratedPipeSizes) {
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = Format("%.0f", diameter);
        size->m_InternalDiameter = diameter;
        pipeType->m_Sizes.push_back(std::move(size));
    }
    g_PipeTypeList.AppendType(std::move(pipeType));
    return g_PipeTypeList.GetTypeCount() - 1;
}

// Works in passes that build on each other: the drainage tree, pits, levels and pipes, overflow
// routes, sub-catchments, storms, settings. Each pit drains to a lower number, so going upwards
// from pit 1 finds every downstream level already computed. A pit count below 1 is taken as 1, and
// the same counts give the same network. With withoutLastOutlet the highest pit gets no pipe.
void GenerateDendriticProject(CVessaDoc& document, int pitCount, int stormCount, bool withoutLastOutlet)
{
    document.DeleteContents();
    shapelist& list = *g_ShapeList;
    const int pipeTypeIndex = GeneratedPipeTypeIndex();

    CLossModel* model = UseInitialContinuingLossModel(document);

    // The pits drain towards lower numbers: pit i to one of pits i - 8 .. i - 1, pit 1 to the outlet.
    const int n = std::max(pitCount, 1);
    // Indexed by pit number, 1 to n. A downstream entry of 0 stands for the outlet, which is what
    // pit 1 keeps.
    std::vector<int> downstream(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> upstreamCount(static_cast<std::size_t>(n) + 1, 1);
    for (int i = 2; i <= n; ++i) {
        // Limits the choice to pits that exist. Pit 5 has a span of 4 and drains to one of pits 1
        // to 4; pit 20 has a span of 8 and drains to one of pits 12 to 19.
        const int span = std::min(8, i - 1);
        downstream[static_cast<std::size_t>(i)] = i - 1 - static_cast<int>(Hash(static_cast<std::uint32_t>(i)) % span);
    }
    // Counts the pits drained through each pit, itself included. Going downwards, a pit's count is
    // final before it is added to the next one: for a chain 3 to 2 to 1 the counts become 1, 2 and
    // 3. The other direction would pass on unfinished counts.
    for (int i = n; i >= 2; --i)
        upstreamCount[static_cast<std::size_t>(downstream[static_cast<std::size_t>(i)])] += upstreamCount[static_cast<std::size_t>(i)];

    auto* outlet = new Node();
    outlet->SetName("Out");
    // Filled in when pit 1's pipe is worked out, as the outlet's ground depends on that pipe's
    // diameter.
    outlet->m_SurfaceLevelText = "";
    list.AddShape(outlet);
    std::vector<Node*> pits(static_cast<std::size_t>(n) + 1, nullptr);
    // The invert at the upstream end of each pit's own pipe, where the pit drains out. Pipes
    // arriving at the pit are set from it.
    std::vector<float> outletInvert(static_cast<std::size_t>(n) + 1, 0.0f);
    // Surface levels (m); entry 0 is the outlet's.
    std::vector<float> surface(static_cast<std::size_t>(n) + 1, 0.0f);
    constexpr int kColumns = 50;
    // Every pit is a sag pit whose inlet takes 0.5 m³/s at 50 mm of ponding, far more than its
    // sub-catchment gives: it takes in every flow that reaches it, in all three hydraulic models.
    auto family = std::make_unique<CPitFamily>();
    // Only the sag curves are filled, since every pit below is of the sag kind.
    family->m_Name = "Generated";
    auto size = std::make_unique<CPitSize>();
    size->m_Name = "Sag inlet";
    size->m_SagDepth = {0.0f, 0.05f, 0.5f};
    size->m_SagCapacity = {0.0f, 0.5f, 5.0f};
    family->AppendSize(std::move(size));
    g_PitFamilyList.push_back(std::move(family));
    const int familyIndex = static_cast<int>(g_PitFamilyList.size()) - 1;
    g_PitDataFormat = 1;
    for (int i = 1; i <= n; ++i) {
        auto* pit = new CPit();
        pit->SetName(Format("Pit%d", i));
        pit->m_PitKind = CPit::kSag;
        pit->m_FamilyIndex = familyIndex;
        pit->m_SizeIndex = 0;
        pit->m_FullDepth = 0.3f;
        pit->m_Coefficients[3] = 50.0f;  // full ponded volume, m³
        // A grid of 50 columns at 40 m spacing: pit 1 is at (0, 40), pit 50 at (1960, 40) and pit
        // 51 at (0, 80). It serves the drawing only; pipe lengths come from PipeLength, not from
        // these positions.
        pit->m_X = 40.0 * ((i - 1) % kColumns);
        pit->m_Y = 40.0 * ((i - 1) / kColumns + 1);
        list.AddShape(pit);
        pits[static_cast<std::size_t>(i)] = pit;
    }
    for (int i = 1; i <= n; ++i) {
        const float length = PipeLength(i);
        const int to = downstream[static_cast<std::size_t>(i)];
        Node* down = to ? pits[static_cast<std::size_t>(to)] : outlet;
        // Arriving pipes end 0.05 m above the invert of the pipe leaving the pit; the outlet is at
        // 10.0 m. If pit 1's pipe is 40 m long, it starts at 10.4 m and a pipe draining into pit 1
        // ends at 10.45 m.
        const float downInvert = to ? outletInvert[static_cast<std::size_t>(to)] + 0.05f : 10.0f;
        // The 1 % fall must match the slope given to FullCapacity below, or the chosen sizes no
        // longer fit the pipes.
        const float upInvert = downInvert + 0.01f * length;
        outletInvert[static_cast<std::size_t>(i)] = upInvert;
        // 0.03 m³/s for each pit drained, about what one sub-catchment yields at 100 mm/h.
        const double flow = 0.03 * upstreamCount[static_cast<std::size_t>(i)];
        // Starts at the largest size, which stays when no single barrel is enough. Three pits need
        // 0.09 m³/s and get 300 mm; four need 0.12 and get 375 mm.
        int sizeIndex = static_cast<int>(std::size(kGeneratedPipeSizes)) - 1;
        for (int s = 0; s < static_cast<int>(std::size(kGeneratedPipeSizes)); ++s)
            if (FullCapacity(kGeneratedPipeSizes[s], 0.01) >= flow) {
                sizeIndex = s;
                break;
            }
        const float diameter = kGeneratedPipeSizes[sizeIndex];
        // Stays at 1 whenever a size was large enough. For 1000 pits the flow is 30 m³/s against
        // about 17.3 for a 2100 mm barrel, which gives 2.
        const int barrels = std::max(1, static_cast<int>(std::ceil(flow / FullCapacity(diameter, 0.01))));
        // 1.5 m of cover over the pipe; the ground falls towards the outlet at least 5 mm per metre of
        // pipe, so that the overflow route beside the pipe runs downhill.
        float ground = upInvert + diameter / 1000.0f + 1.5f;
        // Pit 1 is left out because the outlet's ground is not known yet. It needs no check: both
        // get the same cover over the same pipe, so pit 1 is higher by the pipe's fall, 1 % of its
        // length.
        if (to) ground = std::max(ground, surface[static_cast<std::size_t>(to)] + 0.005f * length);
        // Rounded to the centimetre that the text shows, so pits further up compare with the level
        // the project really holds. The ground falls at least 0.15 m along the shortest pipe of 30
        // m, more than rounding can take away.
        surface[static_cast<std::size_t>(i)] = std::round(ground * 100.0f) / 100.0f;
        pits[static_cast<std::size_t>(i)]->m_SurfaceLevelText = Format("%.2f", surface[static_cast<std::size_t>(i)]);
        // The outlet's ground has the same cover over the pipe that reaches it.
        if (i == 1) {
            surface[0] = std::round((downInvert + diameter / 1000.0f + 1.5f) * 100.0f) / 100.0f;
            outlet->m_SurfaceLevelText = Format("%.2f", surface[0]);
        }
        // Comes after the levels, as the overflow route and sub-catchment made below still need
        // them. Nothing drains into the highest pit, so no other pit loses its way to the outlet.
        if (withoutLastOutlet && i == n) continue;
        auto* pipe = new CPipe();
        pipe->SetName(Format("P%d", i));
        JoinLink(*pipe, pits[static_cast<std::size_t>(i)], down);
        pipe->m_Length = length;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_Diameter = diameter;
        pipe->m_Barrels = barrels;
        pipe->m_SizeIndex = sizeIndex;
        pipe->m_TypeIndex = pipeTypeIndex;
        // Has to follow the length, which it copies into the chainage.
        SetFixedPipeData(*pipe);
        list.AddShape(pipe);
    }
    // Every pit spills over the road to the pit its pipe drains to (pit 1 to the outlet): an
    // overflow route beside the pipe, as long as the pipe.
    const int road = AddRoadSection();
    // Also covers the pit whose pipe was left out: its water can still leave over the road.
    for (int i = 1; i <= n; ++i) {
        const int to = downstream[static_cast<std::size_t>(i)];
        Node* up = pits[static_cast<std::size_t>(i)];
        Node* down = to ? pits[static_cast<std::size_t>(to)] : outlet;
        auto* route = new COverflowRoute();
        route->SetName(Format("OF%d", i));
        JoinLink(*route, up, down);
        // The downstream end goes in first, the order in which routes are drawn.
        route->AppendVertex(down->m_X, down->m_Y);
        route->AppendVertex(up->m_X, up->m_Y);
        route->FindMiddleVertex();
        // The length must be in place before the road data, whose slope divides by it.
        route->m_Length = PipeLength(i);
        SetRoadRouteData(*route, road);
        // The sub-catchment at the receiving pit drains into that pit, not along the road.
        route->m_DownstreamAreaShare = 0.0f;
        list.AddShape(route);
    }
    for (int i = 1; i <= n; ++i) {
        auto* catchment = new CCatchment();
        catchment->SetName(Format("Cat%d", i));
        catchment->m_Node = pits[static_cast<std::size_t>(i)];
        catchment->m_X = pits[static_cast<std::size_t>(i)]->m_X - 10.0;
        catchment->m_Y = pits[static_cast<std::size_t>(i)]->m_Y - 10.0;
        // 0.15 ha, 60 % paved: about 0.03 m³/s in a storm of 100 mm/h.
        catchment->m_Area = 0.15f;
        SetSuburbanCatchmentData(*catchment, model);
        // The pit knows its sub-catchment, as a project read from its file does.
        pits[static_cast<std::size_t>(i)]->m_Catchment = catchment;
        list.AddShape(catchment);
    }

    // Storms of 182.5 minutes in 2.5-minute periods, a peak of 60 to 150 mm/h moving through them.
    g_StormList.DeleteAllAndClear();
    for (int s = 0; s < stormCount; ++s) {
        auto* storm = new CStorm(182.5f, 2.5f);
        storm->m_Name = Format("Storm %d", s + 1);
        storm->m_Ari = "100";
        const int periods = storm->GetPeriodCount();
        // The peak moves on by 7 periods from storm to storm and wraps round. With 73 periods, the
        // eleventh storm peaks at period 70 and the twelfth at 77 - 73 = 4.
        const int peakAt = (s * 7) % std::max(periods, 1);
        // Whole numbers from 60 to 150 mm/h: the first four storms get 60, 97, 134 and 80.
        const float peak = 60.0f + static_cast<float>((s * 37) % 91);
        for (int p = 0; p < periods; ++p) {
            const float distance = static_cast<float>(std::abs(p - peakAt));
            // Falls by 4 mm/h per period on both sides of the peak and never goes below 5. From a
            // peak of 60, the period 13 away has 8 mm/h and the next one 5.
            storm->m_Pattern[static_cast<std::size_t>(p)] = std::max(5.0f, peak - 4.0f * distance);
        }
        g_StormList.AddTail(storm);
    }
    // Comes last and sets the title with the number of pits really built, not the number asked
    // for.
    UseGeneratedProjectSettings(document, Format("Dendritic network of %d pits", n));
}

// For networks of GenerateDendriticProject, whose pipes are named P1, P2 and so on and drain to
// lower numbers. Taking them in that order means that the pipe below has its new invert before the
// pipes above are joined to it. Returns the number of pipes reset; a missing number is skipped.
// Ground levels stay as they were.
int RemoveDropsAtPits(int pits)
{
    std::map<const Node*, float> outletInvert;
    int lowered = 0;
    for (int i = 1; i <= pits; ++i) {
        CPipe* pipe = nullptr;
        // Searches the list for every pipe, and goes on past an element of that name that is not a
        // pipe.
        for (cadshape* e = g_ShapeList->GetHead(); e && !pipe; e = e->m_Next)
            if (e->GetName() == "P" + std::to_string(i)) pipe = dynamic_cast<CPipe*>(e);
        if (!pipe) continue;
        const auto below = outletInvert.find(pipe->m_DownstreamNode);
        // A pipe whose downstream node has no entry, such as P1 at the outlet, keeps its own
        // downstream invert. Otherwise it takes that of the pipe leaving the pit, so 10.45 m
        // becomes 10.4 m.
        const float down = below != outletInvert.end() ? below->second : pipe->m_DownstreamInvert;
        pipe->m_DownstreamInvert = down;
        pipe->m_UpstreamInvert = down + 0.01f * pipe->m_Length;
        outletInvert[pipe->m_UpstreamNode] = pipe->m_UpstreamInvert;
        ++lowered;
    }
    return lowered;
}

// Counts the node itself, if it is a pit, and all pits that reach it through pipes; overflow
// routes are not followed. It relies on the nodes' incoming links being set up. The pipes must
// form no loop, since a node enters memo only after the recursion above it has returned. Keep one
// memo for several calls on the same network, and start a new one when the network changes.
int PitsUpstream(const Node* node, std::map<const Node*, int>& memo)
{
    if (const auto found = memo.find(node); found != memo.end()) return found->second;
    int count = node->m_Kind == kKindPit ? 1 : 0;
    for (const CConveyance* link : node->m_IncomingLinks)
        if (link && link->m_Kind == kKindPipe && link->m_UpstreamNode) count += PitsUpstream(link->m_UpstreamNode, memo);
    memo[node] = count;
    return count;
}

void UseTriangularPitInflows()
{
    // Storms of 120 minutes without rain: the unsteady models run (120 + 5) x 1.5 = 187.5 minutes, the
    // length the engine's own benchmark runs.
    for (CStorm* storm : g_StormList) {
        // These are read before the storm is overwritten as a whole, and put back after it. All
        // other members take the constructor's values, the rain pattern included.
        const float step = storm->m_PatternStep;
        const std::string name = storm->m_Name;
        const std::string ari = storm->m_Ari;
        *storm = CStorm(kTriangularInflowStormMinutes, step);
        storm->m_Name = name;
        storm->m_Ari = ari;
    }
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr) {
            pit->m_InflowHydrograph = CStorm(60.0f, 30.0f);
            // Three values at 30-minute spacing: up from 0 to a peak of 0.03 m³/s at 30 minutes
            // and back to 0 at 60, a volume of 54 m³. The peak equals the flow per pit that the
            // generated pipes are sized for.
            pit->m_InflowHydrograph.m_Pattern = {0.0f, 0.03f, 0.0f};
            pit->m_UserInflowOn = 0;
        }
}

// Call it after GenerateDendriticProject, whose settings turn ensemble mode off. The old bursts
// are deleted and the selected durations start from none, so what is marked afterwards fits the
// new bursts exactly.
void UseEnsembleBursts(int stormCount)
{
    // Ensembles of ten bursts of the 1 % AEP in 2.5-minute periods, each ten of its own duration
    // (2 hours, 3 hours, then shorter ones), so that a run of up to 100 storms has ensembles of
    // ten as a study has; the run groups an ensemble by AEP and duration, so ten storms of one
    // duration further on would join the first ensemble of that duration. The storms of an
    // ensemble run, steps and length like the generated storms.
    static constexpr int kEnsembleMinutes[] = {120, 180, 90, 60, 45, 30, 25, 20, 15, 10};
    constexpr int ensembleDurations = static_cast<int>(std::size(kEnsembleMinutes));
    g_BurstStormList.DeleteAllAndClear();
    std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
    for (int s = 0; s < stormCount; ++s) {
        // Integer division gives each ten storms one duration: storms 1 to 10 last 120 minutes, 11
        // to 20 last 180, and storm 101 is back at 120.
        const int minutes = kEnsembleMinutes[(s / 10) % ensembleDurations];
        for (int i = 0; i < kStandardDurationCount; ++i)
            if (kStandardDurations[i] == minutes) g_SelectedDurations[i] = 1;
        auto* burst = new CStorm(static_cast<float>(minutes), 2.5f);
        burst->m_Name = Format("Burst %d", s + 1);
        burst->m_Aep = "1%";
        burst->m_DurationText = Format("%d min", minutes);
        const int periods = burst->GetPeriodCount();
        // The same moving peak as in the generated storms, but wrapping sooner for short bursts:
        // with 4 periods, the second burst peaks at 7 - 4 = 3.
        const int peakAt = (s * 7) % std::max(periods, 1);
        const float peak = 60.0f + static_cast<float>((s * 37) % 91);
        for (int p = 0; p < periods; ++p) {
            const float distance = static_cast<float>(std::abs(p - peakAt));
            burst->m_Pattern[static_cast<std::size_t>(p)] = std::max(5.0f, peak - 4.0f * distance);
        }
        g_BurstStormList.AddTail(burst);
    }
    // The list in use, the complete-storm flag and the ensemble mode describe one choice together
    // and have to be set together.
    g_UseCompleteStorms = 0;
    g_EnsembleStormList = &g_BurstStormList;
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_EnsembleResultKind = 0;
    g_MajorAep = "1%";
}

int BenchProjectWrite(int pitCount, int stormCount, const std::string& path, bool withoutLastOutlet,
                      bool triangularInflows, bool ensembles)
{
    Session session;
    GenerateDendriticProject(session.document, pitCount, stormCount, withoutLastOutlet);
    // Both changes need the generated network or settings in place. This one takes the rain out of
    // g_StormList alone, so with ensembles also asked for the bursts keep theirs.
    if (triangularInflows) UseTriangularPitInflows();
    if (ensembles) UseEnsembleBursts(stormCount);
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("pits: %d\nstorms: %d\nelements: %d\n", pitCount, stormCount, g_ShapeList->CountElements());
    return 0;
}

std::string FormatRunResultsCsv()
{
    // With several run storms the entry behind the last storm's is read, index 3 for three storms.
    // A single storm has only its own entry, 0.
    const int entry = g_RunStormCount > 1 ? g_RunStormCount : 0;
    std::string csv = "kind,name,peak flow (m3/s),peak level (m),peak runoff (m3/s)\r\n";
    // Oldest element first, the order of the project file.
    std::vector<const cadshape*> elements;
    for (const cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) elements.push_back(e);
    // Walked backwards because the shape list has its newest element at the head.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const cadshape* e = *it;
        std::string flow;
        std::string level;
        std::string runoff;
        // The array and its count are both checked, so an element without results gets an empty
        // cell and still has its row. The level and runoff cells below follow the same rule.
        if (const auto* link = dynamic_cast<const CConveyance*>(e); link && link->m_PeakFlow && entry < link->m_ResultCount)
            flow = Format("%.4f", link->m_PeakFlow[entry]);
        if (const auto* node = dynamic_cast<const Node*>(e);
            node && static_cast<std::size_t>(entry) < node->m_HighestLevelPerStorm.size())
            level = Format("%.3f", node->m_HighestLevelPerStorm[static_cast<std::size_t>(entry)]);
        if (const auto* catchment = dynamic_cast<const CCatchment*>(e);
            catchment && static_cast<std::size_t>(entry) < catchment->m_PeakTotalFlow.size())
            runoff = Format("%.4f", catchment->m_PeakTotalFlow[static_cast<std::size_t>(entry)]);
        csv += std::string(KindName(e->m_Kind)) + "," + CsvCell(e->GetName()) + "," + flow + "," + level + "," + runoff + "\r\n";
    }
    return csv;
}

// Unlike the results table, it gives a row to every stored entry, and elements without results get
// none. Nine significant digits are enough to read a float back exactly, so two runs can be
// compared to the last bit.
std::string FormatRunPeaksCsv()
{
    std::string csv = "kind,name,entry,peak flow (m3/s),peak upstream level (m),peak downstream level (m),peak level (m)\r\n";
    std::vector<const cadshape*> elements;
    for (const cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) elements.push_back(e);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const cadshape* e = *it;
        const std::string head = std::string(KindName(e->m_Kind)) + "," + CsvCell(e->GetName()) + ",";
        if (const auto* link = dynamic_cast<const CConveyance*>(e); link && link->m_PeakFlow) {
            for (int k = 0; k < link->m_ResultCount; ++k) {
                const std::string up = link->m_MaxUpstreamLevels ? Format("%.9g", link->m_MaxUpstreamLevels[k]) : "";
                const std::string down = link->m_MaxDownstreamLevels ? Format("%.9g", link->m_MaxDownstreamLevels[k]) : "";
                // Fills the flow and the two end levels and leaves the last column empty. Node
                // rows do the reverse, with three empty cells before the level. Both must keep to
                // the seven columns of the heading.
                csv += head + Format("%d,%.9g,", k, link->m_PeakFlow[k]) + up + "," + down + ",\r\n";
            }
        }
        if (const auto* node = dynamic_cast<const Node*>(e))
            for (std::size_t k = 0; k < node->m_HighestLevelPerStorm.size(); ++k)
                csv += head + Format("%d,,,,%.9g\r\n", static_cast<int>(k), node->m_HighestLevelPerStorm[k]);
    }
    return csv;
}

// Links and sub-catchments get flow tables, nodes get level tables, and anything else is passed
// over. With peakOnly each element stops after its peak table. A message from a table builder is
// put in front of its tables.
std::string FormatResultTablesText(bool peakOnly)
{
    std::string text;
    auto add = [&text](const ResultTableSet& set) {
        if (!set.message.empty()) text += set.message + "\r\n\r\n";
        for (const ResultTable& table : set.tables) text += TableClipboardText(table) + "\r\n";
    };
    std::vector<const cadshape*> elements;
    for (const cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) elements.push_back(e);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const cadshape& e = **it;
        const bool flows = e.m_IsLink || e.m_Kind == kKindCatchment;
        if (!flows && !e.m_IsNode) continue;
        add(BuildPeakTable(e, !flows));
        if (peakOnly) continue;
        if (flows) {
            add(BuildStormTables(e, StormTableKind::kHydrograph));
            continue;
        }
        // A basin gets storage, water level and tailwater tables in that order; bridges and
        // culverts get level and tailwater, and other nodes the level alone.
        if (e.m_Kind == kKindDetentionBasin) add(BuildStormTables(e, StormTableKind::kStorage));
        add(BuildStormTables(e, StormTableKind::kWaterLevel));
        if (e.m_Kind == kKindDetentionBasin || e.m_Kind == kKindBridge || e.m_Kind == kKindCulvert)
            add(BuildStormTables(e, StormTableKind::kTailwater));
    }
    return text;
}

// Returns true when the run must not go on, after printing the reason. The call that works out the
// flags has to come first, as the list of names below is taken from each element's own flag.
bool RefuseIncompleteProject()
{
    // The window's Analyse commands are enabled only while every element's data are complete, as
    // the project reader and every edit leave the flags.
    if (ComputeDataCompleteFlags(g_ShapeList, 1).m_AllDataComplete) return false;
    if (!g_ShapeList || !g_ShapeList->GetHead()) {
        std::fprintf(stderr, "pvx: the network is empty: there is nothing to analyse\n");
        return true;
    }
    // Oldest element first, the order of the project file.
    std::vector<const cadshape*> incomplete;
    for (const cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (!e->m_DataComplete) incomplete.push_back(e);
    std::string names;
    for (auto it = incomplete.rbegin(); it != incomplete.rend(); ++it) {
        const std::string name = (*it)->GetName().empty() ? std::string("(no label)") : (*it)->GetName();
        names += (names.empty() ? "" : ", ") + std::string(KindName((*it)->m_Kind)) + " " + name;
    }
    std::fprintf(stderr,
                 "pvx: the data of %d element%s are incomplete, so the Analyse commands are disabled: %s\n",
                 static_cast<int>(incomplete.size()), incomplete.size() == 1 ? "" : "s", names.c_str());
    return true;
}

std::string FormatWaterBalanceLines(const RunSummary& summary)
{
    std::string text;
    for (std::size_t k = 0; k < summary.waterBalances.size(); ++k) {
        const StormWaterBalance& b = summary.waterBalances[k];
        // A storm without a balance is passed over but keeps its number, so the lines still agree
        // with the storm numbers in the rest of the output.
        if (!b.computed) continue;
        const CStorm* storm = GetRunStorm(static_cast<int>(k));
        text += Format("water balance of storm %d (%s): rain %.3f m3, hydrological loss %.3f m3, runoff %.3f m3, "
                       "node inflows %.3f m3, outflow %.3f m3, stored %.3f m3, lost or flooded %.3f m3, "
                       "difference %.3f m3 (%.3f %%)\n",
                       static_cast<int>(k) + 1, storm ? storm->m_Name.c_str() : "", b.rain, b.hydrologicalLoss, b.runoff,
                       b.nodeInflow, b.outflow, b.stored, b.lost, b.Difference(), b.DifferencePercent());
    }
    return text;
}

std::string FormatTrialLimitCounts(const RunSummary& summary)
{
    // Gives, for example, ", sub-steps at the trial limit: 7 (storm 1: 3, storm 2: 4)". It begins
    // with a comma because it continues the run's summary line, and the bracket is opened and
    // closed only when there are counts by storm.
    std::string text = Format(", sub-steps at the trial limit: %lld", summary.trialLimitStepsTotal);
    for (std::size_t k = 0; k < summary.trialLimitSteps.size(); ++k)
        text += Format("%s%d: %lld", k == 0 ? " (storm " : ", storm ", static_cast<int>(k) + 1, summary.trialLimitSteps[k]);
    return summary.trialLimitSteps.empty() ? text : text + ")";
}

// Goes through reading, refusals, the run, the summary and then the requested files. The first
// failure ends it with 1, so files written before it stay on disk and later ones are not begun.
int ProjectRun(const std::string& path, const RunOptions& options)
{
    Session session;
    // Read as File / Open reads it: the document takes the file's name, which heads the run log.
    if (!session.document.OpenDocumentFile(path)) return 1;
    // Asked before the run, so a table that cannot be had does not cost a whole analysis first.
    if (!options.rationalTable.empty() && !RationalMethodRun()) {
        std::fprintf(stderr,
                     "pvx: the Rational Method results table needs a project whose default hydrological model is the "
                     "Rational Method; this project's is not\n");
        return 1;
    }
    if (RefuseIncompleteProject()) return 1;
    // The Run menu offers the basic model's Analyse commands only to projects that hold a Rational
    // Method model or a bridge (and to projects from before the lite and full models).
    const std::string model = !options.model.empty() ? options.model : g_BasicModelAvailable ? "basic" : "full";
    // Only an explicit request can end here, because the default picks the basic model just when
    // the project offers it.
    if (model == "basic" && !g_BasicModelAvailable) {
        std::fprintf(stderr, "pvx: the Run menu offers no basic hydraulic model for this project (only projects with a "
                             "Rational Method model or a bridge have it): run it with --model lite or --model full\n");
        return 1;
    }
    CRunDriver driver(&session.document);
    driver.m_ThreadCount = std::max(options.threads, 1);
    driver.m_ParallelBasicModel = options.threads > 1 ? 1 : 0;
    // Only ever switched on: with one thread the project's own setting is left alone.
    if (options.threads > 1) g_UseMultiCore = 1;
    driver.m_SolveSettledSteps = options.solveSettled;
    driver.m_ReworkOutsideNodes = options.reworkOutside;
    // Any text other than "minor" runs the major storms, and any model other than basic or lite
    // runs the full one. Spelling has to be checked by the caller.
    const bool minor = options.storms == "minor";
    if (model == "basic") {
        if (minor)
            driver.OnAnalyseMinorBasic();
        else
            driver.OnAnalyseMajorBasic();
    } else if (model == "lite") {
        if (minor)
            driver.OnAnalyseMinorLite();
        else
            driver.OnAnalyseMajorLite();
    } else {
        if (minor)
            driver.OnAnalyseMinorFull();
        else
            driver.OnAnalyseMajorFull();
    }
    // A reference into the driver, so the driver has to live until the last report is written.
    const RunSummary& summary = driver.m_Summary;
    // The storms whose pressure solutions did not converge, by run number (1 = the first run storm).
    std::string unconvergedStorms;
    // Lists only the storms that have such solutions, for example " (storm 2: 5, storm 4: 1)". The
    // text stays empty when there are none, and the bracket is then never closed.
    for (std::size_t k = 0; k < summary.unconvergedByStorm.size(); ++k)
        if (summary.unconvergedByStorm[k] > 0)
            unconvergedStorms += Format("%s%d: %d", unconvergedStorms.empty() ? " (storm " : ", storm ",
                                        static_cast<int>(k) + 1, summary.unconvergedByStorm[k]);
    if (!unconvergedStorms.empty()) unconvergedStorms += ")";
    // Printed before completeness is checked, so a failed or stopped run still shows its counts.
    std::printf("storms run: %d, failed: %d, stopped: %d, unconverged solutions: %d%s%s, time: %.3f s\n", summary.stormsRun,
                summary.stormsFailed, summary.stormsStopped, summary.unconvergedSolutions, unconvergedStorms.c_str(),
                model == "basic" ? "" : FormatTrialLimitCounts(summary).c_str(), summary.seconds);
    std::fputs(FormatWaterBalanceLines(summary).c_str(), stdout);
    if (options.solveSettled)
        std::printf("pressure solutions: %lld, settled steps: %lld (in a cycle of solutions: %lld), settled steps that "
                    "moved after settling: %lld\n",
                    summary.pressureSolutions, summary.settledSteps, summary.settledStepsInCycles,
                    summary.settledStepsThatMoved);
    if (!summary.completed) {
        std::fprintf(stderr, "pvx: the run has no complete results\n");
        return 1;
    }
    // From here on an empty path means that the output was not asked for. All these texts are made
    // from the results in memory, so they must be written while the session is open.
    if (!options.log.empty() && !WriteTextFile(options.log, g_RunLog)) return 1;
    if (!options.out.empty() && !WriteTextFile(options.out, FormatRunResultsCsv())) return 1;
    if (!options.peaks.empty() && !WriteTextFile(options.peaks, FormatRunPeaksCsv())) return 1;
    if (!options.quantities.empty()) {
        std::string text;
        WriteQuantitiesReport(text);
        if (!WriteTextFile(options.quantities, text)) return 1;
    }
    if (!options.rationalTable.empty()) {
        std::string text;
        if (!WriteRationalResultsTable(&session.document, text)) {
            std::fprintf(stderr, "pvx: the network could not be set up for the Rational Method table\n");
            return 1;
        }
        if (!WriteTextFile(options.rationalTable, text)) return 1;
    }
    if (!options.hglCheck.empty()) {
        std::string text;
        if (!WriteCheckHglText(&session.document, text)) {
            std::fprintf(stderr, "pvx: no check-HGL table for this project\n");
            return 1;
        }
        if (!WriteTextFile(options.hglCheck, text)) return 1;
    }
    if (!options.spreadsheetResults.empty()) {
        std::string text;
        if (!FormatSpreadsheetResultsText(session.document, text)) {
            std::fprintf(stderr, "pvx: the network could not be set up for the results copy\n");
            return 1;
        }
        if (!WriteTextFile(options.spreadsheetResults, text)) return 1;
    }
    if (!options.tables.empty() && !WriteTextFile(options.tables, FormatResultTablesText(options.peakTablesOnly)))
        return 1;
    if (!options.shapefiles.empty() && ExportShapefileSet(path, options.shapefiles) != 0) return 1;
    if (!options.ts1.empty() && ExportTs1Set(path, options.ts1, options.ts1Step) != 0) return 1;
    // Saved last, once every report asked for has been written.
    if (!options.save.empty() && !session.document.OnSaveDocument(options.save)) return 1;
    return 0;
}

// Needs no run: the report is made from the project as it was read.
int ProjectQuantities(const std::string& path, const std::string& out)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    std::string text;
    WriteQuantitiesReport(text);
    return WriteTextFile(out, text) ? 0 : 1;
}

// The design changes pipes in memory and the result is saved to out, so the file at path keeps its
// old sizes unless both are the same. An unfinished design is saved and listed too, but the exit
// code is then 1.
int ProjectDesign(const std::string& path, const std::string& out, bool major)
{
    Session session;
    if (!session.document.OnOpenDocument(path)) return 1;
    // The design's own questions whether to go on are answered Yes; every other question No.
    session.messages.answerYes = [](const std::string& text) {
        return text.rfind("Pipe sizes are likely to be changed.", 0) == 0 ||
               text.rfind("Doing a design run will change pipe and pit sizes.", 0) == 0;
    };
    CRunDriver driver(&session.document);
    if (major)
        driver.OnDocumentRunDesign();
    else
        driver.OnRunDesign();
    // Oldest element first, the order of the project file.
    std::vector<const CPipe*> pipes;
    for (const cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (const auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(e) : nullptr) pipes.push_back(pipe);
    // One line per pipe with its diameter, upstream invert and downstream invert, read after the
    // design has changed them.
    for (auto it = pipes.rbegin(); it != pipes.rend(); ++it)
        std::printf("%s %.0f mm %.3f %.3f\n", (*it)->GetName().c_str(), static_cast<double>((*it)->m_Diameter),
                    static_cast<double>((*it)->m_UpstreamInvert), static_cast<double>((*it)->m_DownstreamInvert));
    std::printf("design %s\n", driver.m_DesignCompleted ? "complete" : "not complete");
    if (!session.document.OnSaveDocument(out)) {
        std::fprintf(stderr, "pvx: cannot write %s\n", out.c_str());
        return 1;
    }
    return driver.m_DesignCompleted ? 0 : 1;
}
