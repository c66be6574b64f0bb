// Pre-run checks 7 to 9: overflow routes with their routing methods and levels, the links allowed
// into and out of plain nodes that carry storage-routing sub-catchments or multiple channels, and
// detention basins with their outlets, storage tables and spills.
//
// Each check walks the container's chain (newest element first), shows its own message and returns
// 0 to stop the run, or 1 to let it go on. The corrections they make on the way stay whatever the
// outcome: Kc/m models of RORB routes, ponded depths of on-grade pits under the lite model, the
// routes' run preparation and previous-step inflow flags, freed second result lists, basins' peak
// storage and outlet types.

#include "analysis/NetworkAnalysis.h"
#include "analysis/PreRunCheckRules.h"
#include "analysis/PreRunChecks.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The message kinds of the checks.
constexpr unsigned kErrorBox = MB_OK;
// Besides the question boxes, these are the styles that Refuse and the blank-level message at the
// end of CheckNodeInflowLinks use; the report calls take them cast to int.
constexpr unsigned kErrorIconBox = MB_OK | MB_ICONERROR;
constexpr unsigned kQuestionBox = MB_YESNO;
// MB_DEFBUTTON2 puts the default on No, so a user who just presses Enter declines. It is used for
// the lite model's uphill questions, where No stops the run.
constexpr unsigned kQuestionNoDefaultBox = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// Procedures from which the level rules of routes out of pits refuse instead of asking.
constexpr double kLevelErrorsVersion = 2020.04;

// A level counts as set above this.
constexpr double kSetLevel = -998.0;

// Exactly one of the three model predicates holds for any pair of flags: the lite flag counts only
// while the unsteady flag is set. So !LiteModel() means basic or full unsteady, and
// !FullUnsteadyModel() means basic or lite.
bool BasicModel() { return g_UnsteadyHydraulics == 0; }
bool LiteModel() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics != 0; }
bool FullUnsteadyModel() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics == 0; }
// Decides between two outcomes for the same level rule: from this procedures version on the check
// refuses outright, and before it the user is asked and may go on with the levels as they are.
bool LevelErrors() { return g_ProceduresVersion >= kLevelErrorsVersion; }

// Shows the error and stops.
int Refuse(const std::string& text, unsigned style = kErrorBox)
{
    // The 0 is the stop value of the checks, so a caller can write "return Refuse(...)" and end
    // its own check in the same statement.
    AfxMessageBox(text, style);
    return 0;
}

// The level questions that use this ask whether to fix or look at the data, so Yes is the answer
// that stops the run. Questions about proceeding test for IDNO instead; mixing up the two turns
// the user's answer round.
bool AnsweredYes(const std::string& text, unsigned style = kQuestionBox) { return AfxMessageBox(text, style) == IDYES; }

// A null element gives an empty string, so an optional end node or catchment can go straight into
// a %s.
const char* NameOf(const cadshape* element) { return element ? element->GetName().c_str() : ""; }

// An overflow route proper (kind 5).
COverflowRoute* AsRoute(cadshape* element)
{
    // The kind is tested as well as the class because weirs and orifices can also be
    // COverflowRoute objects, as CheckTableStartsAtOutlets relies on; the cast alone would let
    // them through. Null goes in and comes out as null.
    return element && element->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(element) : nullptr;
}

// Null for a null element, for another kind of element and for a failed cast, so callers can pass
// a route's end node without testing it first.
CPit* AsPit(cadshape* element) { return element && element->m_Kind == kKindPit ? dynamic_cast<CPit*>(element) : nullptr; }

CDetentionBasin* AsBasin(cadshape* element)
{
    // CheckBasinData runs this on each element of the chain and leaves out those that come back
    // null.
    return element && element->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(element) : nullptr;
}

CPipe* AsPipeLink(cadshape* element)
{
    // Also used on a basin's outgoing link, where null means either that no link is drawn or that
    // the link is not a pipe.
    return element && element->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(element) : nullptr;
}

// Both kind tests accept null, so the result of AsPit can be passed on unchecked, and a true
// answer also proves that the pointer may be used.
bool IsSagPit(const CPit* pit) { return pit && pit->m_PitKind == CPit::kSag; }
bool IsOnGradePit(const CPit* pit) { return pit && pit->m_PitKind == CPit::kOnGrade; }

CCatchment* CatchmentAt(const Node* node)
{
    // Null for a missing node, a node with no sub-catchment, or an attached object that is not a
    // CCatchment.
    return node && node->m_Catchment ? dynamic_cast<CCatchment*>(node->m_Catchment) : nullptr;
}

// The type of the hydrological model of the node's sub-catchment; -1 without a sub-catchment or
// without a model.
int CatchmentModelType(const Node* node)
{
    // The -1 equals none of the types the checks look for (6, 7 and 8). A test such as "!= 7"
    // therefore also catches a node that has no sub-catchment at all.
    const CCatchment* catchment = CatchmentAt(node);
    return catchment && catchment->m_Model ? catchment->m_Model->m_Type : -1;
}

// A node's surface level: its text read as a number (a blank text reads 0).
double SurfaceLevel(const Node& node) { return TextToDouble(node.m_SurfaceLevelText); }

// A pit's spill level: its surface level, plus its maximum ponded depth for a sag pit.
double SpillLevel(const CPit& pit)
{
    // With a surface at 10.0 and a full depth of 0.2, a sag pit spills at 10.2. Any other pit
    // spills at 10.0, whatever depth is stored in it.
    return SurfaceLevel(pit) + (pit.m_PitKind == CPit::kSag ? static_cast<double>(pit.m_FullDepth) : 0.0);
}

// The node's own inflow at the start of a storm (step 0, step length 1). A hydrograph without a
// usable pattern gives no inflow here; the storm that reads it reports it.
double InflowAtStart(const Node& node)
{
    // Only invalid_argument is taken as "no usable pattern"; any other exception passes through to
    // the caller of the checks.
    try {
        return node.GetInflowHydrographValue(0, 1.0f);
    } catch (const std::invalid_argument&) {
        return 0.0;
    }
}

// True when some overflow route (kind 5) leaving the node has its upstream invert below the level.
bool SomeRouteInvertBelow(const Node& node, double level)
{
    // The comparison is strict and has no tolerance of its own; callers add or take 0.001 from the
    // level they pass. Links of other kinds in the same list are passed over. A level that is not
    // set is very low and so counts as below.
    for (CConveyance* link : node.m_OutgoingRoutes)
        if (link && link->m_Kind == kKindOverflowRoute && link->m_UpstreamInvert < level) return true;
    return false;
}

// Rules about a pit's routes as a group use this to speak once per pit: the walk meets each route
// of the pit, but just the one at the tail of the list raises the message.
bool IsLastOutgoingRoute(const Node& node, const CConveyance* route) { return node.m_OutgoingRoutes.GetTail() == route; }

// ----- Step R1: routing methods against the nodes and catchments at the ends of each route.

