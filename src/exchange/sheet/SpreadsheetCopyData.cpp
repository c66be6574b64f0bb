// Edit / Copy Data to Spreadsheet: the whole network's input data as one tab-separated text, section
// by section, in the layout that Paste Data from Spreadsheet reads back.

#include "exchange/sheet/SpreadsheetData.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/Rational.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <new>
#include <string>

namespace {

constexpr const char* kNoDefaultModelMessage =
    "Please specify a default hydrologic model (under the Project menu item), then try again.";

// The twelve working texts of the copy.
struct DataTexts {
    std::string pits;
    std::string basins;
    std::string catchmentsMain;
    std::string catchmentsRouting;
    std::string pipes;
    std::string cover;
    std::string services;
    std::string channels;
    std::string routesTravelTime;
    std::string routesLength;
    std::string streamsRorb;
    std::string streamsWbnm;
    // A running sentence, not rows: it stays empty until the first pipe with a valve is met, and
    // that emptiness selects the closing sentence of the whole text.
    std::string nonReturnValves;
};

// Assigns the text instead of appending, so it must run before any node row is added. Tabs alone
// place the words of the heading rows: in the first layout four tabs put "Volume" and "(cu.m)"
// under "Ponding", the fifth column. A column added to one row therefore needs its tab in the
// others too.
void OpenPitSection(std::string& text)
{
    if (g_PitDataFormat != 0) {
        text = "PIT / NODE DETAILS\t\t\tVersion 15\r\n";
        text += "Name\tType\tFamily\tSize\tPonding\tPressure\tSurface\tMax Pond\tBase\tBlocking";
        text += "\tx\ty\tBolt-down\tid\tPart Full\tInflow";
        text += "\tPit is";
        text += "\tInternal\tInflow is\tMinor Safe\tMajor Safe";
        text += "\r\n";
        text += "\t\t\t\tVolume\tChange\tElev (m)\tDepth (m)\tInflow\tFactor\t\t\tlid\t\tShock Loss\tHydrograph";
        text += "\t\tWidth\tMisaligned\tPond Depth\tPond Depth\r\n";
        text += "\t\t\t\t(cu.m)\tCoeff. Ku\t\t\t(cu.m/s)\t";
        text += "\t\t\t\t\t\t\t\t(mm)\t\t(m)\t(m)\r\n";
    } else {
        text = "PIT / NODE DETAILS\t\t\tVersion 1\r\n";
        text += "Name\tType\tCAP1 or\tCAP2 or\tCAP3 or\tCAP4\tPonding\tPressure\tSurface\tBase\tBlocking";
        text += "\tx\ty";
        text += "\r\n";
        text += "\t\tVCAP1\tVCAP2\tVCAP3\t\tVolume\tChange\tElev (m)\tInflow\tFactor\r\n";
        text += "\t\t\t\t\t\t(cu.m)\tCoeff. Ku\t\t(cu.m/s)\t(0=clear)\r\n";
    }
}

// Writes the titles of the sections that appear whether or not rows follow. Sub-catchments and
// routes are left out here because their headings depend on which groups turn out to have rows;
// CatchmentText and RouteText add them after the walk.
void OpenSections(DataTexts& t, const CLossModel& model)
{
    OpenPitSection(t.pits);
    t.pipes = "\r\nPIPE DETAILS\r\n";
    t.pipes += "Name\tFrom\tTo\tLength\tU/S IL\tD/S IL\tSlope\tType\tDia\tI.D.\tRough\tPipe Is\tNo. Pipes\tChg From\tAt "
               "Chg\tChg\tRl\tChg\tRL\tetc\r\n";
    t.pipes += "\t\t\t(m)\t(m)\t(m)\t(%)\t\t(mm)\t(mm)\t\t\t\t\t\t(m)\t(m)\t(m)\t(m)\t(m)\r\n";
    t.cover = "\r\nPIPE COVER DETAILS\r\n";
    t.cover += "Name\tType\tDia (mm)\tSafe Cover (m)\tCover (m)\r\n";
    t.services = "\r\nDETAILS of SERVICES CROSSING PIPES\r\n";
    t.services += "Pipe\tChg\t Bottom\tHeight of Service\tChg\t Bottom\tHeight of Service\tChg\t Bottom\tHeight of "
                  "Service\tetc\r\n";
    t.services += "\t(m)\tElev (m)\t        (m)\t(m)\tElev (m)\t        (m)\t(m)\tElev (m)\t        (m)\tetc\r\n";
    t.channels = "\r\nCHANNEL DETAILS\r\n";
    t.channels += "Name\tFrom\tTo\tType\tLength\tU/S IL\tD/S IL\tSlope\tBase Width\tL.B. Slope\tR.B. "
                  "Slope\tManning\tDepth\tRoofed\r\n";
    t.channels += "\t\t\t\t(m)\t(m)\t(m)\t(%)\t(m)\t(1:?)\t(1:?)\tn\t(m)\r\n";
    // With a default model of type 4 the basin text gets no title and starts out empty.
    if (model.m_Type != 4) {
        t.basins = "\r\nDETENTION BASIN DETAILS\r\n";
        t.basins += Format("Name\tElev\t%s\tNot Used\tOutlet Type\t  K  \tDia(mm)\tCentre RL\tPit Family\tPit "
                           "Type\tx\ty\tHED\tCrest RL\tCrest Length(m)\tid\r\n",
                           g_BasinStorageByArea == 1 ? "Surf. Area" : "Volume");
    }
}

// The groups by kind: node rows, sub-catchment rows by their own model, link rows by link kind.
void AddNodeRow(DataTexts& t, Node& node, bool withId)
{
    std::string row;
    if (withId)
        node.FormatDataRowWithId(row);
    else
        node.FormatDataRow(row);
    // The node has already built its row by now; the kind only chooses the section. A node of a
    // kind not named here adds no row.
    if (node.m_Kind == kKindDetentionBasin)
        t.basins += row;
    else if (node.m_Kind == kKindNode || node.m_Kind == kKindPit || node.m_Kind == kKindHeadwall)
        t.pits += row;
}

void AddCatchmentRow(DataTexts& t, CCatchment& catchment)
{
    std::string row;
    catchment.FormatDataTableRow(row);
    // The sub-catchment's own model decides here, not the project default, so one network can fill
    // both tables. A sub-catchment without a model goes to the main table.
    if (catchment.m_Model && catchment.m_Model->m_Type >= 6)
        t.catchmentsRouting += row;
    else
        t.catchmentsMain += row;
}

void AddLinkRow(DataTexts& t, CConveyance& link)
{
    std::string row;
    link.FormatDataRow(row);
    // The cast is tried only for the pipe kind. Whatever does not come out as a CPipe is listed as
    // a channel and has no services, cover or valve entry.
    auto* pipe = link.m_Kind == kKindPipe ? dynamic_cast<CPipe*>(&link) : nullptr;
    if (!pipe) {
        t.channels += row;
        return;
    }
    t.pipes += row;
    // One pipe feeds three sections in the same visit, so the pipe, services and cover sections
    // list the pipes in the same order.
    std::string services;
    pipe->FormatServicesReportRow(services);
    t.services += services;
    std::string cover;
    pipe->FormatCoverReportRow(cover);
    t.cover += cover;
    // The first pipe opens the sentence and later ones add a comma and their name: P1 and then P2
    // give "These pipes have non-return valves: P1, P2".
    if (pipe->m_NonReturnValve) {
        if (t.nonReturnValves.empty())
            t.nonReturnValves = Format("\r\n\r\nThese pipes have non-return valves: %s", pipe->m_Name.c_str());
        else
            t.nonReturnValves += ", " + pipe->m_Name;
    }
}

void AddRouteRow(DataTexts& t, CConveyance& link)
{
    std::string row;
    link.FormatDataRow(row);
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    // A link that is not a COverflowRoute gets -1 and so joins the travel-time table, as does any
    // method other than 1, 6 and 7.
    const int routing = route ? route->m_RoutingMethod : -1;
    if (routing == 1)
        t.routesLength += row;
    else if (routing == 6)
        t.streamsRorb += row;
    else if (routing == 7)
        t.streamsWbnm += row;
    else
        t.routesTravelTime += row;
}

// Adds a node and all that hangs from it: its sub-catchment, outgoing link, twin and routes. Since
// links are reached only through their node, the order of the nodes sets the order of every
// section. listWalk is true when the node comes from the network-order list and false when it
// comes from the shape list.
void VisitNode(DataTexts& t, Node& node, bool listWalk)
{
    bool withId = true;
    // Only a pit met in the shape-list walk of a database format below 14 is written without its
    // id; the list walk asks for the id whatever the format.
    if (!listWalk && node.m_Kind == kKindPit && g_DataBaseFormat < 14) withId = false;
    AddNodeRow(t, node, withId);
    if (auto* catchment = dynamic_cast<CCatchment*>(node.m_Catchment)) AddCatchmentRow(t, *catchment);
    if (node.m_OutgoingLink) AddLinkRow(t, *node.m_OutgoingLink);
    // The list walk takes the twin only if it is a pipe, whereas the shape-list walk takes any
    // kind and lets AddLinkRow sort it.
    if (node.m_TwinPipe && (!listWalk || node.m_TwinPipe->m_Kind == kKindPipe)) AddLinkRow(t, *node.m_TwinPipe);
    for (CConveyance* route : node.m_OutgoingRoutes) {
        if (!route) continue;
        // In the list walk, links of kind kKindPump and above are left out of the route tables;
        // the test relies on the numeric order of the kinds.
        if (listWalk && route->m_Kind >= kKindPump) continue;
        AddRouteRow(t, *route);
    }
}

// Puts the four route groups one after the other, each with its own heading rows and only if it
// has data rows. A network without routes gives an empty string.
std::string RouteText(const DataTexts& t)
{
    std::string text;
    if (!t.routesTravelTime.empty()) {
        text += "\r\nOVERFLOW ROUTE DETAILS\r\n";
        text += "Name\tFrom\tTo\tTravel\tSpill\tCrest\tWeir\tCross\tSafe Depth\tSafeDepth\tSafe\tBed\tD/S Area\t\tid";
        text += "\tU/S IL\tD/S IL\tLength (m)";
        text += "\r\n\t\t\tTime\tLevel\tLength\tCoeff. C\tSection\tMajor Storms\tMinor Storms\tDxV\tSlope\tContributing\r\n";
        text += "\t\t\t(min)\t(m)\t(m)\t\t\t(m)\t(m)\t(sq.m/sec)\t(%)\t%\r\n";
        text += t.routesTravelTime;
        text += "\r\n";
    }
    if (!t.routesLength.empty()) {
        // The travel-time and length tables share one title, so it is written here only if the
        // first table has not already done so.
        if (t.routesTravelTime.empty()) text += "\r\nOVERFLOW ROUTE DETAILS\r\n";
        text += "Name\tFrom\tTo\tLength\tSpill\tCrest\tWeir\tCross\tSafe Depth\tSafeDepth\tSafe\tBed\tD/S Area\t\tid";
        text += "\tU/S IL\tD/S IL";
        text += "\r\n\t\t\t(m)\tLevel\tLength\tCoeff. C\tSection\tMajor Storms\tMinor Storms\tDxV\tSlope\tContributing";
        text += "\t\t\t(m)\t(m)";
        text += "\r\n\t\t\t\t(m)\t(m)\t\t\t(m)\t(m)\t(sq.m/sec)\t(%)\t%\r\n";
        text += t.routesLength;
    }
    if (!t.streamsRorb.empty()) {
        text += "\r\nRORB STREAM DETAILS\r\n";
        text += "Name\tFrom\tTo\tLength\tHydrological\tChannel\tAvg\tSpill\tCrest\tWeir\r\n";
        text += "\t\t\t(m)\tModel\tCondition\tSlope (%)\tLevel\tLength\tCoeff. C\r\n";
        text += "\t\t\t\t\t(m)\t(m)\r\n";
        text += t.streamsRorb;
    }
    if (!t.streamsWbnm.empty()) {
        text += "\r\nWBNM STREAM DETAILS\r\n";
        text += "Name\tFrom\tTo\tStream Lag\tSpill\tCrest\tWeir\r\n";
        text += "\t\t\tFactor\tLevel\tLength\tCoeff. C\r\n";
        text += "\t\t\t\t(m)\t(m)\r\n";
        text += t.streamsWbnm;
    }
    return text;
}

// Writes the sub-catchment title in any case, then the main table and the routing table, each
// under headings chosen from the project's default model.
std::string CatchmentText(const DataTexts& t, const CLossModel& model)
{
    std::string text = "\r\nSUB-CATCHMENT DETAILS\r\n";
    std::string main = t.catchmentsMain;
    // The note is added to a copy, as the collected texts are const. It also makes the copy
    // non-empty, so with roofed areas in use the main headings appear even if no main row was
    // collected.
    if (g_RoofedAreasUsed) main += "Note: Roofed Tc = 5 minutes, Roofed C = 1.0\r\n";
    if (!main.empty()) {
        if (model.m_Type == 0 || model.m_Type == 4) {
            // The Rational models' C columns: two C texts per part, C10 texts, or none with roofed areas.
            const int mode = GetRationalModelValues(model).procedure;
            // Procedure 2 stops after the times, with 8 columns. The others have 16, and differ
            // only in whether the coefficient columns are headed C10 or C.
            if (mode == 2) {
                text += "Name\tPit or\tTotal\tRoofed\tImpervious\tPervious\tImpervious\tPervious\r\n";
                text += "\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\r\n";
            } else {
                text += "Name\tPit or\tTotal\tRoofed\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious"
                        "\tImpervious\tPervious\tImpervious\tPervious\tImpervious\tPervious\r\n";
                text += mode == 1 ? "\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\t  C10\t  C10\tLength (m)\tLength "
                                    "(m)\tSlope (%)\tSlope (%)\tRoughness\tRoughness\r\n"
                                  : "\tNode\tArea (ha)\t%\t%\t%\tTc (min)\tTc (min)\t  C\t  C\tLength (m)\tLength "
                                    "(m)\tSlope (%)\tSlope (%)\tRoughness\tRoughness\r\n";
            }
        } else if (model.m_Type == 2 || model.m_Type == 9) {
            // Types 2 and 9 call the three surface parts EIA, Perv and RIA. The remaining types
            // use Paved, Grass and Supp and have extra lag and gutter columns before the rainfall
            // multiplier.
            text += "Name\tPit or\tTotal\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA\tEIA\tPerv\tRIA"
                    "\tRainfall\r\n";
            text += "\tNode\tArea\t\tArea\t\tTime\tTime\tTime\tLength\tLength\tLength\tSlope(%)\tSlope\tSlope\tRough"
                    "\tRough\tRough\tMultiplier\r\n";
            text += "\t\t(ha)\t%\t%\t%\t(min)\t(min)\t(min)\t(m)\t(m)\t(m)\t%\t%\t%\t\t\t\t\t\t\r\n";
        } else {
            text += "Name\tPit or\tTotal\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp\tPaved\tGrass\tSupp"
                    "\tPaved\tGrass\tSupp\tLag Time\tGutter\tGutter\tGutter\tRainfall\r\n";
            text += "\tNode\tArea\tArea\tArea\tArea\tTime\tTime\tTime\tLength\tLength\tLength\tSlope(%)\tSlope\tSlope"
                    "\tRough\tRough\tRough\tor Factor\tLength\tSlope\tFlowFactor\tMultiplier\r\n";
            text += "\t\t(ha)\t%\t%\t%\t(min)\t(min)\t(min)\t(m)\t(m)\t(m)\t%\t%\t%\t\t\t\t\t(m)\t%\r\n";
        }
        text += main;
    }
    if (!t.catchmentsRouting.empty()) {
        // The blank line parts the two tables, so it is needed only when the main one was written.
        if (!main.empty()) text += "\r\n";
        // The slope and Mannings columns depend on the default model or the project layout, not on
        // the models of the rows below them.
        if (model.m_Type == 8 || g_RunoffRoutingLayout == 1) {
            text += "Name\tPit or\tTotal\tImpervious\tAvg\tMannings\tTime lag\tRainfall\tHydrological\r\n";
            text += "\tNode\tArea\tArea\tSlope(%)\tn\t (mins)\tMultiplier\tModel\r\n";
        } else {
            text += "Name\tPit or\tTotal\tImpervious\tTime lag\tRainfall\tHydrological\r\n";
            text += "\tNode\tArea\tArea\t(mins)\tMultiplier\tModel\r\n";
        }
        text += t.catchmentsRouting;
    }
    return text;
}

// Fills the document's network-order list by a set-up of the network as for an unsteady run. The
// run purpose and the hydraulic model of the project stay as they were.
void FillNetworkOrder(CVessaDoc& document)
{
    // Both globals are overwritten for the set-up, so they are saved first. The inner block ends
    // the life of the analysis object before they are put back, which means its destructor still
    // sees the temporary values.
    const int purpose = g_RunPurpose;
    const int unsteady = g_UnsteadyHydraulics;
    {
        CBasicAnalysis analysis(&document);
        g_RunPurpose = 0;
        g_UnsteadyHydraulics = 1;
        // The result is not looked at: if the list is still empty afterwards, the caller walks the
        // shape list instead.
        analysis.SetUpNetwork(1, 1);
    }
    g_UnsteadyHydraulics = unsteady;
    g_RunPurpose = purpose;
}

} // namespace

