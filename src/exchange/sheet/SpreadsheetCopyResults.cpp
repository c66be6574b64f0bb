// Edit / Copy Results to Spreadsheet: the peak results of the last run as one tab-separated text, one
// section per element group with the worst value over the run's storms and the storm that caused it,
// a continuity check of the nodes for one storm, the outflow volumes per storm and the run log. With
// the Rational Method as default model, the Rational Method results table instead.
//
// The copy reads the results and changes nothing that the project keeps: an element's critical storm
// is read as storm 0 after a one-storm run but not rewritten, and a sub-catchment's current storm and
// a route's unsafe flag are put back after the values that depend on them are read.

#include "exchange/sheet/SpreadsheetData.h"
#include "exchange/sheet/SpreadsheetResultSections.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/UnsteadyAnalysis.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "app/VessaDoc.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"
#include "view/Reports.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

double D(float value) { return static_cast<double>(value); }

// A null array or an index outside 0 to count - 1 reads as zero, so an element without results
// still gets a row, with zeros in it. With a count of 3, an index of -1 or 3 gives 0.
float Entry(const float* values, int count, int k) { return values && k >= 0 && k < count ? values[k] : 0.0f; }

float Entry(const std::vector<float>& values, int k)
{
    return k >= 0 && static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)] : 0.0f;
}

// Gives an empty name when no run storm belongs to the element's critical index, which leaves the
// storm column blank.
std::string StormName(const cadshape& element)
{
    const CStorm* storm = GetRunStorm(ResultCriticalStorm(element));
    return storm ? storm->m_Name : std::string();
}

// Finds a series by its position in the list, which must therefore match the storm's position in
// the run. Past the end it returns a default series; the caller tests the values for null before
// reading them.
StoredSeries SeriesOfStorm(const CSafePtrList<float>& list, int k)
{
    int index = 0;
    for (const float* series : list) {
        if (index == k) return StoredSeries(series);
        ++index;
    }
    return StoredSeries();
}

// Extends the shared sections with the four texts filled only here, so one object can be handed
// both to the local functions and to the shared row writers for routes and sub-catchments.
struct ResultTexts : ResultSections {
    std::string pits;
    std::string pipes;
    std::string channels;
    std::string basins;
};

// k is the result index to read, the same for all elements of one copy. twin marks a node's second
// pipe, which gets a row in the same section.
void AddLinkRow(ResultTexts& t, CConveyance& link, int k, bool twin)
{
    const char* name = link.m_Name.c_str();
    const float flow = Entry(link.m_PeakFlow, link.m_ResultCount, k);
    const std::string storm = StormName(link);
    if (auto* pipe = link.m_Kind == kKindPipe ? dynamic_cast<CPipe*>(&link) : nullptr) {
        const float upstream = Entry(link.m_MaxUpstreamLevels, link.m_ResultCount, k);
        const float downstream = Entry(link.m_MaxDownstreamLevels, link.m_ResultCount, k);
        // A twin's velocity has one decimal and the main pipe's two: 1.26 m/s is written as 1.3 or
        // 1.26.
        t.pipes += Format(twin ? "%s\t%.3f\t%.1f\t%.3f\t%.3f\t%s\r\n" : "%s\t%.3f\t%.2f\t%.3f\t%.3f\t%s\r\n", name, D(flow),
                          D(pipe->GetPeakVelocity(k)), D(upstream), D(downstream), storm.c_str());
        return;
    }
    if (twin) return;
    const float velocity = Entry(link.m_Velocity, link.m_ResultCount, k);
    auto* irregular = link.m_Kind == kKindIrregularChannel ? dynamic_cast<CIrregularChannel*>(&link) : nullptr;
    // One row with blank chainage and level columns serves ordinary channels, irregular ones
    // without sections, and all channels under unsteady hydraulics. Only the remaining case goes
    // on to a row per section.
    if (!irregular || g_UnsteadyHydraulics || irregular->GetSectionCount() == 0) {
        t.channels += Format("%s\t%.3f\t%.2lf\t\t\t%s\r\n", name, D(flow), D(velocity), storm.c_str());
        return;
    }
    // Must come before the loop, which prints each section's m_PeakWaterLevel as it stands after
    // this call.
    irregular->InterpolateMaxWaterLevels();
    for (int i = 0; i < irregular->GetSectionCount(); ++i) {
        const CCrossSection* section = irregular->GetSection(i);
        if (!section) continue;
        // The first section's row carries the name, flow and storm of the channel. Later rows open
        // with two tabs, so that their velocity still falls in the third column.
        if (i == 0)
            t.channels += Format("%s\t%.3f\t%.2lf\t%s\t%.3f\t%s\r\n", name, D(flow), section->m_PeakVelocity,
                                 section->m_ChannelDistance.c_str(), D(section->m_PeakWaterLevel), storm.c_str());
        else
            t.channels += Format("\t\t%.2lf\t%s\t%.3f\r\n", section->m_PeakVelocity, section->m_ChannelDistance.c_str(),
                                 D(section->m_PeakWaterLevel));
    }
}

