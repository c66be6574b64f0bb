// The Rational Method run: every node's Rational peak flow from the times of concentration and
// contributing areas upstream of it, held as the node's inflow and stepped at a fixed 5 minutes
// through the basic hydraulic model.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/RunSeries.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

#include <algorithm>

namespace {


// Drives one pass over the network that takes the place of a set of storms. RunRationalMethod
// checks the rainfall data, has SetRationalRunLength choose the number of steps, gives the
// elements their one set of series, and calls ComputeRationalPeakFlows before the first step. The
// steps then carry constant runoff from node to node down the links, one link per step unless a
// pipe is full, so the last step holds the steady flows from which the closing peaks are taken.
// The peak flows need the catchments' runoff series to be filled already and rely on
// g_OrderedNodes placing upstream nodes first. DesignIntensity gives 0 when there is no default
// hydrological model, which makes the node peaks zero rather than failing.
float DesignIntensity(float duration)
{
    return g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->GetDesignIntensity(duration) : 0.0f;
}

} // namespace

// Flow normally moves one link per 5-minute step, so allowing 5 minutes for every link lets the
// most upstream runoff reach the outlet even if all the links lie in one line. 30 links give 150
// minutes; 20 or fewer give the minimum of 100.
void CNetworkAnalysis::SetRationalRunLength()
{
    int links = 0;
    for (cadshape* e = m_Network->GetHead(); e; e = e->m_Next)
        if (!e->m_IsNode && e->m_Kind != kKindCatchment) ++links;
    g_RationalRunLength = std::max(100.0f, 5.0f * static_cast<float>(links));
    g_RationalRunEnd = g_RationalRunLength;
    g_UserTimeStepSet = 0;
}