// Returns an empty string without a default model. Otherwise it opens the sections, visits every
// node once through one of two walks, and joins the texts. A network-order list built here stays
// in the document, so a later copy finds it ready.
std::string FormatSpreadsheetDataText(CVessaDoc& document)
{
    const CLossModel* model = g_DefaultHydrologicalModel;
    if (!model) return std::string();
    // A network without shapes has nothing to set up, so the set-up is skipped for it.
    if (document.m_NetworkOrderList.IsEmpty() && g_ShapeList && g_ShapeList->GetHead()) FillNetworkOrder(document);

    DataTexts t;
    OpenSections(t, *model);
    if (!document.m_NetworkOrderList.IsEmpty()) {
        // List entries may be null or not nodes; both are passed over, as links are reached
        // through their nodes.
        for (cadshape* e : document.m_NetworkOrderList)
            if (auto* node = e && e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) VisitNode(t, *node, true);
    } else if (g_ShapeList) {
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) VisitNode(t, *node, false);
    }

    // The order here is the order in the spreadsheet and differs from the order of collection:
    // cover rows are gathered with the pipes but come after the routes.
    std::string text = t.pits + t.basins + CatchmentText(t, *model) + t.pipes + t.services + t.channels + RouteText(t) +
                       t.cover;
    text += t.nonReturnValves.empty() ? std::string("\r\n\r\nThis model has no pipes with non-return valves")
                                      : t.nonReturnValves;
    return text;
}

unsigned CVessaDoc::OnCopyDataToSpreadsheet()
{
    // Checked before the text is built, because FormatSpreadsheetDataText would return an empty
    // string and that would then replace the clipboard's content.
    if (!g_DefaultHydrologicalModel) {
        AfxMessageBox(kNoDefaultModelMessage, MB_OK);
        return 0;
    }
    // A text that cannot be built leaves the clipboard as it was.
    try {
        const std::string text = FormatSpreadsheetDataText(*this);
        CopyTextToClipboard(text);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