// A route that routes its inflow ("RORB routing", "storage routing") starts from a dry upstream
// node: no base flow and an inflow hydrograph that starts at zero.
int CheckUpstreamStartsDry(const COverflowRoute& route, const char* routing)
{
    // A route without an upstream node has nothing to be tested against and passes. The limit of
    // 0.0001 for base flow and starting inflow lets rounding residue count as zero.
    const Node* up = route.m_UpstreamNode;
    if (!up) return 1;
    if (static_cast<double>(up->m_BaseFlow) > 0.0001)
        return Refuse(Format("Overflow route %s uses %s.  With this, there must be no base flow at the upstream node.",
                             NameOf(&route), routing));
    if (InflowAtStart(*up) > 0.0001)
        return Refuse(Format("Overflow route %s uses %s.  With this, the inflow hydrograph for the upstream node must "
                             "start at zero.",
                             NameOf(&route), routing));
    return 1;
}

// Tests each overflow route by its routing method and stops at the first that fails. It runs first
// among the route checks, so the default model it gives to RORB routes is in place for what
// follows.
int CheckRoutingMethods(shapelist& network)
{
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        COverflowRoute* route = AsRoute(e);
        if (!route) continue;
        const Node* down = route->m_DownstreamNode;
        const char* name = NameOf(route);
        switch (route->m_RoutingMethod) {
        case COverflowRoute::kRoutingWbnm:
            if (!down) break;
            // The type is -1 when the node has no sub-catchment, so this one test covers a missing
            // catchment, a missing model and a model of the wrong type.
            if (CatchmentModelType(down) != 7)
                return Refuse(Format("Overflow route %s uses WBNM routing.  With this, there must be a catchment at node %s "
                                     "using a WBNM hydrological model.",
                                     name, NameOf(down)));
            // WBNM routing puts its dry-start conditions on the downstream node, whereas RORB and
            // storage routing put theirs on the upstream node through CheckUpstreamStartsDry.
            if (static_cast<double>(down->m_BaseFlow) > 0.0001)
                return Refuse(Format("Overflow route %s uses WBNM routing.  With this, there must be no base flow at the "
                                     "downstream node.",
                                     name));
            if (InflowAtStart(*down) > 0.0001)
                return Refuse(Format("Overflow route %s uses WBNM routing.  With this, the inflow hydrograph for the "
                                     "downstream node must start at zero.",
                                     name));
            break;
        case COverflowRoute::kRoutingRorb:
            if (!CheckUpstreamStartsDry(*route, "RORB routing")) return 0;
            // A source of 0 means that the route follows the project's default model. The pointer
            // is refreshed before the type test below, so that the test judges the current default
            // and not one left from an earlier run.
            if (route->m_KcMSource == 0) route->m_KcMModel = g_DefaultHydrologicalModel;
            // A null model, such as a default that has not been chosen, is refused with the same
            // message as a model of the wrong type.
            if (!route->m_KcMModel || route->m_KcMModel->m_Type != 6)
                return Refuse(Format("There is a problem with overflow route %s.  This uses RORB style routing, but its "
                                     "hydrological model is not a RORB style model. "
                                     "Please edit the data for this overflow route, and correct it.",
                                     name));
            break;
        case COverflowRoute::kRoutingSection:
            if (!CheckUpstreamStartsDry(*route, "storage routing")) return 0;
            break;
        // Any other method puts no condition on the nodes at the route's ends.
        default:
            break;
        }
    }
    return 1;
}

// ----- Step R2, lite model: routes that would carry water uphill from pit to pit.

int CheckUphillRoutesBetweenPits(shapelist& network)
{
    // Names are gathered over the whole network before anything is shown, so the user gets one
    // report for all the routes found and not a box for each.
    std::vector<std::string> listed;
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        COverflowRoute* route = AsRoute(e);
        if (!route || !route->m_UpstreamNode || !route->m_DownstreamNode) continue;
        CPit* upPit = AsPit(route->m_UpstreamNode);
        CPit* downPit = AsPit(route->m_DownstreamNode);
        // An on-grade pit holds no pond here, so its depth is cleared before the sum below adds it
        // to the surface level. The change stays in the pit after the check, even when the run is
        // stopped.
        if (IsOnGradePit(upPit)) upPit->m_FullDepth = 0.0f;
        // The upstream spill level is compared with the receiving pit's surface. With an upstream
        // surface of 10.0 and depth of 0.2 the water leaves at 10.2: a receiving surface of 10.3
        // puts the route on the list, and one of 10.1 does not.
        if (upPit && downPit &&
            SurfaceLevel(*downPit) > SurfaceLevel(*upPit) + static_cast<double>(upPit->m_FullDepth))
            listed.push_back(route->GetName() + "   ");
    }
    if (listed.empty()) return 1;

    const std::string heading =
        "The upstream pit's spill level for the following overflow routes is below the receiving pit's surface or spill "
        "level:\n";
    const std::string hint =
        "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the overflow route in PLUVIX (paste "
        "the label into the PLUVIX find box - be careful not to copy leading or trailing spaces).";
    const std::string note =
        "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word processor.  This will help you "
        "find the overflow routes in PLUVIX.";
    // In ensemble mode the list is shown as an error and the report's result ends the check, with
    // no offer to continue. Otherwise the user may go on, with No as the default button.
    if (g_EnsembleMode) {
        return ShowNameListReport(heading, listed,
                                  "\r\nWith the Lite hydraulic model, these overflow routes can carry water uphill "
                                  "(creating energy) and this can produce bad results.  Please change the levels or use "
                                  "the Full Unsteady hydraulic model which solves the full unsteady flow equations in "
                                  "overflow routes.",
                                  hint, note, static_cast<int>(kErrorIconBox));
    }
    const int answer = AskNameListReport(
        heading, listed,
        "\r\nWith the Lite hydraulic model, these overflow routes can carry water uphill (creating energy) and this can "
        "produce bad results.  We strongly recommend you change the levels or use the Full Unsteady hydraulic model which "
        "solves the full unsteady flow equations in overflow routes.",
        "  Do you want to continue without changes (not recommended)?", hint, note,
        static_cast<int>(kQuestionNoDefaultBox));
    // Here the question is whether to continue, so No is the answer that stops the run.
    return answer == IDNO ? 0 : 1;
}

// ----- Step R3: the routes' preparation, the WBNM catchments downstream and routed slopes.