// The flows of a route row: without the full unsteady model, the worst upstream flow and the worst
// downstream flow plus the route's share of the downstream sub-catchment's worst flow; with it, the
// worst flow with half that share moved from the upstream to the downstream end.
void AddRouteRow(ResultTexts& t, CConveyance& link, int k)
{
    auto* route = dynamic_cast<COverflowRoute*>(&link);
    const float worst = Entry(link.m_PeakFlow, link.m_ResultCount, k);
    float q1 = worst;
    float q2 = worst;
    float contribution = 0.0f;
    // The share is a percentage and a negative one counts as zero. A peak of 0.8 cu.m/s below the
    // route with a share of 25 gives 0.2. Without a downstream sub-catchment the contribution
    // stays zero.
    if (route && link.m_DownstreamNode)
        if (auto* below = dynamic_cast<CCatchment*>(link.m_DownstreamNode->m_Catchment))
            contribution = Entry(below->m_PeakTotalFlow, k) * std::max(route->m_DownstreamAreaShare, 0.0f) / 100.0f;
    if (!g_UnsteadyHydraulics || g_LiteHydraulics) {
        q2 = Entry(link.m_PeakOutflow, link.m_ResultCount, k) + contribution;
    } else {
        // With a worst flow of 1.0 and a contribution of 0.2, the downstream end gets 1.1 and the
        // upstream end 0.9. The lower limit of zero keeps a large contribution from turning the
        // upstream flow negative.
        q2 += contribution / 2.0f;
        q1 = std::max(q1 - contribution / 2.0f, 0.0f);
    }
    AddRouteResultRow(t, link, q1, q2, [](COverflowRoute& crossed, float& up, float& down) {
        // The peak results also mark an unsafe route for the run; the copy leaves that mark as it was.
        const int unsafe = crossed.m_Unsafe;
        RoutePeakValues values;
        crossed.ComputePeakResults(up, down, values.depth, values.velocity, values.depthVelocity, values.width);
        crossed.m_Unsafe = unsafe;
        return values;
    });
}

// The number of decimals follows from the value itself, so the three areas in one title can show
// different precision.
std::string AreaText(double area)
{
    std::string text;
    FormatFixedDecimals(area, ChooseDecimalPlaces(area), text);
    return text;
}

