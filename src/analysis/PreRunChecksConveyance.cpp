// Checks 3 to 6 before a run: pipes and channels (with the overflow routes as links of the unsteady
// models), headwalls, pits and pumps.

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/PreRunCheckRules.h"
#include "analysis/PreRunChecks.h"
#include "app/EntryChecks.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <string>
#include <vector>

using namespace prerun;

namespace {

// Accepts a null node and answers false for it, so callers can pass a route's upstream node
// untested. The kind is compared before the cast, and a node tagged as a pit that is not a CPit
// also gives false.
bool IsSagPit(const Node* node)
{
    const auto* pit = node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag;
}

// Returns null when the pit's index lies outside the family list, so every caller has to test the
// result. The list keeps ownership of the family; the pointer is only borrowed.
CPitFamily* FamilyOf(const CPit& pit)
{
    if (pit.m_FamilyIndex < 0 || pit.m_FamilyIndex >= static_cast<int>(g_PitFamilyList.size())) return nullptr;
    return g_PitFamilyList[static_cast<std::size_t>(pit.m_FamilyIndex)].get();
}

// The route runs beside a pipe: its upstream node's outgoing link, or that node's twin pipe, ends at
// the route's downstream node.
bool RunsBesideConduit(const COverflowRoute& route)
{
    const Node* up = route.m_UpstreamNode;
    // Without the test of the downstream node, a route with no downstream node would match a link
    // that has none either, and would count as running beside it.
    if (!up || !route.m_DownstreamNode) return false;
    return (up->m_OutgoingLink && up->m_OutgoingLink->m_DownstreamNode == route.m_DownstreamNode) ||
           (up->m_TwinPipe && up->m_TwinPipe->m_DownstreamNode == route.m_DownstreamNode);
}

// The completeness of an overflow route in the unsteady models; fills in a missing slope from the
// inverts and the reach length when it can.
bool RouteComplete(COverflowRoute& route)
{
    // A blank length is accepted only for a route beside a pipe or other outgoing link. Section
    // and slope are then not looked at, as this return comes first.
    if (route.m_ReachLength.empty()) return RunsBesideConduit(route);
    if (route.m_SectionId < 0) return false;
    if (!route.m_Slope.empty()) return true;
    // Values below -998 count as inverts that were not entered. A slope cannot be worked out
    // unless both ends have one, so the route stays incomplete.
    if (route.m_UpstreamInvert < -998.0f || route.m_DownstreamInvert < -998.0f) return false;
    // Writes the slope into the route itself, so asking whether a route is complete can change it.
    // The text is tested again afterwards because the route counts as complete only if a slope was
    // really stored.
    route.FillSlopeFromInverts(TextToDouble(route.m_ReachLength));
    return !route.m_Slope.empty();
}

// An irregular channel that the unsteady models cannot take: they shift its one representative
// section between its two inverts, so without either it would enter the model with no section at all.
bool LacksUnsteadySection(const CIrregularChannel& channel)
{
    // Either lack is enough on its own: a channel with a representative section but no upstream
    // invert is refused just like one with an invert and no section.
    return channel.m_UpstreamInvert < -999.0f || !channel.GetRepresentativeSection();
}

std::string RoofedChannelMessage(const char* name)
{
    // Shared by single prismatic channels and by the members of a multiple channel. For a member,
    // the caller passes the name of the multiple channel, the element found in the network.
    return Format("The Full Unsteady and Lite hydraulic models cannot handle prismatic channels with roofs (eg %s).  ",
                  name) +
           "Suggest you try an unroofed channel and check results.  If it is pressurised then try a rectangular pipe "
           "instead.";
}

// The pit and soffit report of pipes at pits.
int ShowSoffitReport(const char* heading, const std::vector<std::string>& names)
{
    // The result is the 0 of the list report, so the caller can return it directly as the outcome
    // of its check.
    return ShowNameListReport(
        heading, names, "\r\n\r\nPlease fix these errors.",
        "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the pipe in PLUVIX (paste the "
        "label into the PLUVIX find box - be careful not to copy leading or trailing spaces).",
        "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word processor.  This will help "
        "you find the pipes in PLUVIX.",
        MB_OK | kReportBoxBeforeClipboard);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CheckConveyanceData

int CPreRunChecks::CheckConveyanceData()
{
    shapelist* network = Analysis().m_Network;
    // With no network the head is null, every walk below ends at once and the check returns 1.
    cadshape* const head = network ? network->GetHead() : nullptr;

    // Section 1: the unsteady models.
    if (Unsteady()) {
        // Set once the user has chosen to go on, so the question about unrealistic roughness is
        // not put again for later pipes.
        bool roughnessAnswered = false;
        // Channels, headwalls and incomplete routes are counted over the whole walk and reported
        // after it, so that one message covers all of them. The other rules in this walk stop at
        // the first offending element.
        int channelsToChange = 0;
        int headwallsWithoutRoute = 0;
        std::string headwalls;
        int incompleteRoutes = 0;
        std::string routes;
        for (cadshape* e = head; e; e = e->m_Next) {
            const char* name = e->GetName().c_str();
            if (auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr) {
                // V1
                if (pipe->m_OwnRoughness) {
                    // The friction formula decides which of the two values is in use: 0 takes the
                    // k value, any other takes Manning's n. The value that is not in use may be
                    // zero without stopping the run.
                    const double own = g_FrictionFormula == 0 ? pipe->m_RoughnessK : pipe->m_ManningN;
                    if (own <= 0.0) {
                        Error(Format("ERROR: Please specify a roughness for %s, and try again.", name));
                        return 0;
                    }
                }
                // V2
                if (!roughnessAnswered) {
                    // Comes before the two range tests, which read the roughness as it stands
                    // after this call. The test of the pipe's own roughness above has already been
                    // made by then.
                    pipe->PrepareForRun(nullptr);
                    const char* question = nullptr;
                    // The limits catch a value entered for the wrong formula. A Manning's n of
                    // 0.013 given as k is below 0.02, and a k of 0.3 given as n is above 0.1, so
                    // both raise the question.
                    if (g_FrictionFormula == 0 && static_cast<double>(pipe->m_RoughnessK) < 0.02)
                        question = "Pipe roughness less than 0.02mm is unrealistic.  Are you confusing Manning's n with "
                                   "Colebrook White k?  Do you want to change your data before proceeding?";
                    else if (g_FrictionFormula == 1 && static_cast<double>(pipe->m_ManningN) > 0.1)
                        question = "Manning's n greater than 0.1 is unrealistic for pipes.  Are you confusing Manning's "
                                   "n with Colebrook White k?  Do you want to change your data before proceeding?";
                    if (question) {
                        // Yes means that the user wants to change the data, so it stops the run;
                        // any other answer lets the walk continue.
                        if (AskYes(question)) return 0;
                        roughnessAnswered = true;
                    }
                }
            } else if (e->m_Kind == kKindIrregularChannel) {
                // V3
                const auto* channel = dynamic_cast<const CIrregularChannel*>(e);
                // If the element carries the kind but is not a CIrregularChannel, there is no
                // section to ask for and only the upstream invert is judged.
                if (channel ? LacksUnsteadySection(*channel)
                            : static_cast<const CConveyance*>(e)->m_UpstreamInvert < -999.0f)
                    ++channelsToChange;
            } else if (e->m_Kind == kKindMultiChannel) {
                // V3 for the irregular members: each enters the unsteady models as a link of its own,
                // built on its own representative section between its own inverts.
                // V11 for the prismatic members: a member enters them as an open section, its roof lost.
                if (const auto* multi = dynamic_cast<const CMultiChannel*>(e))
                    for (int i = 0; i < multi->GetMemberCount(); ++i) {
                        // GetMember hands out prismatic members through the same pointer type, so
                        // the kind has to be checked before the section rule is applied, and the
                        // cast below picks out the prismatic ones.
                        const CIrregularChannel* member = multi->GetMember(i);
                        if (!member) continue;
                        // Each lacking member adds one to the count, so a multiple channel with
                        // two such members counts as two channels in the message.
                        if (member->m_Kind == kKindIrregularChannel && LacksUnsteadySection(*member))
                            ++channelsToChange;
                        const auto* prismatic = dynamic_cast<const CChannel*>(member);
                        if (prismatic && prismatic->m_Roofed) {
                            Error(RoofedChannelMessage(name));
                            return 0;
                        }
                    }
            } else if (e->m_Kind == kKindHeadwall) {
                // V4
                if (static_cast<const Node*>(e)->m_OutgoingRoutes.IsEmpty()) {
                    // The counter is tested before it is raised, so the first name gets no
                    // separator: three headwalls give "A, B, C".
                    if (headwallsWithoutRoute++ > 0) headwalls += ", ";
                    headwalls += e->GetName();
                }
            } else if (e->m_Kind == kKindOverflowRoute) {
                auto* route = dynamic_cast<COverflowRoute*>(e);
                if (!route) continue;
                Node* up = route->m_UpstreamNode;
                Node* down = route->m_DownstreamNode;
                if (FullUnsteady()) {
                    // V5
                    CConveyance* beside = up ? up->m_OutgoingLink : nullptr;
                    // Lengths are compared only when the route and the outgoing link share both
                    // end nodes and the route has a length. A blank length is left to the later
                    // rules.
                    if (beside && down && beside->m_DownstreamNode == down && !route->m_ReachLength.empty()) {
                        const double length = TextToDouble(route->m_ReachLength);
                        const double besideLength = beside->m_Length;
                        const char* question = nullptr;
                        // Sag pits get a looser rule. Beside a 20 m pipe, a 4 m route from a sag
                        // pit is questioned (10 > 5 and 4 < 4.99), but a 6 m route is not. From
                        // any other node, a 17 m route is questioned (20 > 19), while an 18 m one
                        // passes.
                        if (IsSagPit(up)) {
                            if (besideLength * 0.5 > length + 1.0 && length < 4.99)
                                question = "%s is much shorter than %s.  This looks strange.  Do you want to change a "
                                           "length?";
                        } else if (besideLength > length + 2.0) {
                            question = "%s is shorter than %s.  This looks strange.  Do you want to change a length?";
                        }
                        // No flag remembers the answer here: every route with a doubtful length
                        // raises its own question, and the first Yes stops the run.
                        if (question && AskYes(Format(question, name, beside->GetName().c_str()))) return 0;
                    }
                    // V6
                    if (route->m_StreamFlag) {
                        Error("You cannot run the Full Unsteady hydraulic model because this system contains overflow "
                              "route(s) that use RORB or WBNM routing methods.  Please run the Lite hydraulic model "
                              "instead.");
                        return 0;
                    }
                    // V7
                    const bool upMissing =
                        !LevelSet(route->m_UpstreamInvert) && (!up || up->m_SurfaceLevelText.empty());
                    // An end lacks a level only when the route has no invert there and the node
                    // gives no surface level either, or is absent. An entered surface level
                    // therefore satisfies this rule in place of an invert.
                    const bool downMissing =
                        !LevelSet(route->m_DownstreamInvert) && (!down || down->m_SurfaceLevelText.empty());
                    if (upMissing || downMissing) {
                        Error(Format("Error:  Please provide invert levels for overflow routes (e.g. %s)", name));
                        return 0;
                    }
                    // V8
                    if (TextToDouble(route->m_ReachLength) < 0.5) {
                        // A blank length and one that is too short get separate messages, because
                        // only the second has a value to quote. A length of 0.5 is the shortest
                        // that passes.
                        if (route->m_ReachLength.empty())
                            Error(Format("Error:  When using the Full Unsteady hydraulic model, you must specify lengths "
                                         "for all links (e.g. %s)",
                                         name));
                        else
                            Error(Format("Error:  When using the Full Unsteady hydraulic model, you must specify "
                                         "realistic lengths for all links (e.g. a length of %s is not realistic for %s)",
                                         route->m_ReachLength.c_str(), name));
                        return 0;
                    }
                    // V9
                    if (IsSagPit(up) && route->m_SagWeirType == COverflowRoute::kSagWeirNotSet) {
                        // Only routes that leave a sag pit need a weir type. A route without an
                        // upstream node is not held to this, as IsSagPit gives false for null.
                        Error(Format("Error:  When using the Full Unsteady hydraulic model, you must specify weir type "
                                     "for overflow routes from sag pits (e.g. %s)",
                                     name));
                        return 0;
                    }
                }
                // V10
                if (!RouteComplete(*route)) {
                    // Reached under both unsteady models, although the list is shown only under
                    // the full one. Under Lite the call to RouteComplete still matters, since it
                    // fills in missing slopes.
                    if (incompleteRoutes++ > 0) routes += ", ";
                    routes += route->GetName();
                }
            } else if (e->m_Kind == kKindChannel) {
                // V11
                const auto* channel = dynamic_cast<const CChannel*>(e);
                if (channel && channel->m_Roofed) {
                    Error(RoofedChannelMessage(name));
                    return 0;
                }
            }
        }
        // V12 to V14
        if (channelsToChange > 0) {
            // The three collected reports come in a fixed order and each one returns, so the user
            // sees only the first that applies: channels, then headwalls, then routes.
            Error(Format("The Full Unsteady and Lite hydraulic models require different data for irregular channels.  "
                         "You need to change the data for %d ",
                         channelsToChange) +
                  "channels.  You need to select a cross section as being the most representative of the entire channel "
                  "and specify an upstream and downstream invert level." +
                  "\n\nThe actual elevations specified for the cross section are not important.  It is the shape of the "
                  "cross section that is important." +
                  "  The upstream and downstream invert levels will be used to adjust the cross section elevations up or "
                  "down.");
            return 0;
        }
        if (headwallsWithoutRoute > 0) {
            Error(Format("You must draw an overflow route from each headwall.  You need to fix %d headwalls: %s",
                         headwallsWithoutRoute, headwalls.c_str()));
            return 0;
        }
        // An incomplete route stops only the full unsteady model; under Lite the collected names
        // are dropped and the run goes on.
        if (incompleteRoutes > 0 && FullUnsteady()) {
            Error(Format("The Full Unsetady hydraulic model requires complete data to be provided for all overflow "
                         "routes (length, cross section and slope must be specified).  You need to fix %d overflow "
                         "route:  %s",
                         incompleteRoutes, routes.c_str()));
            return 0;
        }
    }

    // Section 2: every pipe, all models.
    bool incomplete = false;
    // A pipe with zero roughness ends this walk at once, while incomplete pipes are each named in
    // a box of their own and the walk carries on.
    for (cadshape* e = head; e; e = e->m_Next) {
        auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (!pipe) continue;
        const char* name = e->GetName().c_str();
        // V15
        if (static_cast<double>(pipe->GetEquivalentRoughnessK()) < 0.0001) {
            Error(Format("ERROR: %s has zero roughness.  Pluvix needs this pipe to have a non zero roughness.  Please "
                         "adjust this data.",
                         name));
            return 0;
        }
        // V16
        const int status = pipe->m_Status;
        // Complete data is demanded of pipes with the existing status and of those whose status
        // lies outside 0 to 3. Any other status within that range passes even when the data is
        // incomplete.
        if ((status == CPipe::kStatusExisting || status < 0 || status > 3) && !pipe->m_DataComplete) {
            ErrorWithIcon(Format("Please complete the data for %s, then try again.", name));
            incomplete = true;
        }
        // V17
        if (pipe->m_TypeIndex >= 0 && pipe->m_TypeIndex < g_PipeTypeList.GetTypeCount())
            if (const CPipeType* type = g_PipeTypeList.GetPipeType(pipe->m_TypeIndex)) pipe->m_Shape = type->m_Shape;
    }
    // Tested only after the walk, so that every incomplete pipe has been named, and each pipe with
    // a valid type has taken over the shape of that type, before the check stops.
    if (incomplete) return 0;

    // Section 3: steps in bed level at nodes, Lite only.
    if (Lite()) {
        // This marker and the one for mixed kinds must differ from every real element kind.
        // Otherwise the comparison with the outgoing link's kind at the end of the loop could
        // match by accident.
        constexpr int kKindUnset = -1;
        constexpr int kKindMixed = 99;
        for (cadshape* e = head; e; e = e->m_Next) {
            // The cast below relies on m_IsNode, so this test has to come first. Detention basins
            // are left out of the comparison of bed levels.
            if (!e->m_IsNode || e->m_Kind == kKindDetentionBasin) continue;
            const auto* node = static_cast<const Node*>(e);
            const CConveyance* out = node->m_OutgoingLink;
            // A step needs a link on both sides, so nodes at the top or the bottom end of a line
            // are passed over.
            if (!out || node->m_IncomingLinks.IsEmpty()) continue;
            // 1. The lowest downstream invert of the incoming pipes and channels.
            double lowest = 9999.0;
            // Stays null, with the lowest level at 9999, when no incoming link qualifies. The
            // question below then receives an empty name for the incoming side.
            const CConveyance* lowestLink = nullptr;
            int kind = kKindUnset;
            for (const CConveyance* link : node->m_IncomingLinks) {
                // Overflow routes and pumps have no bed that continues through the node, so they
                // affect neither the lowest level nor the common kind.
                if (!link || link->m_Kind == kKindOverflowRoute || IsPumpLikeKind(link->m_Kind)) continue;
                // A link without a level must be skipped before the comparison, or its placeholder
                // value could win as the lowest. It does not count towards the common kind either.
                if (!LevelSet(link->m_DownstreamInvert)) continue;
                if (static_cast<double>(link->m_DownstreamInvert) < lowest) {
                    // Incoming inverts of 12.4 and 11.9 leave 11.9 here with the second link. On a
                    // tie the earlier link is kept, since the comparison is strict.
                    lowest = link->m_DownstreamInvert;
                    lowestLink = link;
                }
                // Two pipes leave the pipe kind, while a pipe and a channel give the mixed marker.
                // Once mixed, the value stays mixed, because no later link's kind equals the
                // marker.
                kind = kind == kKindUnset || kind == link->m_Kind ? link->m_Kind : kKindMixed;
            }
            // 2. The outgoing pipe's or channel's upstream invert.
            if (out->m_Kind > kKindIrregularChannel || !(static_cast<double>(out->m_UpstreamInvert) < 9999.0)) continue;
            // The test above depends on the numeric order of the kinds: an outgoing link numbered
            // above kKindIrregularChannel is not compared. Its negated form also turns away an
            // invert that is not a number.
            const double u = out->m_UpstreamInvert;
            // Under run purpose 0 no node gets past this point, so no question about steps is
            // asked.
            if (g_RunPurpose == 0) continue;
            // The last argument of the call below is true only at a plain node whose counted
            // incoming links all have the same kind as the outgoing one. Pits and headwalls pass
            // false. A false result stops the run.
            const char* name = e->GetName().c_str();
            // 3. and 4.
            if (!AskAboutBedLevelStep(name, lowestLink ? lowestLink->GetName() : std::string(), lowest, out->GetName(), u,
                                      e->m_Kind == kKindNode && out->m_Kind == kind))
                return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CheckHeadwallData

int CPreRunChecks::CheckHeadwallData()
{
    shapelist* network = Analysis().m_Network;
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next) {
        auto* headwall = e->m_Kind == kKindHeadwall ? dynamic_cast<CHeadwall*>(e) : nullptr;
        if (!headwall) continue;
        const std::string& name = e->GetName();
        // A missing link and a link that is not a pipe both end as null, so one message serves
        // both. The soffit test further down relies on this pointer being set.
        auto* pipe = headwall->m_OutgoingLink && headwall->m_OutgoingLink->m_Kind == kKindPipe
                         ? dynamic_cast<CPipe*>(headwall->m_OutgoingLink)
                         : nullptr;
        if (!pipe) {
            Error(Format("ERROR: You must have a pipe leading out of every headwall (eg %s)", name.c_str()));
            return 0;
        }
        // Equal levels pass despite the wording of the message. A soffit of 10.25 under a surface
        // level of 10.20 stops the run.
        if (static_cast<double>(pipe->GetUpstreamObvert()) > TextToDouble(headwall->m_SurfaceLevelText)) {
            Error("ERROR: The Surface Level at  " + name + " must be higher than the outgoing pipe upstream soffit level.");
            return 0;
        }
        // The limit lies slightly above zero, so a tiny entry such as 0.0005 is refused in the
        // same way as 0.
        if (TextToDouble(headwall->m_EntryLossCoefficient) < 0.001) {
            Error("ERROR: The shock loss K value for headwalls (e.g. " + name + ") must be greater than 0.");
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CheckPitData

int CPreRunChecks::CheckPitData()
{
    shapelist* network = Analysis().m_Network;
    cadshape* const head = network ? network->GetHead() : nullptr;

    // First walk: sizes, inlets and outlets of every pit.
    bool infiniteAnswered = false;
    for (cadshape* e = head; e; e = e->m_Next) {
        auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr;
        if (!pit) continue;
        const std::string& name = e->GetName();
        // May be null. The rules on sizes and ponding are then skipped, but the rules on the
        // outgoing link still apply to the pit.
        CPitFamily* family = FamilyOf(*pit);
        // P1
        if (g_PitDataFormat > 0 && family && pit->m_SizeIndex >= family->GetSizeCount()) {
            // This message does not stop the run. With five sizes and an index of 7 the pit falls
            // back to index 0 here; under a data format of 0 or less, the silent limit further
            // down gives it index 4 instead.
            Error(Format("Pit size for %s is corrupted.  Set to smallest size for now.  You should check it.",
                         name.c_str()));
            pit->m_SizeIndex = 0;
        }
        // P2
        if (pit->m_PitKind == CPit::kOnGrade && !infiniteAnswered && pit->HasInfiniteInletCapacity()) {
            // May be null, as may the family, so the message puts an empty text in place of a
            // missing name.
            const CPitSize* size = pit->GetPitSize();
            if (AskYes(Format("WARNING:  We strongly recommend you do not use pits with infinite capacity (e.g. %s).  "
                              "Please use the HEC22 inlet capacity wizard to provide realistic on-grade data for %s / %s "
                              "in the pit data base.",
                              name.c_str(), family ? family->m_Name.c_str() : "", size ? size->m_Name.c_str() : "") +
                       "\n\nDo you wish to modify the pit data base before proceeding with the design?"))
                return 0;
            // One refusal to modify the data base covers all later pits with infinite capacity in
            // this check.
            infiniteAnswered = true;
        }
        if (family) {
            // P3
            if (family->GetSizeCount() == 0) {
                // Has to come before the limit on the size index: with no sizes, that limit would
                // set the index to -1.
                Error(Format("ERROR: please specify a size for %s.", name.c_str()));
                return 0;
            }
            // P4
            if (pit->m_SizeIndex >= family->GetSizeCount()) pit->m_SizeIndex = family->GetSizeCount() - 1;
            // P5
            if (pit->m_PitKind == CPit::kOnGrade)
                if (CPitSize* size = family->GetSize(pit->m_SizeIndex)) size->PrependZeroPoint();
            // P6
            if (pit->m_PitKind == CPit::kSag && static_cast<double>(pit->FullPondVolume()) < 0.001) {
                // Applies to sag pits with a family only. It comes after the size index has been
                // brought into range, so the volume is worked out with a valid size.
                Error(Format("ERROR: please specify maximum ponded volume for %s.", name.c_str()));
                return 0;
            }
        }
        // P7, P8
        if (!pit->m_OutgoingLink && !pit->GetDeviceLink()) {
            // Either an outgoing link or a device link is enough, so a pit drained only through a
            // device passes.
            Error("ERROR: You must have a pipe leading out of every pit (eg " + name +
                  " )\nYou could use a node instead of the pit.");
            return 0;
        }
        // The link is tested for null again because a pit that has only a device link also gets
        // this far.
        if (pit->m_OutgoingLink && pit->m_OutgoingLink->m_Kind != kKindPipe) {
            Error("ERROR: You must have a pipe (not a channel) leading out of every pit (eg " + name +
                  " )\nYou could use a node instead of the pit if you need a channel leading out.");
            return 0;
        }
        // P9
        if (pit->m_PitKind == CPit::kIlludas) pit->BoltDownLid() = 0;
    }

    // Second: fixed water levels at the outlet that flood a pit before the storm starts.
    if (Unsteady() && !g_RunStorms.IsEmpty()) {
        // Depends on the first walk being finished: pits of the kIlludas kind had their lid flag
        // cleared there, so the lid test below does not pass over them.
        for (cadshape* e = head; e; e = e->m_Next) {
            auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr;
            if (!pit || pit->BoltDownLid()) continue;
            double level = TextToDouble(pit->m_SurfaceLevelText);
            // Water may pond over a sag pit up to its full depth before it counts as inundated.
            // With a surface level of 20.00 and a depth of 0.15 the limit is 20.15, so a tailwater
            // of 20.20 stops the run and 20.10 does not.
            if (pit->m_PitKind == CPit::kSag) level += static_cast<double>(pit->m_FullDepth);
            const Node* outlet = pit->m_DownstreamNode;
            if (!outlet) continue;
            // The levels and the storms must come from the same mode, because the loop below pairs
            // them by position.
            const CSafePtrList<float>& levels = g_EnsembleMode ? outlet->m_EnsembleOutletLevels : outlet->m_OutletLevels;
            const CSafePtrList<CStorm>* storms = g_EnsembleMode ? g_EnsembleStormList : &g_StormList;
            // A missing storm list gives 0, which ends the loop below before any level is
            // compared.
            const int count = storms ? storms->GetCount() : 0;
            int k = 0;
            for (const float* tailwater : levels) {
                // Levels beyond the number of storms are ignored. The counter moves on before the
                // null test, so an empty entry still uses up its position and later levels stay
                // paired with their storms.
                if (k++ >= count) break;
                if (tailwater && static_cast<double>(*tailwater) > level + 0.001) {
                    Error(Format("ERROR:  Fixed water level at %s causes initial inundation of %s.  PLUVIX cannot analyse "
                                 "this situation.",
                                 outlet->GetName().c_str(), pit->GetName().c_str()));
                    return 0;
                }
            }
        }
    }

    // Third and fourth: pipe soffits above the surface of the pits at their ends, outside design runs.
    if (g_RunPurpose == 5 || g_RunPurpose == 6) return 1;
    // The first pass looks at upstream ends and the second at downstream ends. The first pass that
    // finds a pipe returns, so downstream ends are reported only when no upstream end offends.
    for (int end = 0; end < 2; ++end) {
        std::vector<std::string> names;
        for (cadshape* e = head; e; e = e->m_Next) {
            auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
            if (!pipe) continue;
            const Node* node = end == 0 ? pipe->m_UpstreamNode : pipe->m_DownstreamNode;
            // Plain nodes are judged at the upstream end only; at the downstream end the rule
            // covers pits alone.
            if (!node || !(node->m_Kind == kKindPit || (end == 0 && node->m_Kind == kKindNode))) continue;
            // A node without a surface level (blank text) has no surface for a soffit to rise above.
            const double surface = node->SurfaceLevelForRun();
            const double soffit = end == 0 ? pipe->GetUpstreamObvert() : pipe->GetDownstreamObvert();
            // A soffit level with the surface passes. The leading spaces indent each name under
            // the heading of the report, and no further separator is added.
            if (soffit > surface) names.push_back(Format("    %s", pipe->GetName().c_str()));
        }
        if (!names.empty())
            return ShowSoffitReport(end == 0 ? "The U/S end of the following pipes is higher than the pit surface level:"
                                             : "The D/S end of the following pipes is higher than the pit surface level:",
                                    names);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CheckPumpData

int CPreRunChecks::CheckPumpData()
{
    shapelist* network = Analysis().m_Network;
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next) {
        auto* pump = e->m_Kind == kKindPump ? dynamic_cast<CPump*>(e) : nullptr;
        // The row count guards the table lookup below: without rows entered by the user there is
        // no cut-in level to read.
        if (!pump || !pump->m_UpstreamNode || pump->GetUserRowCount() <= 0) continue;
        const auto* basin = pump->m_UpstreamNode->m_Kind == kKindDetentionBasin
                                ? dynamic_cast<const CDetentionBasin*>(pump->m_UpstreamNode)
                                : nullptr;
        // Pumps that draw from anything but a detention basin are passed over. The test for an
        // empty table protects the call to front() below.
        if (!basin || basin->m_StorageLevels.empty()) continue;
        // The cut-in level is the first level of the table as entered (after its two framing entries).
        const double cutIn = pump->GetTableLevels()[2];
        // The first entry of the storage table is taken as the floor, so this rule relies on the
        // levels being listed from the bottom up.
        const double floor = basin->m_StorageLevels.front();
        // The cut-in level must clear the floor by about a millimetre. With a floor of 10.00, a
        // cut-in of 10.00 stops the run and 10.01 passes.
        if (floor + 0.001 > cutIn) {
            Error(Format("ERROR:  Please raise the cut-in level for %s above the bottom of %s (ie above RL %g)",
                         pump->GetName().c_str(), basin->GetName().c_str(), floor));
            return 0;
        }
    }
    return 1;
}