int PrepareRoutes(shapelist& network)
{
    // Routes that lack a node at either end are left unprepared and unchecked, because the steps
    // below use both nodes without testing them again.
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        COverflowRoute* route = AsRoute(e);
        if (!route || !route->m_UpstreamNode || !route->m_DownstreamNode) continue;
        Node* up = route->m_UpstreamNode;
        Node* down = route->m_DownstreamNode;
        // The preparation comes before this route's own tests, and the walk stops at the first
        // refusal. After a stop, some routes can therefore be prepared and others not.
        if (FullUnsteadyModel()) route->PrepareForRun(nullptr);
        if (route->m_RoutingMethod == COverflowRoute::kRoutingWbnm) {
            const CCatchment* catchment = CatchmentAt(down);
            if (catchment && CatchmentModelType(down) != 7)
                return Refuse(Format("ERROR:  The overflow route %s uses WBNM flow routing.  The loss model for catchment "
                                     "%s must also use WBNM emulation."
                                     "  Alternatively, you could change the routing method to match the catchment "
                                     "emulation method.",
                                     NameOf(route), NameOf(catchment)));
        }
        // These steps apply to the basic and lite models, and to routes with a routing method
        // chosen (a value above 0).
        if (!FullUnsteadyModel() && route->m_RoutingMethod > 0) {
            // The downstream node's outgoing link leads straight back to the upstream node, so
            // each end would need the other's flow within the same step. The flag marks the route
            // to break that circle. Just a return over a single link is recognised, and these
            // checks do not clear a flag that is already set.
            if (down->m_OutgoingLink && down->m_OutgoingLink->m_DownstreamNode == up) route->m_PreviousStepInflow = 1;
            // The slope is held as text and a blank reads as 0, so a slope that was not filled in
            // is refused along with a flat or uphill one.
            if (route->m_RoutingMethod == COverflowRoute::kRoutingSection && TextToDouble(route->m_Slope) <= 0.0)
                return Refuse(Format("ERROR: uphill or horizontal slopes are not permitted for overflow routes (%s) when "
                                     "using routing in the overflow route.",
                                     NameOf(route)));
        }
    }
    return 1;
}

// ----- Step R4, full unsteady model: every sag pit spills through an overflow route with a weir.

// 1 when no sag pit is listed; 0 after the report.
int CheckSagPitRoutes(shapelist& network)
{
    // As with the uphill routes, the pits are collected first, so a single report names them all.
    std::vector<std::string> listed;
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        const CPit* pit = AsPit(e);
        if (!IsSagPit(pit)) continue;
        // The link at the head of the list stands for the pit's spill; later links are not looked
        // at.
        CConveyance* first = pit->m_OutgoingRoutes.GetHead();
        const COverflowRoute* route = AsRoute(first);
        // A pit is listed when it has no outgoing route, or when the first is a kind 5 route whose
        // weir type is not set. A first link of another kind makes AsRoute return null and passes.
        if (!first || (route && route->m_SagWeirType == COverflowRoute::kSagWeirNotSet))
            listed.push_back(pit->GetName() + "   ");
    }
    if (listed.empty()) return 1;
    return ShowNameListReport(
        "All sag pits must have an overflow route from the pit.  The following pits have no overflow route or the data is "
        "incomplete:\r\n",
        listed, "\r\nPlease fix the data and try again",
        "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the link in PLUVIX (paste the label "
        "into the PLUVIX find box - be careful not to copy leading or trailing spaces).",
        "\r\n\r\nNote: This report is now on the clipboard.  You can paste it into a word processor.  This will help you "
        "find the pits in PLUVIX.",
        static_cast<int>(kErrorBox));
}

// ----- Step R5, full unsteady model.

// The kind of a set of links: unset before the first, the kind they share, or 99 when they differ.
constexpr int kKindUnset = 0;
// This must differ from every link kind: AskAboutLevelSteps keeps it in the same variable as a
// real kind and compares the incoming and outgoing values directly.
constexpr int kKindMixed = 99;

// Item 1: a step up or down in bed level between the lowest incoming link and the way out. The
// incoming links are all but weirs; the way out is the outgoing pipe or channel, else the lowest of
// the outgoing routes. 1 to go on, 0 after a Yes.
int AskAboutLevelSteps(Node& node)
{
    // A starting value above any real level, so the first link with a set invert replaces it. If
    // there is none, lowestLink stays null, and that is how the call at the end knows.
    double lowest = 9999.0;
    const CConveyance* lowestLink = nullptr;
    int incomingKind = kKindUnset;
    for (CConveyance* link : node.m_IncomingLinks) {
        if (!link || link->m_Kind == kKindWeir) continue;
        const double invert = link->m_DownstreamInvert;
        // Levels that are not set are left out; otherwise such a very low number would win as the
        // lowest invert and make a false step.
        if (!(invert > kSetLevel)) continue;
        if (invert < lowest) {
            lowest = invert;
            lowestLink = link;
        }
        // The first link sets the kind, an equal kind keeps it and a different one turns it to
        // mixed. Two pipes stay "pipe"; a pipe and then an overflow route give 99. After that no
        // link's kind matches 99, so it stays mixed.
        incomingKind = incomingKind == kKindUnset || incomingKind == link->m_Kind ? link->m_Kind : kKindMixed;
    }

    double out = 9999.0;
    const CConveyance* outLink = nullptr;
    int outKind = kKindUnset;
    // Three cases follow: an outgoing link of a kind below kKindPump gives the way out, no
    // outgoing link at all sends the search to the outgoing routes, and a link of kKindPump or
    // above gives no way out, so nothing is asked.
    if (CConveyance* link = node.m_OutgoingLink; link && link->m_Kind < kKindPump) {
        // An invert of 9999 or more counts as no level and leaves outLink null.
        if (link->m_UpstreamInvert < 9999.0f) {
            out = link->m_UpstreamInvert;
            outLink = link;
            outKind = link->m_Kind;
        }
    } else if (!link) {
        for (CConveyance* route : node.m_OutgoingRoutes) {
            if (!route) continue;
            // A kind 5 route sets the kind while it is still unset. Any link that comes after it
            // makes the kind mixed, even another kind 5 route, so two overflow routes out do not
            // count as a single matching way out.
            if (outKind == kKindUnset) {
                if (route->m_Kind == kKindOverflowRoute) outKind = kKindOverflowRoute;
            } else {
                outKind = kKindMixed;
            }
            // The level is followed for links of any kind in this list, apart from the kind
            // bookkeeping above. On equal inverts the earlier link is kept.
            if (route->m_UpstreamInvert < out) {
                out = route->m_UpstreamInvert;
                outLink = route;
            }
        }
    }
    // With no level to compare on the way out, or with a run purpose of 0, the node passes without
    // a question.
    if (!outLink || g_RunPurpose == 0) return 1;

    // The incoming link's name is left empty for a detention basin and when no incoming invert was
    // set; in the latter case lowest still holds 9999. The last argument is true just for a plain
    // node whose incoming links share one kind that is also the kind of its way out.
    return prerun::AskAboutBedLevelStep(NameOf(&node), node.m_Kind != kKindDetentionBasin && lowestLink ? NameOf(lowestLink) : "",
                                lowest, NameOf(outLink), out,
                                node.m_Kind == kKindNode && incomingKind != kKindUnset && incomingKind != kKindMixed &&
                                    outKind == incomingKind);
}