// The outflow volumes of the whole catchment per run storm.
std::string OutflowVolumeText()
{
    std::vector<CCatchment*> catchments;
    double impervious = 0.0;
    double pervious = 0.0;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr;
        if (!catchment) continue;
        catchments.push_back(catchment);
        // Supplementary area counts as impervious. For 2 ha with 60% paved, 10% supplementary and
        // 30% grassed, this adds 1.4 ha here and 0.6 ha to the pervious sum.
        impervious += D(catchment->m_Area) * (D(catchment->m_PavedPercent) + D(catchment->m_SupplementaryPercent)) / 100.0;
        pervious += D(catchment->m_Area) * D(catchment->m_GrassedPercent) / 100.0;
    }
    const double total = impervious + pervious;
    std::string text = Format("\r\nOutflow Volumes for Total Catchment (%s impervious + %s pervious = %s total ha)\r\n",
                              AreaText(impervious).c_str(), AreaText(pervious).c_str(), AreaText(total).c_str());
    text += "Storm\tTotal Rainfall\tTotal Runoff\tImpervious Runoff\tPervious Runoff\r\n";
    text += "\tcu.m\tcu.m (Runoff %)\tcu.m (Runoff %)\tcu.m (Runoff %)\r\n";
    int j = 0;
    for (const CStorm* storm : g_RunStorms) {
        if (!storm) {
            // The index moves on for a null storm too, or the step counts and series of all later
            // storms would be read from the wrong place.
            ++j;
            continue;
        }
        // Each storm's own step count: the results of storm j hold g_StepCounts[j] steps.
        const int steps = static_cast<std::size_t>(j) < g_StepCounts.size() ? std::max(g_StepCounts[static_cast<std::size_t>(j)], 0) : 0;
        const double stepSeconds = D(storm->m_ComputationStep) * 60.0;
        // Intensity per hour becomes a depth in mm over the duration in minutes, and 1 mm on 1 ha
        // is 10 cu.m. For example 36 mm/h for 30 minutes is 18 mm, which on 2 ha makes 360 cu.m.
        const double rain = D(storm->GetAverageIntensity()) / 3600.0 * D(storm->m_Duration) * 60.0 * 10.0 * total;
        double perviousRunoff = 0.0;
        double imperviousRunoff = 0.0;
        for (CCatchment* catchment : catchments) {
            // These two objects stay in scope for as long as the raw pointers taken from them are
            // read below.
            const StoredSeries totalValues = SeriesOfStorm(catchment->m_StormSeries, j);
            const StoredSeries secondValues = SeriesOfStorm(catchment->m_SecondRunoff, j);
            const float* totalFlows = totalValues.Values();
            const float* secondFlows = secondValues.Values();
            for (int i = 0; i < steps; ++i) {
                const double second = secondFlows ? secondFlows[i] : 0.0;
                // The second runoff series is the pervious part, and the impervious part is what
                // remains of the total. With a total of 0.5, a second value of 0.2 and a 60 s
                // step, this adds 12 cu.m pervious and 18 cu.m impervious.
                perviousRunoff += second * stepSeconds;
                imperviousRunoff += ((totalFlows ? totalFlows[i] : 0.0) - second) * stepSeconds;
            }
        }
        const double runoff = imperviousRunoff + perviousRunoff;
        auto percent = [](double part, double whole) { return whole != 0.0 ? part / whole * 100.0 : 0.0; };
        // Each part is compared with the rain on its own area: of 360 cu.m on 2 ha, 1.4 ha
        // impervious received 252, so a runoff of 126 is 50%. A part without area shows 0.
        const double imperviousPercent = impervious > 0.0 ? percent(imperviousRunoff, rain * impervious / total) : 0.0;
        const double perviousPercent = pervious > 0.0 ? percent(perviousRunoff, rain * pervious / total) : 0.0;
        text += Format("%s\t%.2f\t%.2f (%.1f%%)\t%.2f (%.1f%%)\t%.2f (%.1f%%)\t\r\n", storm->m_Name.c_str(), rain, runoff,
                       percent(runoff, rain), imperviousRunoff, imperviousPercent, perviousRunoff, perviousPercent);
        ++j;
    }
    return text;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Removes a fixed set of rich-text fragments by exact match, then turns line marks into line ends.