// One walk down the ordered nodes. A node reads its upstream nodes' totals, travel times and link
// design flows from this same pass, so a node visited before its upstream neighbour would pick up
// values left from an earlier run.
void CNetworkAnalysis::ComputeRationalPeakFlows()
{
    for (Node* node : g_OrderedNodes) {
        node->m_RationalTimeOfConcentration = 0.0f;
        node->m_RationalTotalCA = 0.0f;
        node->m_RationalImperviousArea = 0.0f;
        node->m_RationalFlowCorrection = 0.0f;
        node->m_UpstreamCatchments.RemoveAll();
        // The list holds raw pointers to floats made with new below, so they are deleted before
        // RemoveAll drops them.
        for (float* time : node->m_UpstreamTravelTimes) delete time;
        node->m_UpstreamTravelTimes.RemoveAll();
        for (CConveyance* link : node->m_IncomingLinks) {
            // Overflow routes bring no contributing area or travel time; their flow counts in the
            // time steps alone.
            if (!link || link->m_Kind == kKindOverflowRoute || !link->m_UpstreamNode) continue;
            const Node* up = link->m_UpstreamNode;
            const float t = link->GetTravelTime();
            // The longest path governs: upstream times of 8 and 11 minutes over links of 2 and 1
            // minutes give 10 and 12, so 12 is kept.
            node->m_RationalTimeOfConcentration = std::max(node->m_RationalTimeOfConcentration,
                                                           up->m_RationalTimeOfConcentration + t);
            node->m_RationalTotalCA += up->m_RationalTotalCA;
            node->m_RationalImperviousArea += up->m_RationalImperviousArea;
            // The catchment list and the travel-time list are parallel: entry k of one belongs to
            // entry k of the other, so both must be appended to and walked together.
            POSITION times = up->m_UpstreamTravelTimes.GetHeadPosition();
            for (CCatchment* catchment : up->m_UpstreamCatchments) {
                const float* time = times ? up->m_UpstreamTravelTimes.GetNext(times) : nullptr;
                node->m_UpstreamCatchments.AddTail(catchment);
                node->m_UpstreamTravelTimes.AddTail(new float((time ? *time : 0.0f) + t));
            }
        }
        auto* own = dynamic_cast<CCatchment*>(node->m_Catchment);
        if (own) {
            node->m_UpstreamCatchments.AddTail(own);
            // A node's own catchment drains straight to it, so its travel time starts at 0 and
            // grows by each link's time further downstream.
            node->m_UpstreamTravelTimes.AddTail(new float(0.0f));
            own->ComputeRationalPeakFlow();
            node->m_RationalTimeOfConcentration = std::max(node->m_RationalTimeOfConcentration, own->m_RationalTc);
            node->m_RationalTotalCA += own->m_RationalCA;
            node->m_RationalImperviousArea +=
                own->m_Area * (own->m_PavedPercent + own->m_SupplementaryPercent + own->m_RoofedFraction * 100.0f) / 100.0f;
        }
        float d = node->m_RationalTimeOfConcentration;
        // Rational formula with intensity in mm/h and area in hectares, giving cubic metres per
        // second: a CA of 2 at 90 mm/h gives 0.5.
        float q = node->m_RationalTotalCA * DesignIntensity(d) / 360.0f;
        node->m_RationalContributingArea = node->m_RationalImperviousArea;
        node->m_RationalContributingCA = node->m_RationalTotalCA;
        // Partial areas: a shorter storm on part of the area may give a higher peak.
        while (d > 1.1f) {
            float sum = 0.0f;
            float area = 0.0f;
            float ca = 0.0f;
            POSITION times = node->m_UpstreamTravelTimes.GetHeadPosition();
            for (CCatchment* catchment : node->m_UpstreamCatchments) {
                const float* time = times ? node->m_UpstreamTravelTimes.GetNext(times) : nullptr;
                float contributing = 0.0f;
                // A catchment contributes for what is left of the trial duration after its travel
                // time. With d at 12.0 and 4.0 minutes of travel, it is asked for its CA at 7.9
                // minutes. The remainder can turn negative for a distant catchment once d has been
                // shortened.
                const float partial = catchment->GetContributingCA(d - (time ? *time : 0.0f) - 0.1f, &contributing);
                sum += DesignIntensity(d - 0.1f) * partial / 360.0f;
                area += contributing;
                ca += partial;
            }
            // The search ends at the first 0.1-minute shortening that gains less than 0.0001, so
            // it finds the first peak below the full time of concentration, not necessarily the
            // highest. Breaking before the assignments keeps q, the areas and d from the same
            // accepted trial.
            if (sum - q < 0.0001f) break;
            q = sum;
            node->m_RationalContributingArea = area;
            node->m_RationalContributingCA = ca;
            d -= 0.1f;
        }
        node->m_RationalCriticalDuration = d;
        node->m_RationalPeakFlow = q;
        // The node's outlet is designed for the node's peak.
        if (CConveyance* out = node->m_OutgoingLink) {
            // Set before the walk reaches the downstream node, which sums its incoming links'
            // m_RunPeakFlow for its own correction.
            out->m_RunPeakFlow = q;
            out->m_LargestPeakFlow = std::max(out->m_LargestPeakFlow, q);
        }
        // What the links bring by their design flows, with the node's own runoff, beyond the node's
        // peak is taken off the flow the node passes on.
        float inflow = own ? SeriesAt(own->m_CurrentSeries, 0) : 0.0f;
        for (CConveyance* link : node->m_IncomingLinks)
            if (link && link->m_Kind != kKindOverflowRoute) inflow += link->m_RunPeakFlow;
        node->m_RationalFlowCorrection = std::max(0.0f, inflow - q);
    }
}