// Item 2: the pond table of a sag pit starts at the surface and reaches above the ponded level.
int CheckPondTable(const CPit& pit)
{
    // The table holds absolute elevations while the ponded depth is measured from the surface, so
    // the surface level is what ties the two together.
    const double surface = SurfaceLevel(pit);
    const std::vector<float>& elevations = pit.m_PondElevations;
    // The empty test comes first, which keeps front() here and back() further down from being
    // called on an empty table.
    if (elevations.empty() || std::fabs(surface - static_cast<double>(elevations.front())) > 0.001)
        return Refuse(Format("Please check the storage data for %s.  The first line in the table should be at Elev %s.",
                             NameOf(&pit), pit.m_SurfaceLevelText.c_str()));
    const double depth = pit.m_FullDepth;
    // The table must reach at least 0.099 above the ponded level; the message says 0.1, which
    // leaves 0.001 for rounding. With a surface of 10.0 and a depth of 0.2, a table ending at
    // 10.25 is refused (0.299 against 0.25) and the user is told to go above 10.3.
    if (depth + 0.099 > static_cast<double>(elevations.back()) - surface)
        return Refuse(Format("Please check the table of elevation vs surface area for %s.  The table should extend above the "
                             "expected the maximum ponded level (certainly above %g for the Full Unsteady hydraulic model).",
                             NameOf(&pit), surface + depth + 0.1));
    return 1;
}

// Items 4 and 5: the upstream inverts of the routes out of an on-grade pit against its surface.
int CheckRouteOutOfOnGradePit(const COverflowRoute& route, const CPit& pit)
{
    const double invert = route.m_UpstreamInvert;
    const double surface = SurfaceLevel(pit);
    // This chooses the wording only: a single route is named itself, while several are spoken of
    // as the routes out of the pit.
    const bool oneRoute = pit.m_OutgoingRoutes.GetCount() < 2;
    // The rules below concern the pit's routes as a group, so they are judged once, when the walk
    // reaches the last of them.
    if (!IsLastOutgoingRoute(pit, &route)) return 1;
    const char* name = NameOf(&route);
    const char* pitName = NameOf(&pit);

    // Too high means that no route leaves at or near the surface. With a surface of 10.0, routes
    // at 10.05 and 10.10 are caught; routes at 10.00 and 10.10 pass, since water can leave by the
    // first.
    if (!SomeRouteInvertBelow(pit, surface + 0.001) && invert > surface + 0.001) {
        if (LevelErrors()) {
            return Refuse(oneRoute ? Format("The upstream invert level for %s should match the surface level at %s.  Please "
                                            "fix this to continue.",
                                            name, pitName)
                                   : Format("The upstream invert levels for overflow routes out of %s seem too high compared "
                                            "with the surface level at %s.  At least one should be at the pit surface "
                                            "level.  Please fix this to continue.",
                                            pitName, pitName));
        }
        if (AnsweredYes(oneRoute ? Format("The upstream invert level for %s should match the surface level at %s.  Do you "
                                          "want to fix this now?",
                                          name, pitName)
                                 : Format("The upstream invert levels for overflow routes out of %s seem too high compared "
                                          "with the surface level at %s.  At least one should be at the pit surface level.  "
                                          "Do you want to fix this now?",
                                          pitName, pitName)))
            return 0;
    }
    // Too low remains a question in every procedures version, unlike too high above. A surface of
    // 10.0 gives the limit 9.999, so a lone route at 9.95 raises it.
    if (SomeRouteInvertBelow(pit, surface - 0.001) && invert < surface - 0.001) {
        if (AnsweredYes(oneRoute ? Format("Warning:  The upstream invert level (%.3f) for overflow %s seems too low compared "
                                          "with the surface level (%.3f) at %s.  Do you want to check it now?",
                                          invert, name, surface, pitName)
                                 : Format("Warning:  Some upstream invert levels for overflow routes out of %s seem too low "
                                          "compared with the surface level at %s.  Do you want to check them now?",
                                          pitName, pitName)))
            return 0;
    }
    return 1;
}

// One walk serves nodes and links: nodes are tested for bed steps and pond tables, and links have
// their old results cleared before their levels are looked at. A failure ends the walk at once, so
// links further down the chain then keep their old results.
int CheckFullUnsteadyLevels(shapelist& network)
{
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        if (auto* node = dynamic_cast<Node*>(e)) {
            const bool hasWayOut = node->m_OutgoingLink || !node->m_OutgoingRoutes.IsEmpty();
            // A step in bed level needs something on both sides, so nodes at the top or the end of
            // the network are not asked about.
            if (!node->m_IncomingLinks.IsEmpty() && hasWayOut && !AskAboutLevelSteps(*node)) return 0;
            const CPit* pit = AsPit(node);
            if (IsSagPit(pit) && pit->m_HasPondTable && !CheckPondTable(*pit)) return 0;
            continue;
        }
        auto* link = dynamic_cast<CConveyance*>(e);
        if (!link) continue;
        // The list is freed and the pointer to the current series is reset together, so that the
        // link does not keep pointing at results that are gone. This is done for every kind of
        // link the walk reaches, ahead of the route test that may stop it.
        DeleteSeriesList(link->m_SecondSeriesPerStorm);
        link->m_CurrentSecondSeries = nullptr;
        const COverflowRoute* route = AsRoute(link);
        const CPit* pit = route ? AsPit(route->m_UpstreamNode) : nullptr;
        // A true IsOnGradePit proves that pit is not null, and hence that route is not null
        // either, which makes the uses of both after it valid. Routes whose upstream level is not
        // set are skipped.
        if (IsOnGradePit(pit) && static_cast<double>(route->m_UpstreamInvert) > kSetLevel &&
            !CheckRouteOutOfOnGradePit(*route, *pit))
            return 0;
    }
    return 1;
}

// ----- Step R6, basic and full unsteady models: route inverts against the pits at their ends.