// It is not a general converter: any other control word stays in the text, so a change in how the
// log is written needs a matching change here.
std::string RunLogAsPlainText(const std::string& richText)
{
    std::string text = richText;
    for (const char* part : {"{\\rtf1\\ansi\\deff0", "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}", "\n\\par }",
                             "\\cf2 ", "\\cf1 ",
                             "To see more detailed results select the Edit/Copy Results to Spreadsheet menu item, and paste "
                             "them into a spreadsheet."})
        ReplaceAll(text, part, "");
    ReplaceAll(text, "\\line ", "\r\n");
    return text;
}

// Builds the whole text and returns true, or returns false if the Rational table or the network
// set-up fails. The caller's text is assigned only on success. The node walk fills the sections
// first, and the headings that depend on them are added afterwards.
bool FormatSpreadsheetResultsText(CVessaDoc& document, std::string& text)
{
    const CLossModel* model = g_DefaultHydrologicalModel;
    // Without a default model the copy goes on as for type 0.
    const int type = model ? model->m_Type : 0;
    if (type == 4) {
        std::string table = " ";
        if (!WriteRationalResultsTable(&document, table)) return false;
        text = std::move(table);
        return true;
    }

    ResultTexts t;
    // This line, when present, must come first in the text, which is why the pit heading below is
    // appended. For other file versions the pit text is still empty at that point.
    if (std::atof(g_FileVersion.c_str()) > 2014.08)
        t.pits = Format("PLUVIX results prepared from Version %s\n\n", g_ResultsVersion.c_str());
    t.pits += "PIT / NODE DETAILS\t\t\t\tVersion 8\r\n";
    t.pits += "Name\tMax HGL\tMax Pond\tMax Surface\tMax Pond\tMin\tOverflow\tConstraint\r\n";
    t.pits += "\t\tHGL\tFlow Arriving\tVolume\tFreeboard\t(cu.m/s)\r\n";
    t.pits += "\t\t\t(cu.m/s)\t(cu.m)\t(m)\r\n";
    t.pipes = "\r\nPIPE DETAILS\r\n";
    t.pipes += "Name\tMax Q\tMax V\tMax U/S\tMax D/S\tDue to Storm\r\n";
    t.pipes += "\t(cu.m/s)\t(m/s)\tHGL (m)\tHGL (m)\r\n";
    t.channels = "\r\nCHANNEL DETAILS\r\n";
    // The headings mirror AddLinkRow: under unsteady hydraulics it leaves the chainage and level
    // columns blank, so they have no heading either.
    if (g_UnsteadyHydraulics)
        t.channels += "Name\tMax Q\tMax V\t\t\tDue to Storm\r\n\t(cu.m/s)\t(m/s)\t\t\r\n";
    else
        t.channels += "Name\tMax Q\tMax V\tChainage\tMax\tDue to Storm\r\n\t(cu.m/s)\t(m/s)\t(m)\tHGL (m)\r\n";
    t.basins = "\r\nDETENTION BASIN DETAILS\r\n";
    t.basins += "Name\tMax WL\tMaxVol\tMax Q\tMax Q\tMax Q\r\n";
    t.basins += "\t\t\tTotal\tLow Level\tHigh Level\r\n";

    // The rows follow the network-order list, so an empty list is filled first by the analysis
    // class that fits the hydraulic model in use.
    if (document.m_NetworkOrderList.IsEmpty() && g_ShapeList && g_ShapeList->GetHead()) {
        const int purpose = g_RunPurpose;
        int done = 0;
        if (g_UnsteadyHydraulics) {
            CUnsteadyAnalysis analysis(&document);
            done = analysis.SetUpNetwork(1, 1);
        } else {
            CBasicAnalysis analysis(&document);
            done = analysis.SetUpNetwork(1, 1);
        }
        // Put back before the result is tested, so that a failed set-up also leaves the run
        // purpose as it was.
        g_RunPurpose = purpose;
        if (!done) return false;
    }

    const int k = ReportResultIndex();
    // One counter per run storm. A negative storm count is raised to zero, as it would otherwise
    // turn into a huge unsigned size.
    std::vector<int> criticalCounts(static_cast<std::size_t>(std::max(g_RunStormCount, 0)), 0);
    for (cadshape* e : document.m_NetworkOrderList) {
        auto* node = e && e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
        if (!node) continue;
        std::string row;
        node->FormatResultsRow(row, 0);
        if (node->m_Kind == kKindDetentionBasin)
            t.basins += row;
        else if (node->m_Kind == kKindNode || node->m_Kind == kKindPit || node->m_Kind == kKindHeadwall)
            t.pits += row;
        if (auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment)) {
            const int c = ResultCriticalStorm(*catchment);
            // An index outside the run's storms is not counted, though the sub-catchment still
            // gets its row.
            if (c >= 0 && static_cast<std::size_t>(c) < criticalCounts.size()) ++criticalCounts[static_cast<std::size_t>(c)];
            AddCatchmentResultRow(t, *catchment, k, type);
        }
        if (node->m_OutgoingLink) AddLinkRow(t, *node->m_OutgoingLink, k, false);
        if (node->m_TwinPipe && node->m_TwinPipe->m_Kind == kKindPipe) AddLinkRow(t, *node->m_TwinPipe, k, true);
        for (CConveyance* route : node->m_OutgoingRoutes)
            if (route) AddRouteRow(t, *route, k);
    }

    // The continuity check is made for the storm critical for the most sub-catchments.
    int continuityStorm = 0;
    // The strict comparison lets the earlier storm win a tie: counts of 3, 5 and 5 choose storm 1.
    // If nothing was counted, storm 0 remains.
    for (std::size_t j = 1; j < criticalCounts.size(); ++j)
        if (criticalCounts[j] > criticalCounts[static_cast<std::size_t>(continuityStorm)]) continuityStorm = static_cast<int>(j);
    std::string continuity;
    // In ensemble mode with selection mode 0 the section is left out altogether, title included.
    if (!(g_EnsembleMode && g_StormSelectionMode == 0)) {
        const CStorm* storm = GetRunStorm(continuityStorm);
        continuity = Format("\r\nCONTINUITY CHECK for %s\r\n", storm ? storm->m_Name.c_str() : "");
        continuity += "Node\tInflow\tOutflow\tStorage Change\tDifference\r\n";
        continuity += "\t(cu.m)\t(cu.m)\t(cu.m)\t%\r\n";
        for (cadshape* e : document.m_NetworkOrderList) {
            auto* node = e && e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
            if (!node) continue;
            std::string row;
            node->FormatContinuityRow(row, continuityStorm, storm);
            continuity += row;
        }
    }

    // Called after the walk because it works on the collected rows. It takes the same model type
    // that was given to AddCatchmentResultRow, so rows and headings are made for the same case.
    std::string catchmentText = CatchmentSectionText(t, type);
    if (!g_EnsembleMode) catchmentText += OutflowVolumeText();

    const std::string routeText = RouteSectionText(t);

    // Sets the final order, which differs from that of the data copy: basins come after the routes
    // here. Both run logs close the text, but only the second is rich text to be stripped.
    text = t.pits + catchmentText + t.pipes + t.channels + routeText + t.basins + continuity + "\r\n" + g_RunLog2 + "\r\n" +
           RunLogAsPlainText(g_RunLog);
    return true;
}

unsigned CVessaDoc::OnCopyResultsToSpreadsheet()
{
    // A text that cannot be built leaves the clipboard as it was.
    try {
        std::string text;
        // A false result leaves the clipboard alone, just as running out of memory does, and the
        // command still returns 0.
        if (FormatSpreadsheetResultsText(*this, text)) CopyTextToClipboard(text);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
