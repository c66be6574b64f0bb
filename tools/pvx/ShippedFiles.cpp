#include "ShippedFiles.h"

#include "Session.h"

#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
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
#include "view/Globals.h"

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


} // namespace

void JoinLink(CConveyance* link, Node* from, Node* to)
{
    link->m_UpstreamNode = from;
    link->m_DownstreamNode = to;
    link->m_StartX = from->m_X;
    link->m_StartY = from->m_Y;
    link->m_EndX = to->m_X;
    link->m_EndY = to->m_Y;
    link->m_X = (from->m_X + to->m_X) / 2;
    link->m_Y = (from->m_Y + to->m_Y) / 2;
}

void BuildStandardStorms(CVessaDoc& document)
{
    document.DeleteContents();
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
    // The title block and every option stay as a new project has them: a new project takes them
    // from this file.
}

void BuildExampleProject(CVessaDoc& document)
{
    document.DeleteContents();
    shapelist& list = *g_ShapeList;

    // Pit positions (drawing units) and surface levels (m): a trunk line Pit1 to Pit6 running east,
    // a branch Pit7 to Pit9 joining at Pit4 from the north and a branch Pit10 to Pit12 joining at
    // Pit6 from the south.
    struct PitPlace {
        double x, y, surface;
    };
    const PitPlace places[12] = {
        {150, 300, 24.0}, {270, 300, 23.4}, {390, 300, 22.9}, {510, 300, 22.3}, {630, 300, 21.8}, {750, 300, 21.2},
        {510, 60, 25.1},  {510, 140, 24.2}, {510, 220, 23.1}, {750, 540, 23.0}, {750, 460, 22.4}, {750, 380, 21.8},
    };
    std::vector<Node*> pits;
    for (int i = 0; i < 12; ++i) {
        auto* pit = new CPit();
        pit->SetName(Format("Pit%d", i + 1));
        pit->m_X = places[i].x;
        pit->m_Y = places[i].y;
        pit->m_SurfaceLevelText = Format("%.2f", places[i].surface);
        list.AddShape(pit);
        pits.push_back(pit);
    }
    auto* basin = new CDetentionBasin();
    basin->SetName("Basin1");
    basin->m_X = 900;
    basin->m_Y = 300;
    basin->m_SurfaceLevelText = "20.50";
    list.AddShape(basin);
    auto* outlet = new Node();
    outlet->SetName("Out");
    outlet->m_X = 1040;
    outlet->m_Y = 300;
    outlet->m_SurfaceLevelText = "19.80";
    list.AddShape(outlet);

    // Pipes: (from, to, length m, diameter mm); a node index of 12 is the basin, 13 the outlet.
    struct PipeRun {
        int from, to;
        float length, diameter;
    };
    const PipeRun runs[] = {
        {0, 1, 60, 375},  {1, 2, 60, 450},  {2, 3, 60, 450},  {3, 4, 60, 600}, {4, 5, 60, 600},
        {5, 12, 75, 750}, {12, 13, 70, 600}, {6, 7, 40, 375}, {7, 8, 40, 375}, {8, 3, 40, 450},
        {9, 10, 40, 375}, {10, 11, 40, 375}, {11, 5, 40, 450},
    };
    auto nodeAt = [&](int index) -> Node* { return index < 12 ? pits[static_cast<std::size_t>(index)] : index == 12 ? basin : outlet; };
    int number = 1;
    for (const PipeRun& run : runs) {
        auto* pipe = new CPipe();
        pipe->SetName(Format("P%d", number++));
        Node* from = nodeAt(run.from);
        Node* to = nodeAt(run.to);
        JoinLink(pipe, from, to);
        pipe->m_Length = run.length;
        pipe->m_Diameter = run.diameter;
        const float coverToInvert = 1.2f + run.diameter / 1000.0f;
        pipe->m_UpstreamInvert = std::stof(from->m_SurfaceLevelText) - coverToInvert;
        pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - 0.01f * run.length;
        pipe->m_DownstreamChainage = pipe->m_Length;
        list.AddShape(pipe);
    }

    // A sub-catchment at every pit, drawn up and to the left of it.
    for (int i = 0; i < 12; ++i) {
        auto* catchment = new CCatchment();
        catchment->SetName(Format("Cat%d", i + 1));
        catchment->m_Node = pits[static_cast<std::size_t>(i)];
        catchment->m_Area = 0.25f + 0.05f * static_cast<float>(i % 4);
        catchment->m_X = pits[static_cast<std::size_t>(i)]->m_X - 12.0;
        catchment->m_Y = pits[static_cast<std::size_t>(i)]->m_Y - 12.0;
        list.AddShape(catchment);
    }

    // The surface flow path over the trunk line from Pit1 to Pit6, bending south of the pipes.
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    JoinLink(route, pits[0], pits[5]);
    // Vertices from the upstream end.
    for (CPoint vertex : {CPoint(150, 300), CPoint(270, 340), CPoint(390, 340), CPoint(630, 340), CPoint(750, 300)})
        route->AddVertex(vertex);
    route->m_Length = 310.0f;
    list.AddShape(route);
    g_ShowOverflowRoutes = 1;
    // Pits use the new blocking theory.
    g_OnGradeBlockageMode = 1;

    document.m_TitleLine1 = "Example network";
    document.m_TitleLine2 = "Twelve pits, a basin and an overflow route";
    document.m_TitleLine3 = "PLUVIX";
    document.m_DrawingSize = CSize(1280, 960);
}

int StandardStormsWrite(const std::string& path)
{
    Session session;
    BuildStandardStorms(session.document);
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("storms: %d\n", static_cast<int>(g_StormList.GetCount()));
    return 0;
}

int ExampleProjectWrite(const std::string& path)
{
    Session session;
    BuildExampleProject(session.document);
    if (!session.document.OnSaveDocument(path)) return 1;
    std::printf("elements: %d\n", g_ShapeList->CountElements());
    return 0;
}