int CheckRouteInverts(shapelist& network)
{
    // Each route goes through up to three tests: its upstream end against a sag pit, its
    // downstream end against any pit, and its own slope. The lite model is left out by the caller.
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        const COverflowRoute* route = AsRoute(e);
        if (!route) continue;
        const char* name = NameOf(route);
        const double upInvert = route->m_UpstreamInvert;
        const double downInvert = route->m_DownstreamInvert;

        const CPit* upPit = AsPit(route->m_UpstreamNode);
        // Sag pits are measured at their spill level, where water starts to leave. On-grade pits
        // are not handled here; for the full unsteady model CheckRouteOutOfOnGradePit has already
        // dealt with them.
        if (upInvert > kSetLevel && IsSagPit(upPit)) {
            const double spill = SpillLevel(*upPit);
            const char* pitName = NameOf(upPit);
            const bool oneRoute = upPit->m_OutgoingRoutes.GetCount() < 2;
            // One route at or below the spill level is enough for the pit. With a surface of 10.0
            // and a depth of 0.15 the pit spills at 10.15: a single route at 10.20 is too high and
            // one at 10.10 passes. The tail test keeps it to one message per pit.
            if (!SomeRouteInvertBelow(*upPit, spill + 0.001) && upInvert > spill + 0.001 &&
                IsLastOutgoingRoute(*upPit, route)) {
                if (LevelErrors()) {
                    return Refuse(oneRoute ? Format("ERROR:  The upstream invert level (%.3f) for %s seems too high compared "
                                                    "with the spill level (%.3f) at %s.  Please fix this to continue",
                                                    upInvert, name, spill, pitName)
                                           : Format("ERROR:  The upstream invert levels for overflow routes out of %s seem too "
                                                    "high compared with the spill level at %s.  At least one should be set at "
                                                    "or below the spill level.  Please fix this to continue",
                                                    pitName, pitName));
                }
                if (AnsweredYes(oneRoute ? Format("ERROR:  The upstream invert level (%.3f) for %s seems too high compared "
                                                  "with the spill level (%.3f) at %s.  Change it now?",
                                                  upInvert, name, spill, pitName)
                                         : Format("ERROR:  The upstream invert levels for overflow routes out of %s seem too "
                                                  "high compared with the spill level at %s.  At least one should be set at "
                                                  "or below the spill level.  Change it now?",
                                                  pitName, pitName)))
                    return 0;
            }
        }

        const CPit* downPit = AsPit(route->m_DownstreamNode);
        // Unlike the upstream test, this applies to sag and on-grade pits alike, uses the surface
        // level, and is made for each route separately.
        if (downInvert > kSetLevel && downPit) {
            const double surface = SurfaceLevel(*downPit);
            // The invert may lie up to 0.001 below the surface. With a surface of 10.0, a route
            // arriving at 9.99 is caught.
            if (downInvert < surface - 0.001) {
                if (LevelErrors())
                    return Refuse(Format("Error:  The downstream invert level (%.3f) for %s seems too low compared with the "
                                         "downstream pit surface level (%.3f) at %s.  Please fix this to continue",
                                         downInvert, name, surface, NameOf(downPit)));
                if (AnsweredYes(Format("Error:  The downstream invert level (%.3f) for %s seems too low compared with the "
                                       "downstream pit surface level (%.3f) at %s.  Do you want to fix it now?",
                                       downInvert, name, surface, NameOf(downPit))))
                    return 0;
            }
        }

        // The two inverts are compared exactly, with no tolerance: 10.001 down to 10.000 is
        // neither uphill nor flat and passes quietly. Both cases are questions in every procedures
        // version, and Yes stops the run.
        if (route->m_DownstreamInvert > route->m_UpstreamInvert) {
            if (AnsweredYes(Format("Warning:  Overflow Route %s has an uphill slope which may cause numerical instability. Do "
                                   "you wish to check the levels?",
                                   name)))
                return 0;
        } else if (route->m_DownstreamInvert == route->m_UpstreamInvert) {
            if (AnsweredYes(Format("Warning:  Overflow Route %s is flat (zero slope). Do you wish to check the levels?", name)))
                return 0;
        }
    }
    return 1;
}

// ----- CheckBasinData helpers.

// B11: the routes that spill from the basin against its table, the receiving pit and the HED weir.
int CheckBasinSpills(const CDetentionBasin& basin)
{
    // This needs a table with rows in it; CheckOneBasin has refused any basin with fewer than two
    // before it calls here.
    const double firstLevel = basin.m_StorageLevels.front();
    for (CConveyance* link : basin.m_OutgoingRoutes) {
        if (!link || link->m_Kind >= kKindPump) continue;
        // The class is tested and not the kind, so links of other kinds that share the class and
        // its crest level are checked too, as long as their kind is below kKindPump.
        const auto* route = dynamic_cast<const COverflowRoute*>(link);
        if (!route) continue;
        const double crest = route->m_CrestLevel;
        // Only the full unsteady model compares the crest with the route's own invert. With an
        // invert of 10.0, a crest of 9.99 is refused because it lies more than 0.001 lower.
        if (FullUnsteadyModel() && static_cast<double>(route->m_UpstreamInvert) - 0.001 > crest)
            return Refuse(Format("ERROR:  Weir Crest Level of Overflow %s must not be lower than its Upstream IL.  Please fix "
                                 "this to continue.",
                                 NameOf(route)));
        // Below its first row the table gives no storage, so a crest down there would spill from
        // levels the basin does not describe.
        if (firstLevel - 0.001 > crest)
            return Refuse(Format("ERROR:  Weir Crest Level (%.3f) in Overflow %s must not be lower than the bottom of its "
                                 "upstream detention basin.   Please fix this to continue.",
                                 crest, NameOf(route)));
        // Outside the lite model the pit is left null and the test is skipped. With a crest at
        // 12.0, a receiving sag pit with its surface at 11.9 and a depth of 0.2 spills at 12.1, so
        // the route would have to carry water uphill.
        if (const CPit* pit = LiteModel() ? AsPit(route->m_DownstreamNode) : nullptr; pit && SpillLevel(*pit) > crest) {
            const bool sag = IsSagPit(pit);
            const std::string receiving = sag ? "spill" : "surface";
            // As with the routes between pits, ensemble mode turns the question into a refusal.
            if (g_EnsembleMode)
                return Refuse(Format("ERROR: The spill level for %s is below the receiving pit's %s level.  With the Lite "
                                     "hydraulic model, this overflow route can carry water uphill (adding energy) and give "
                                     "bad results.  ",
                                     NameOf(&basin), receiving.c_str()) +
                              "Please fix the surface levels, or run the Full Unsteady hydraulic model which solves the full "
                              "unsteady flow equations in overflow routes.");
            const std::string question =
                Format("WARNING: The spill level for %s is below the receiving pit's %s level.  With the Lite hydraulic "
                       "model, this overflow route can carry water uphill (adding energy) and give bad results.  ",
                       NameOf(&basin), receiving.c_str()) +
                "We strongly recommend you change the levels before proceeding or use the Full Unsteady hydraulic model "
                "which solves the full unsteady flow equations in overflow routes.  Do you want to proceed with the analysis "
                "now (not recommended)?";
            // No, the default button, stops the run; Yes goes on to the remaining tests of the
            // same route.
            if (AfxMessageBox(question, kQuestionNoDefaultBox) == IDNO) return 0;
        }
        // The high early discharge crest must lie strictly below each spill crest; equal levels
        // are refused. A basin without outgoing routes does not get here.
        if (basin.m_HighEarlyDischarge && static_cast<double>(basin.m_HedCrestLevel) >= crest)
            return Refuse(Format("ERROR: The spill level for %s is below the High Early Discharge crest level.  You should "
                                 "lower the crest level, or raise the overflow route spill level, then try again.",
                                 NameOf(route)));
    }
    return 1;
}

// B12 to B14: a basin whose low-level outlet is a pit or sump.
int CheckPitSumpOutlet(const CDetentionBasin& basin)
{
    const CPipe* pipe = AsPipeLink(basin.m_OutgoingLink);
    // CheckOneBasin has already set the outlet type to none for a basin with no outgoing link, so
    // what is caught here is a link that is not a pipe.
    if (!pipe)
        return Refuse(Format("ERROR: %s has a low level pit/sump outlet and as such must have a pipe drawn from the basin.  "
                             "Please fix this error and try again.",
                             NameOf(&basin)));
    const double sumpLevel = TextToDouble(basin.m_GrateLevel);
    // The top of the pipe at its upstream end is what counts, so the whole pipe has to fit under
    // the grate. A pipe whose top is exactly level with it passes.
    if (static_cast<double>(GetPipeUpstreamObvert(*pipe)) > sumpLevel)
        return Refuse(Format("ERROR: %s has a low level outlet pit/sump at RL %.3f.  The outlet pipe must be below this level.  "
                             "Please fix this error and try again.",
                             NameOf(&basin), sumpLevel));
    const double firstLevel = basin.m_StorageLevels.front();
    for (CConveyance* link : basin.m_IncomingLinks) {
        // CheckOneBasin leaves out its own comparison of incoming levels for this type of outlet,
        // so incoming pipes are compared with the first table level here. Links other than pipes
        // are passed over.
        if (!AsPipeLink(link) || !(static_cast<double>(link->m_DownstreamInvert) < firstLevel)) continue;
        return Refuse(Format("ERROR at %s:  Pipes coming into a detention basin with a pit/sump outlet must be above the level "
                             "of the outlet sump El %.3f.\n\n",
                             NameOf(&basin), firstLevel) +
                      "If incoming pipes are below this level we suggest you try a dummy pit with a bolt down lid say 1 "
                      "metre downstream of the basin, with the upstream pipes joining in here.");
    }
    return 1;
}