// Returns 1 when all steps ran, and 0 when rainfall data are lacking, Esc was pressed or a level
// solution failed. The view may be null, in which case Esc is not checked.
int CNetworkAnalysis::RunRationalMethod(CRunDriver* view)
{
    g_EnsembleMode = 0;
    g_LegacyEnsembleFile = 0;
    // Under the g_Arr87Procedures option only the intensity for the current run mode is needed,
    // and a negative one counts as not given; otherwise both IFD tables must be filled whichever
    // mode runs.
    const bool dataGiven = g_Arr87Procedures
                               ? g_DefaultHydrologicalModel &&
                                     (g_RunMode == 2 ? g_DefaultHydrologicalModel->m_MajorIntensity6Min
                                                     : g_DefaultHydrologicalModel->m_MinorIntensity6Min) >= 0.0f
                               : !g_MajorIfdTable.empty() && !g_MinorIfdTable.empty();
    if (!dataGiven) {
        AfxMessageBox("Please specify rainfall data under the Project Menu, then try again");
        return 0;
    }
    g_RoofAreasUsed = 0;
    const std::string doing = g_RunMode == 2 ? "Analysing " : "Designing ";
    ProgressService().SetStatusText(doing);
    SetRationalRunLength();
    const int n = static_cast<int>(g_RationalRunLength / 5.0f + 0.999f);
    if (g_StepCounts.empty()) g_StepCounts.assign(1, 0);
    g_StepCounts[0] = n;
    g_NetworkPeakInflowSum = 0.0f;
    // Series cover both ends of the run, entries 0 to n, while the steps below run from 0 to n -
    // 1.
    const int values = n + 1;
    for (cadshape* e = m_Network->GetHead(); e; e = e->m_Next) {
        e->PrepareForRun(nullptr);
        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            const float peak = catchment->ComputeRationalPeakFlow();
            // Roofs taken apart from the other impervious areas: the reports mark the combined C.
            const CLossModel* model = catchment->m_Model ? catchment->m_Model : g_DefaultHydrologicalModel;
            const float roofArea =
                catchment->m_RoofedFraction * (catchment->m_PavedPercent + catchment->m_SupplementaryPercent) / 100.0f * catchment->m_Area;
            if (model && model->m_RationalProcedure == 2 && roofArea > 0.001f) g_RoofAreasUsed = 1;
            float* runoff = NewSeries(values, peak);
            // The runoff is constant up to the closing entry, which is zero; no step routes it, so
            // the flows are still steady at the last step.
            runoff[n] = 0.0f;
            catchment->m_StormSeries.AddTail(runoff);
            catchment->m_CurrentSeries = runoff;
            continue;
        }
        if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            link->m_CurrentSeries = NewSeries(values, 0.0f);
            link->m_StormSeries.AddTail(link->m_CurrentSeries);
            link->m_CurrentSecondSeries = NewSeries(values, 0.0f);
            link->m_SecondSeriesPerStorm.AddTail(link->m_CurrentSecondSeries);
            if (auto* pipe = dynamic_cast<CPipe*>(link)) {
                pipe->m_RunUpstreamLevels.assign(static_cast<std::size_t>(values), -9999.0f);
                pipe->m_RunDownstreamLevels.assign(static_cast<std::size_t>(values), -9999.0f);
            }
            if (auto* route = dynamic_cast<COverflowRoute*>(link)) {
                route->m_CurrentOutflowSeries = NewSeries(values, 0.0f);
                route->m_OutflowSeriesPerStorm.AddTail(route->m_CurrentOutflowSeries);
            } else {
                link->m_RoutingLag = 1;
            }
            continue;
        }
        if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
            node->m_LargestFlow = 0.0f;
            AddNodeStepSeries(*node, values);
            // A plain node with no outgoing link is an outlet. Its level is fixed for the whole
            // run at the first outlet level given, or -999 if there is none.
            if (node->m_Kind == kKindNode && !node->m_OutgoingLink) {
                const float* first = node->m_OutletLevels.IsEmpty() ? nullptr : node->m_OutletLevels.GetHead();
                node->m_OutletLevel = first ? *first : -999.0f;
                std::fill(node->m_LevelSeries, node->m_LevelSeries + values, node->m_OutletLevel);
            }
        }
    }
    // Must follow the loop above, which fills the runoff series this reads, and precede the steps,
    // which pass on flows with the corrections it sets.
    ComputeRationalPeakFlows();
    ResetLinkStartValues(-1);
    int i = 0;
    for (; i < n; ++i) {
        if (view && view->EscapePressed()) {
            ProgressService().SetStatusText("Analysis terminated by user pressing Esc key.");
            return 0;
        }
        if (i % 10 == 0) ProgressService().SetStatusText(Format("%s %d%% complete.  Press Esc to terminate analysis",
                                                                doing.c_str(), 100 * i / n));
        for (Node* node : g_OrderedNodes) {
            float s = 0.0f;
            double p = 0.0;
            for (CConveyance* link : node->m_IncomingLinks) {
                if (!link) continue;
                // A link normally delivers what it carried one step earlier, so nothing arrives at
                // step 0. A pipe whose upstream node stood above the pipe's top in the previous
                // step is full and delivers this step's flow at once: with an invert of 10.0 and a
                // diameter of 450 mm the top is 10.45, so a level of 10.6 gives lag 0. That flow
                // is ready because the upstream node comes earlier in the order.
                int lag = 1;
                if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr; pipe && i >= 1 &&
                    pipe->m_UpstreamNode) {
                    const float top = pipe->m_Shape == CPipe::kShapeRectangular ? pipe->m_Height : pipe->m_Diameter / 1000.0f;
                    if (SeriesAt(pipe->m_UpstreamNode->m_LevelSeries, i - 1) > pipe->m_UpstreamInvert + top) lag = 0;
                }
                if (i < lag) continue;
                // Surface flow, from overflow routes and the node's catchment, gathers in s; flow
                // from the other links gathers in p.
                if (link->m_Kind == kKindOverflowRoute)
                    s += SeriesAt(link->m_CurrentSeries, i - lag);
                else
                    p += SeriesAt(link->m_CurrentSeries, i - lag);
            }
            if (node->m_Catchment) s += SeriesAt(node->m_Catchment->m_CurrentSeries, i);
            const float own = node->GetInflowHydrographValue(i, 5.0f);
            SplitOwnInflow(*node, own, s, p);
            node->PassFlowToOutlet(s, p, i, 0);
            node->m_LargestFlow = std::max(node->m_LargestFlow, s);
        }
        SavePondVolumes(-1);
        // Levels follow once every node has passed its flow on, and the next step's full-pipe test
        // reads them.
        if (!UpdateNodeLevels(i, n, -1, 5.0f)) return 0;
        if (g_RunMode == 2 && !SolveHglStep(i, -1, 5.0f)) return 0;
    }
    g_RationalRunEnd = static_cast<float>(i - 1) * 5.0f;
    // The peaks of the steady flows of the last step run.
    const int last = std::min(n, i + 1) - 1;
    for (cadshape* e = m_Network->GetHead(); e; e = e->m_Next) {
        if (auto* channel = e->m_Kind == kKindChannel || e->m_Kind == kKindIrregularChannel ? dynamic_cast<CIrregularChannel*>(e)
                                                                                          : nullptr) {
            for (int k = 0; k < channel->GetSectionCount(); ++k)
                if (CCrossSection* section = channel->GetSection(k))
                    section->m_PeakWaterLevel = std::max(section->m_PeakWaterLevel, section->m_CurrentWaterLevel);
        } else if (auto* route = e->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(e) : nullptr) {
            route->RaiseRunningPeak(last);
        } else if (auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr) {
            // A pit is marked when its final level comes within the minimum freeboard of its
            // surface: with a surface at 50.0 and a freeboard of 0.15, any level above 49.851.
            // Pits with bolt-down lids are exempt.
            if (SeriesAt(pit->m_LevelSeries, last) > pit->SurfaceLevelForRun() - g_MinPitFreeboard + 0.001f &&
                !pit->BoltDownLid())
                pit->m_CapacityLimited = 1;
        }
    }
    ProgressService().SetStatusText("");
    return 1;
}