// B17 and B18: the shape of the stage-storage table.
int CheckStorageTableShape(const CDetentionBasin& basin)
{
    const std::vector<float>& levels = basin.m_StorageLevels;
    const std::vector<float>& values = basin.m_StorageValues;
    // Just the rows that have both a level and a value are used; any surplus in the longer column
    // is ignored. The same pairing is made in CheckPerimeterTable.
    const std::size_t rows = std::min(levels.size(), values.size());
    // The second column holds surface areas under this flag and storage volumes without it, so the
    // two branches look for different faults in the shape.
    if (g_BasinStorageByArea) {
        if (rows >= 2 && static_cast<double>(values[rows - 1]) < static_cast<double>(values[rows - 2]) - 0.001)
            return Refuse(Format("ERROR: There is a problem with the Stage v Storage table for %s.  Please specify one "
                                 "additional line of data to avoid overhanging walls (eg %.1f, %.1f).",
                                 NameOf(&basin), static_cast<double>(levels[rows - 1]) + 1.0,
                                 static_cast<double>(values[rows - 1])));
        return 1;
    }
    for (std::size_t i = 1; i < rows; ++i) {
        const double rise = std::fabs(static_cast<double>(levels[i]) - static_cast<double>(levels[i - 1]));
        const double gain = std::fabs(static_cast<double>(values[i]) - static_cast<double>(values[i - 1]));
        // Volume that stops growing while the level rises means a closed top. With 100 at 11.0 and
        // again 100 at 12.0, the roof is reported at 11, the lower of the two levels. Two rows at
        // the same elevation have no rise and are not judged.
        if (rise > 0.000001 && gain < 0.0001)
            return Refuse(Format("ERROR: There is a problem with the Stage v Storage table for %s.  It looks like you are "
                                 "trying to put a roof at Elev %g.  Pluvix cannot handle detention basins that may become "
                                 "pressurised.  Please change the Stage v Storage data and try again.",
                                 NameOf(&basin), static_cast<double>(levels[i - 1])));
    }
    return 1;
}

// B19: the table starts no higher than the lowest way out of the basin.
int CheckTableStartsAtOutlets(const CDetentionBasin& basin)
{
    // With no usable way out this high value stays, and the comparison at the end passes.
    double lowest = 99999.0;
    if (const CConveyance* link = basin.m_OutgoingLink; link && static_cast<double>(link->m_UpstreamInvert) > kSetLevel)
        lowest = std::min(lowest, static_cast<double>(link->m_UpstreamInvert));
    // Each kind gives the level at which it starts to let water out: the crest for orifices, weirs
    // and routes that spill over a weir, and the first row for routes that spill by a table.
    // Routes with another spill mode, or with an empty spill table, do not lower the limit.
    for (CConveyance* link : basin.m_OutgoingRoutes) {
        const auto* route = link ? dynamic_cast<const COverflowRoute*>(link) : nullptr;
        if (!route) continue;
        if (route->m_Kind == kKindOrifice || route->m_Kind == kKindWeir) {
            lowest = std::min(lowest, static_cast<double>(route->m_CrestLevel));
        } else if (route->m_Kind == kKindOverflowRoute) {
            if (route->m_SpillMode == COverflowRoute::kSpillWeir)
                lowest = std::min(lowest, static_cast<double>(route->m_CrestLevel));
            else if (route->m_SpillMode == COverflowRoute::kSpillTable && !route->m_SpillLevels.empty())
                lowest = std::min(lowest, static_cast<double>(route->m_SpillLevels.front()));
        }
    }
    // If the table began above an outlet, water could leave at levels that have no storage
    // defined. With a table from 10.5 and an outlet invert of 10.0, the user is asked to start it
    // at Elev 10.
    if (static_cast<double>(basin.m_StorageLevels.front()) > lowest + 0.001)
        return Refuse(Format("Please specify stage vs storage data starting at Elev %g for %s.", lowest, NameOf(&basin)));
    return 1;
}

// B20 to B22: the perimeter table of an infiltrating basin against its surface-area table.
int CheckPerimeterTable(const CDetentionBasin& basin)
{
    const std::vector<float>& levels = basin.m_StorageLevels;
    const std::vector<float>& perimeterLevels = basin.m_InfiltrationLevels;
    // Without perimeter rows there is nothing to compare, and the basin passes.
    if (perimeterLevels.empty()) return 1;
    const char* name = NameOf(&basin);
    // Together with the test of the last row, this keeps the perimeter elevations within the range
    // of the area table, so the areas looked up below are not read from beyond its ends.
    if (std::fabs(static_cast<double>(perimeterLevels.front()) - static_cast<double>(levels.front())) > 0.001)
        return Refuse(Format("ERROR: The lowest elevation in the perimeter table for %s must match the lowest level in the "
                             "surface area table (on separate pages of the property sheet).",
                             name));
    if (std::fabs(static_cast<double>(perimeterLevels.back()) - static_cast<double>(levels.back())) > 0.001)
        return Refuse(Format("ERROR: The highest elevation in the perimeter table for %s must match the highest level in the "
                             "surface area table (on separate pages of the property sheet).",
                             name));
    const int rows = static_cast<int>(std::min(levels.size(), basin.m_StorageValues.size()));
    const std::size_t perimeterRows = std::min(perimeterLevels.size(), basin.m_InfiltrationPerimeters.size());
    for (std::size_t i = 0; i < perimeterRows; ++i) {
        const double elevation = perimeterLevels[i];
        const double perimeter = basin.m_InfiltrationPerimeters[i];
        const double area = InterpolateTable(perimeterLevels[i], levels.data(), basin.m_StorageValues.data(), rows);
        // A circle of area A has A / p = D / 4 with D = sqrt(4 A / pi): no shape encloses more.
        const double circleRatio = std::sqrt(std::max(0.0, 4.0 * area / 3.14159)) * 0.25 * 1.05;
        // The factor 1.05 leaves 5 percent for rounded data. For an area of 100, D is 11.28 and
        // the limit is about 2.96: a perimeter of 36 gives 2.78 and passes, while 33 gives 3.03
        // and is refused. A zero perimeter with some area divides to infinity and is refused as
        // well.
        if (area / perimeter > circleRatio)
            return Refuse(Format("ERROR: The perimeter at Elev %g for %s is too small compared to the area.  This is "
                                 "physically impossible.  Please fix this error.",
                                 elevation, name));
    }
    return 1;
}

// Runs the basin's tests in an order that matters: the table is proved to have at least two rows
// before its ends are read, and the outlet type is corrected before the tests that depend on it.
// The first failure ends the run, but corrections made up to then stay in the basin.
int CheckOneBasin(CDetentionBasin& basin)
{
    const char* name = NameOf(&basin);
    const std::vector<float>& levels = basin.m_StorageLevels;
    // The peak starts from the initial storage, so a peak from an earlier run does not carry over
    // into this one.
    basin.m_PeakVolume = basin.m_InitialStorage;

    for (std::size_t i = 1; i < levels.size(); ++i) {
        if (static_cast<double>(levels[i - 1]) > static_cast<double>(levels[i]) + 0.0001)
            return Refuse(Format("ERROR: The storage table for %s must have elevations increasing down the table.  Pease edit "
                                 "the data for this basin and see lines %d and %d in the table.",
                                 name, static_cast<int>(i), static_cast<int>(i) + 1));
    }
    // After this point front() and back() are valid on both columns, and there is at least one
    // interval to interpolate in. The helpers called below rely on it.
    if (levels.size() < 2 || basin.m_StorageValues.size() < 2)
        return Refuse(Format("Please provide Elevation vs Storage data for %s and try again.", name));

    // This is the type as the user entered it. The correction further down changes the basin's
    // member and not this copy, so later tests must read the member.
    const int outletType = basin.m_OutletType;
    const double firstLevel = levels.front();
    if (g_UnsteadyHydraulics && outletType != CDetentionBasin::kOutletPitOrSump) {
        double lowest = firstLevel;
        for (CConveyance* link : basin.m_IncomingLinks) {
            // The full unsteady model looks just at incoming overflow routes here, while the lite
            // model looks at every incoming link.
            if (!link || (FullUnsteadyModel() && link->m_Kind != kKindOverflowRoute)) continue;
            if (static_cast<double>(link->m_DownstreamInvert) < lowest - 0.0001) lowest = link->m_DownstreamInvert;
            // With a table from 10.0 and a link arriving at 9.5, the user is asked to start it at
            // 9.5. The first test keeps a level that is not set from being offered as a starting
            // elevation.
            if (lowest > kSetLevel && lowest < firstLevel - 0.0001)
                return Refuse(Format("ERROR: Please start the Stage vs Storage table for %s at Elev. %g to allow for incoming "
                                     "link levels.",
                                     name, lowest));
        }
    }
    if (g_PitDataFormat == 0 && outletType == CDetentionBasin::kOutletPitOrSump)
        return Refuse(Format("%s has a Pit/Sump low level outlet.  This model uses the old style pit inlet capacities (CAP1 "
                             "etc).  ",
                             name) +
                      std::string("These are not compatible with this type of basin outlet.  Please change the basin outlet "
                                  "type or change to the newer style of pit data base.") +
                      "\n\nIf you want to change to the newer style pit data base type, you should choose 'Run / Advanced "
                      "Design' and follow the prompts.");
    if (RationalMethodRun())
        return Refuse("Detention Basins cannot be analysed in a Rational Method model.  Please remove them and try again.");
    // An outlet of type none with a link drawn is refused because either side could be the
    // mistake. The reverse case just below has one reading and is corrected without a message.
    if (outletType == CDetentionBasin::kOutletNone && basin.m_OutgoingLink)
        return Refuse(Format("%s is specified as having no low level outlet, but %s is drawn from the basin.  This is "
                             "ambiguous.  Please resolve this, and try again",
                             name, NameOf(basin.m_OutgoingLink)));
    // With no link to carry the flow, the outlet counts as none whatever type was entered. The
    // pit/sump, orifice and outlet pipe tests below then do not apply to this basin.
    if (outletType != CDetentionBasin::kOutletNone && !basin.m_OutgoingLink) basin.m_OutletType = CDetentionBasin::kOutletNone;
    // This follows the correction above, which would otherwise let a high early discharge basin
    // without a pipe pass as an ordinary basin with no low-level outlet.
    if (basin.m_HighEarlyDischarge && !basin.m_OutgoingLink)
        return Refuse(Format("ERROR:  You must draw a pipe out of every HED basin (e.g. %s).  Please draw a pipe or change it "
                             "to a normal (non HED) basin.",
                             name));
    if (basin.m_OutletType == CDetentionBasin::kOutletOrifice && basin.m_OrificeByDiameter) {
        const CPipe* pipe = AsPipeLink(basin.m_OutgoingLink);
        const double orifice = TextToDouble(basin.m_OrificeDiameter);
        const double pipeDiameter = pipe ? pipe->m_Diameter : 0.0;
        // A pipe without a diameter is smaller than any orifice.
        const double ratio = pipeDiameter > 0.0 ? orifice / pipeDiameter : (orifice > 0.0 ? HUGE_VAL : 0.0);
        // An orifice of 350 in a pipe of 375 gives 0.93 and raises the warning; 300 gives 0.8 and
        // does not. A zero pipe diameter gives HUGE_VAL for any positive orifice and so also
        // warns, while zero for both gives 0. No stops the run.
        if (pipe && ratio > 0.9) {
            if (AfxMessageBox(Format("WARNING: The orifice in %s is large compared with the outlet pipe diameter.  The orifice "
                                     "equation used by PLUVIX is not accurate for such cases and PLUVIX may overestimate "
                                     "headlosses.  It is recommended that you reduce the orifice size.  Do you want to "
                                     "proceed with the analysis?",
                                     name),
                              kQuestionBox) == IDNO)
                return 0;
        }
    }
    if (levels.empty()) return Refuse(Format("Please specify data for %s and try again.", name));

    // An empty route list skips the spill tests, including the one on the high early discharge
    // crest, which needs a spill crest to compare with.
    if (!basin.m_OutgoingRoutes.IsEmpty() && !CheckBasinSpills(basin)) return 0;

    if (basin.m_OutletType == CDetentionBasin::kOutletPitOrSump && !CheckPitSumpOutlet(basin)) return 0;
    // The corrected outlet type is read here, so a basin without any outgoing link has become type
    // none and passes by.
    if (static_cast<double>(basin.m_OutletLength) < 0.0001 && basin.m_OutletType != CDetentionBasin::kOutletNone) {
        const CPipe* pipe = AsPipeLink(basin.m_OutgoingLink);
        if (!pipe)
            return Refuse(Format("ERROR:  The low level outlet type specified for %s requires an outlet pipe from the basin.",
                                 name));
        // The pipe's shape decides between the two culvert types: a circular culvert on a
        // rectangular pipe becomes rectangular, and a rectangular one on any other shape becomes
        // circular. Other outlet types keep their setting.
        const bool rectangular = pipe->m_Shape == CPipe::kShapeRectangular;
        if (basin.m_OutletType == CDetentionBasin::kOutletCircularCulvert && rectangular)
            basin.m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
        else if (basin.m_OutletType == CDetentionBasin::kOutletRectangularCulvert && !rectangular)
            basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    }
    if (!CheckStorageTableShape(basin)) return 0;
    // The basic model is not held to this rule. A pit or sump outlet is left out as well; it has
    // its own level tests in CheckPitSumpOutlet.
    if (g_UnsteadyHydraulics && basin.m_OutletType != CDetentionBasin::kOutletPitOrSump && !CheckTableStartsAtOutlets(basin))
        return 0;
    // The perimeter can be compared only when the storage column holds areas, so a basin given by
    // volume skips this even if its walls are permeable.
    if (g_BasinStorageByArea && basin.m_WallsPermeable && !CheckPerimeterTable(basin)) return 0;
    return 1;
}

} // namespace

// Runs steps R1 to R6 in order and stops at the first that fails; a run without a network passes.
// The order matters because steps change data: R1 fills in the default models, R2 clears on-grade
// depths under the lite model, and R3 prepares the routes before the full unsteady checks.
int CPreRunChecks::CheckOverflowRouteData()
{
    if (!Analysis().m_Network) return 1;
    shapelist& network = *Analysis().m_Network;
    if (!CheckRoutingMethods(network)) return 0;
    if (LiteModel() && !CheckUphillRoutesBetweenPits(network)) return 0;
    if (!PrepareRoutes(network)) return 0;
    // These two steps are for the full unsteady model alone. Missing sag pit routes are reported
    // before the levels of the routes are questioned.
    if (FullUnsteadyModel()) {
        if (!CheckSagPitRoutes(network)) return 0;
        if (!CheckFullUnsteadyLevels(network)) return 0;
    }
    // The lite model has had its own comparison of levels in CheckUphillRoutesBetweenPits, so R6
    // covers the basic and full unsteady models.
    if (!LiteModel() && !CheckRouteInverts(network)) return 0;
    return 1;
}

// Walks the plain nodes twice. The first walk tests their links and stops at the first failure;
// the second reports missing surface levels and goes on to the end, so the user can see every node
// concerned before the run is stopped.
int CPreRunChecks::CheckNodeInflowLinks()
{
    if (!Analysis().m_Network) return 1;
    for (cadshape* e = Analysis().m_Network->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindNode) continue;
        auto* node = dynamic_cast<Node*>(e);
        if (!node) continue;
        const char* name = NameOf(node);
        const int modelType = CatchmentModelType(node);
        // Sub-catchments with models of type 7 or 8 limit what may flow into their node under the
        // basic model only. The type 6 rule in the other branch limits what flows out and holds
        // for every hydraulic model.
        if (BasicModel() && (modelType == 7 || modelType == 8)) {
            // No incoming link at all is accepted; the limit is on having more than one.
            if (node->m_IncomingLinks.GetCount() > 1)
                return Refuse(Format("You must have one overflow route only into node %s", name));
            if (CConveyance* first = node->m_IncomingLinks.GetHead()) {
                if (first->m_Kind != kKindOverflowRoute && first->m_Kind != kKindPump)
                    return Refuse(Format("You must have one overflow route or pump and nothing else into node %s", name));
                const auto* route = dynamic_cast<const COverflowRoute*>(first);
                // For type 7 the route and the catchment must both use WBNM. Type 8 gets by with
                // the tests of number and kind above.
                if (modelType == 7 && route && route->m_RoutingMethod != COverflowRoute::kRoutingWbnm)
                    return Refuse(Format("Overflow Route %s uses a routing method inconsistent with WBNM routing used by "
                                         "Catchment %s.",
                                         NameOf(first), NameOf(CatchmentAt(node))));
            }
        } else if (modelType == 6) {
            // Type 6 needs a single way out through the outgoing routes, so an ordinary outgoing
            // link is refused first and then any count other than one, including none.
            if (node->m_OutgoingLink)
                return Refuse(Format("You must have one overflow route and nothing else from node %s", name));
            if (node->m_OutgoingRoutes.GetCount() != 1)
                return Refuse(Format("You must have one and only one overflow route from node %s", name));
        }
        // A node without an outgoing link is an end of the network, where the water level has to
        // come from data and not from a link further down.
        if (!node->m_OutgoingLink) {
            bool multiChannelIn = false;
            for (CConveyance* link : node->m_IncomingLinks) multiChannelIn = multiChannelIn || (link && link->m_Kind == kKindMultiChannel);
            if (multiChannelIn) {
                // Ensemble runs keep their outlet levels in a list of their own, so the list
                // tested is the one that belongs to the current mode.
                const CSafePtrList<float>& levels = g_EnsembleMode ? node->m_EnsembleOutletLevels : node->m_OutletLevels;
                bool freeDischarge = false;
                // A level below -998 stands for free discharge, and a single one in the list is
                // enough to refuse. Null entries are skipped, and an empty list passes.
                for (const float* level : levels) freeDischarge = freeDischarge || (level && static_cast<double>(*level) < kSetLevel);
                if (freeDischarge)
                    return Refuse(Format("ERROR: You cannot specify free discharge from a multi channel.  You must specify "
                                         "water level(s) at node %s.",
                                         name));
            }
        }
        // The node must have an outgoing link before the question whether its links are all pipes
        // is put, so end nodes are not treated as sealed.
        if (node->m_OutgoingLink && node->HasOnlyPipeLinks()) {
            for (CConveyance* link : node->m_IncomingLinks)
                if (link && link->m_Kind == kKindOverflowRoute)
                    return Refuse(Format("You cannot have an overflow route into a sealed node (ie a node with pipes only in "
                                         "and out).  See %s.  Please fix this and try again",
                                         name));
        }
    }

    // Kept apart from the returns above so that the loop can show its messages for several nodes
    // and still end with 0.
    int result = 1;
    for (cadshape* e = Analysis().m_Network->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindNode) continue;
        auto* node = dynamic_cast<Node*>(e);
        // A text of nothing but spaces and tabs counts as blank. SurfaceLevel would read it as 0
        // and take that for a real level, so the text itself is tested here and not the number.
        if (!node || node->m_SurfaceLevelText.find_first_not_of(" \t") != std::string::npos) continue;
        // The level is demanded only where a pipe comes in. There is one message for each such
        // pipe, so a blank node with two incoming pipes is reported twice.
        for (CConveyance* link : node->m_IncomingLinks) {
            if (!link || link->m_Kind != kKindPipe) continue;
            AfxMessageBox("Please specify a surface level for node " + node->GetName() + ".  Then try again.", kErrorIconBox);
            result = 0;
        }
    }
    return result;
}

// Checks the basins in the order of the chain and stops at the first that fails. Basins before it
// keep their corrected outlet types and reset peak storage, and those after it are left untouched.
int CPreRunChecks::CheckBasinData()
{
    if (!Analysis().m_Network) return 1;
    for (cadshape* e = Analysis().m_Network->GetHead(); e; e = e->m_Next)
        if (CDetentionBasin* basin = AsBasin(e); basin && !CheckOneBasin(*basin)) return 0;
    return 1;
}
