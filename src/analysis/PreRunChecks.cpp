// The order of the pre-run checks, the list report they share, and the first two checks: the
// hydrological models with the run's storms, and the network rules that depend on the default
// hydrological model, the hydraulic model and the purpose of the run.

#include "analysis/PreRunChecks.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/PreRunCheckRules.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Bridge.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace prerun;

namespace {

// Only these two kinds count as a channel here. A multi channel gives false, which is why the
// bridge rule tests that kind separately and why the pit rule of group G lists the kinds it allows
// instead of using this test.
bool IsChannel(int kind) { return kind == kKindChannel || kind == kKindIrregularChannel; }

// The node brings in flow of its own without rain: its inflow hydrograph or its base flow (a network
// fed only by base flows runs a storm of zero rainfall, as the storm rule's hint advises).
bool HasOwnInflow(const Node& node)
{
    // Values up to 0.0001 count as no flow, and so do negative ones. The base flow is a single
    // number and is tried first; the hydrograph is searched only when it gives no answer, and the
    // first ordinate above the limit settles it. An empty hydrograph gives false.
    if (static_cast<double>(node.m_BaseFlow) > 0.0001) return true;
    for (float value : node.m_InflowHydrograph.m_Pattern)
        if (static_cast<double>(value) > 0.0001) return true;
    return false;
}

// Pipes and channels among the node's incoming links (kinds other than overflow routes, below 15).
int CountIncomingConduits(const Node& node)
{
    // Null entries are skipped. The upper limit relies on the order of the kind constants: pumps
    // and the kinds numbered after them are left out by the comparison, while overflow routes have
    // to be excluded by name.
    int count = 0;
    for (const CConveyance* link : node.m_IncomingLinks)
        if (link && link->m_Kind != kKindOverflowRoute && link->m_Kind < kKindPump) ++count;
    return count;
}

// Entries of m_OutgoingRoutes with another kind are not counted, so the result can be 0 while the
// list is not empty. The rules that only ask whether the node has some other way out test IsEmpty
// on the list instead.
int CountOutgoingOverflowRoutes(const Node& node)
{
    int count = 0;
    for (const CConveyance* route : node.m_OutgoingRoutes)
        if (route && route->m_Kind == kKindOverflowRoute) ++count;
    return count;
}

// A null network is taken as one without catchments. The answer matters twice among the storm
// rules: it picks the hint shown when no storm is selected, and it decides whether an empty list
// of hydrological models is an error.
bool NetworkHasCatchment(const shapelist* network)
{
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindCatchment) return true;
    return false;
}

// A storm is selected for the run (rule H17).
bool StormSelected()
{
    // With ensembles the individual choices are not looked at: purpose 6 passes at once, and other
    // purposes need at least one storm in the run list.
    if (g_EnsembleMode) return g_RunPurpose == 6 || !g_RunStorms.IsEmpty();
    // A negative slot is an unused one, so a single slot of 0 or more is enough. A choice of 0
    // passes even when no slot is filled; for example slots of all -1 with choice 0 give true, and
    // with choice 1 give false.
    auto anyChosen = [](const int* storms, int choice) {
        for (int k = 0; k < kRunStormChoices; ++k)
            if (storms[k] >= 0) return true;
        return choice == 0;
    };
    // Purpose 7 looks at the major storms, 8 and 5 at the minor ones. The remaining purposes have
    // no selection to test here and pass.
    if (g_RunPurpose == 7) return anyChosen(g_MajorStorms, g_MajorStormChoice);
    if (g_RunPurpose == 8 || g_RunPurpose == 5) return anyChosen(g_MinorStorms, g_MinorStormChoice);
    return true;
}

// Only the space character is removed and only at the end, so leading blanks and tabs stay. A name
// made up of blanks alone becomes empty.
std::string TrimTrailingBlanks(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The words of the models that the unsteady rules name: the first text under Lite, the second under
// the full unsteady model.
const char* ByModel(const char* lite, const char* full) { return g_LiteHydraulics ? lite : full; }

// The model may be null when the catchment has none of its own and no default has been put in, so
// the caller tests the result before using it.
const CLossModel* ModelOf(const CCatchment& catchment) { return catchment.m_Model; }

} // namespace

// The cast down is unchecked, so this object must be the CPreRunChecks part of a CNetworkAnalysis.
// The checks use it to reach the network and the document of the analysis.
CNetworkAnalysis& CPreRunChecks::Analysis() { return static_cast<CNetworkAnalysis&>(*this); }

// The checks return 1 or 0, and && stops at the first 0, so the user deals with one refusal at a
// time. The order matters because checks also change data: the first trims names and fills in
// default models, and the network check, which runs later, compares names exactly and sets pipe
// areas. Changes made before a refusal are kept.
bool CPreRunChecks::RunPreRunChecks()
{
    return CheckHydrologicalModels() && CheckRunStormDurations() && CheckNetworkLinks() && CheckNetworkForModel() &&
           CheckConveyanceData() && CheckHeadwallData() &&
           CheckPitData() && CheckPumpData() && CheckOverflowRouteData() && CheckNodeInflowLinks() &&
           CheckBasinData();
}

// The result is 0 in every case, so a check can return this call directly as its refusal. The
// names must bring their own separators, since they are joined as they are.
int ShowNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                       const std::string& closing, const std::string& hint, const std::string& note, int boxFlags)
{
    std::string report = heading;
    for (const std::string& name : namesWithSeparators) report += name;
    report += closing;
    // The order flag belongs to this report and not to the message box, so its bit is cleared
    // before the remaining bits are passed on as the box style.
    const unsigned style = static_cast<unsigned>(boxFlags) & ~static_cast<unsigned>(kReportBoxBeforeClipboard);
    // A single name is easy to read from the box, so the clipboard is left alone, and the hint and
    // the note are dropped because they would speak of a copy that was not made.
    if (namesWithSeparators.size() < 2) {
        AfxMessageBox(report, style);
        return 0;
    }
    // The flag decides whether the clipboard is filled after the user closes the box or before it
    // opens. Either way the box carries the note and the clipboard text carries the hint.
    if (boxFlags & kReportBoxBeforeClipboard) {
        AfxMessageBox(report + note, style);
        CopyTextToClipboard(report + hint);
    } else {
        CopyTextToClipboard(report + hint);
        AfxMessageBox(report + note, style);
    }
    return 0;
}

// Unlike ShowNameListReport this returns the button pressed, such as IDYES, and not 0 or 1, so the
// caller has to compare it and choose the result of its check.
int AskNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                      const std::string& closing, const std::string& boxOnly, const std::string& hint,
                      const std::string& note, int boxFlags)
{
    std::string report = heading;
    for (const std::string& name : namesWithSeparators) report += name;
    report += closing;
    // The text in boxOnly, for instance the question itself, goes to the screen and stays out of
    // the clipboard copy, which is built from the report alone.
    std::string box = report + boxOnly;
    // The copy is made before the box opens, so the list can already be pasted while the question
    // is waiting. With fewer than two names nothing is copied and no note is added.
    if (namesWithSeparators.size() >= 2) {
        CopyTextToClipboard(report + hint);
        box += note;
    }
    return AfxMessageBox(box, static_cast<unsigned>(boxFlags));
}

// ---------------------------------------------------------------------------------------------
// CheckHydrologicalModels

int CPreRunChecks::CheckHydrologicalModels()
{
    // Returns 1 to go on and 0 to stop the run. The network may be null, and the walk and the
    // catchment search both allow for that; the default model must exist from H1 onwards, because
    // the later rules read it without testing it again.
    shapelist* network = Analysis().m_Network;
    const CLossModel* model = g_DefaultHydrologicalModel;

    // H1
    if (!model) {
        Warning("Please specify a default hydrological model (under the Project menu), and then try again.");
        return 0;
    }
    // H2
    if (model->m_Type == 0 && model->m_ExtendedRationalProcedure == 0) {
        // Yes means the user wants to edit the model first, so the run stops. No keeps the older
        // theory and lets the checks continue.
        const std::string text =
            Format("The hydrological model %s uses old theory that was updated/improved in October 2007.  ",
                   model->m_Name.c_str()) +
            "We recommend that you adjust this model to use the new theory (under Edit/Hydrological models then "
            "edit the default model).  "
            "The new theory will typically produce lower runoff.  Do you wish to adjust the model before proceeding?";
        if (AskYes(text)) return 0;
    }
    // H3 to H5, storm by storm.
    if (model->m_Type == 1 && !g_RunStorms.IsEmpty()) {
        // The first storm of the run is the yardstick for the moisture conditions: the others are
        // compared with it and not with one another. If storms 1 to 3 have AMC 3, 3 and 2, only
        // the third one triggers the rule.
        const CStorm* first = g_RunStorms.GetHead();
        bool syntheticAnswered = false;
        for (const CStorm* storm : g_RunStorms) {
            if (!storm) continue;
            // The name is searched in lower case, so "Synthetic" and "SYNTHETIC" both match,
            // anywhere in the name. Once the user has agreed, further synthetic storms in the run
            // raise no more questions.
            if (!syntheticAnswered && ToLowerAscii(storm->m_Name).find("synthetic") != std::string::npos) {
                const std::string text =
                    std::string("Use of synthetic storms is not recommended with the Okrim model.  ") +
                    "With long periods of rainfall preceding the peak rainfall, the soil can become very wet " +
                    "and very high runoff can result at the time of peak rainfall.  Do you want to continue?";
                // The sense of the answer is the opposite of most questions here: Yes continues
                // and No stops the run.
                if (!AskYes(text)) return 0;
                syntheticAnswered = true;
            }
            if (first && storm->m_Amc != first->m_Amc) {
                // Under the unsteady models with multi-core processing a mixture is refused
                // outright, with wording that depends on ensemble mode. Otherwise the user is only
                // asked, and here Yes stops the run.
                if (Unsteady() && g_UseMultiCore) {
                    Error(g_EnsembleMode
                              ? "Some storms in this run use different Antecedent Moisture Conditions (AMCs).  They "
                                "must all use the same AMC.  Please change them."
                              : "Some storms in this run use different Antecedent Moisture Conditions (AMCs).  If "
                                "you use multi-core processing they must all use the same AMC.  Please change them "
                                "(or disable multi-core processing under Project/Options).");
                    return 0;
                }
                if (AskYes("Some storms in this run use different Antecedent Moisture Conditions (AMCs).  This seems "
                           "unlikely.  Do you want to change the AMCs (under Project/Rainfall data) before "
                           "proceeding?"))
                    return 0;
            }
        }
    }
    // H6
    if (model->m_Type == 4 && model->m_RationalProcedure == 1 && model->m_PerviousC10.empty()) {
        // This applies to type 4 only with procedure 1 and an empty pervious C10 text. The text is
        // only tested for being present; its value is not examined here.
        Warning("Please specify C values for the Rational Method hydrological model (under the Project menu), and "
                "then try again.");
        return 0;
    }

    // H7 to H13: one walk over the elements.
    int storageRoutingType = -1;
    // Nodes that lack a stream are gathered here during the walk and reported after it as H14, so
    // the other rules of the walk are applied to the remaining elements first.
    std::string withoutStream;
    bool rorbReachAnswered = false;
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next) {
        // Names are cleaned before any later comparison. An element called "Outlet " becomes
        // "Outlet" here, and so is caught by the exact match in CheckNetworkForModel that numbers
        // repeated outlets. The name is written only when something was cut off.
        const std::string trimmed = TrimTrailingBlanks(e->m_Name);
        if (trimmed.size() != e->m_Name.size()) e->m_Name = trimmed;

        if (e->m_Kind == kKindCatchment) {
            auto* catchment = dynamic_cast<CCatchment*>(e);
            if (!catchment) continue;
            // A catchment without a model of its own takes the present default again in each run,
            // so a change of default reaches it. This must come before its model is read below, or
            // the rules would judge it by an earlier default.
            if (!catchment->m_OwnModel) catchment->m_Model = g_DefaultHydrologicalModel;
            const CLossModel* own = ModelOf(*catchment);
            if (!own) continue;
            const int type = own->m_Type;
            // The first catchment of type 6, 7 or 8 fixes the type for the network, and a
            // different one of the three is refused: 6 followed by 7 stops the run. Types outside
            // the three are ignored here, so 6 together with 1 passes this rule.
            if (type == 6 || type == 7 || type == 8) {
                if (storageRoutingType < 0) storageRoutingType = type;
                if (type != storageRoutingType) {
                    Error("You cannot mix RORB, RAFTS and WBNM loss models in one network.  Please fix this and try "
                          "again.");
                    return 0;
                }
            }
            // A zero time of entry matters only for a surface that exists. With 60 percent paved
            // and a paved time of 0 the catchment is refused; with 0 percent paved the same time
            // is accepted. Catchments with no area, with another data level or of type 6 and above
            // are not tested.
            if (type < 6 && catchment->m_DataLevel == 0 && static_cast<double>(catchment->m_Area) > 0.0) {
                const bool grassed = static_cast<double>(catchment->m_GrassedTime) < 0.001 &&
                                     static_cast<double>(catchment->m_GrassedPercent) > 0.0;
                const bool paved = static_cast<double>(catchment->m_PavedTime) < 0.001 &&
                                   static_cast<double>(catchment->m_PavedPercent) > 0.0;
                if (grassed || paved) {
                    Error(Format("There is a problem with a zero time of entry for %s.  Please fix this and try again.",
                                 catchment->GetName().c_str()));
                    return 0;
                }
            }
            // Type 6 needs a plain node, which excludes pits, basins and other node kinds, and at
            // least one outgoing route that uses RORB routing. The wrong kind of node stops the
            // run at once, while a missing stream is only noted for the report after the walk.
            if (type == 6 && catchment->m_Node) {
                Node* node = catchment->m_Node;
                if (node->m_Kind != kKindNode) {
                    Error(Format("All RORB subcatchments should be located at a simple node, with a RORB stream from "
                                 "the node.  Please fix the model at %s and try again.",
                                 node->GetName().c_str()));
                    return 0;
                }
                bool hasStream = false;
                for (const CConveyance* route : node->m_OutgoingRoutes) {
                    // The cast gives null for a null entry and for links that are not overflow
                    // routes, so both are passed over without a further test.
                    const auto* r = dynamic_cast<const COverflowRoute*>(route);
                    if (r && r->m_RoutingMethod == COverflowRoute::kRoutingRorb) hasStream = true;
                }
                if (!hasStream) withoutStream += node->GetName();
            }
        } else if (e->m_Kind == kKindOverflowRoute && !rorbReachAnswered) {
            auto* route = dynamic_cast<COverflowRoute*>(e);
            // Only routes whose KcM model is of type 6 and which start at a node are of interest.
            // The rule then looks at the catchment on that upstream node, and speaks if its model
            // is of another type.
            if (!route || !route->m_KcMModel || route->m_KcMModel->m_Type != 6 || !route->m_UpstreamNode) continue;
            auto* catchment = dynamic_cast<CCatchment*>(route->m_UpstreamNode->m_Catchment);
            if (!catchment || !catchment->m_Model || catchment->m_Model->m_Type == 6) continue;
            if (AskYes(Format("WARNING: %s is connected to a RORB reach, but does not use a RORB loss model.  This seems "
                              "very strange.  Do you want to change this before proceeding?",
                              catchment->GetName().c_str())))
                return 0;
            // A No is remembered for the whole walk, so the remaining routes are not looked at and
            // the user is asked at most once per run.
            rorbReachAnswered = true;
        }
    }
    // H14
    if (!withoutStream.empty()) {
        Error(Format("Every RORB sub-catchment must discharge into a RORB stream.  Please draw a RORB stream from %s.",
                     withoutStream.c_str()));
        return 0;
    }

    // H15 to H18: the storms.
    if (g_StormList.IsEmpty()) {
        // The list of all storms must have an entry before the rules about the run's own selection
        // make sense, so this comes first and applies with or without catchments.
        ErrorWithIcon("You need to specify rainfall data before running an analysis");
        return 0;
    }
    if (g_EnsembleMode && g_RunStorms.GetCount() == 1 && g_StormSelectionMode == 0) {
        Error("Error:  You cannot use ARR2019 ensemble procedures with only one (5 minute) storm.  You need to select "
              "Individual storms (under Project/Options menu).");
        return 0;
    }
    const bool hasCatchment = NetworkHasCatchment(network);
    // A storm must be selected only for a purpose other than 0 and a default model other than type
    // 4. In the remaining cases the branch below asks instead for a hydrological model, and only
    // if the network has a catchment that would use one.
    if (g_RunPurpose != 0 && model->m_Type != 4) {
        if (!StormSelected()) {
            ErrorWithIcon(std::string("You need to select at least one storm to run before starting a run.") +
                          (hasCatchment ? "\n\nHint: If you wish to specify baseflows or hydrographs rather than "
                                          "using catchment runoff you should specify a storm with zero rainfall "
                                          "because outlet water levels are tied to storms."
                                        : "\n\nEven if you don't use catchments, you need to select a storm because "
                                          "outlet water levels are tied to storms."));
            return 0;
        }
    } else if (g_HydrologicalModels.IsEmpty() && hasCatchment) {
        ErrorWithIcon("You need to specify at least one hydrological model (under Project menu item) before running an "
                      "analysis");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CheckNetworkForModel

int CPreRunChecks::CheckNetworkForModel()
{
    // Returns 1 to go on and 0 to stop. Groups A and B with C are alternatives, chosen by the
    // default model: type 4 gets only A. Groups D to H follow for either, so they must not count
    // on anything that group C has established.
    CNetworkAnalysis& analysis = Analysis();
    shapelist* network = analysis.m_Network;
    cadshape* const head = network ? network->GetHead() : nullptr;
    const bool rational = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;

    if (rational) {
        // Group A: the Rational Method.
        for (cadshape* e = head; e; e = e->m_Next) {
            const char* name = e->GetName().c_str();
            // The twin pipe is a field of Node, so the kind is tested first; the && keeps the cast
            // away from elements that are not nodes.
            if (e->m_Kind == kKindPit && static_cast<Node*>(e)->m_TwinPipe) {
                Error(Format("ERROR:  Pipe loops (2 pipes out of a pit such as %s) are not permitted when using the "
                             "rational method model",
                             name));
                return 0;
            }
            if (e->m_Kind == kKindHydroBrake) {
                Error("ERROR:  HydroBrakes are not supported with the rational method model.  You could try using the "
                      "extended rational method model.");
                return 0;
            }
            if (e->m_Kind == kKindOverflowRoute) {
                auto* route = static_cast<COverflowRoute*>(e);
                const double travel = route->m_TravelTime;
                // A travel time below 0.0001 counts as not given. This is tested before the next
                // rule, which reads the same time as a real value.
                if (travel < 0.0001) {
                    Error(Format("ERROR: Please specify a travel time for all overflow routes (e.g. %s).  You may need "
                                 "to select Simple Translation instead of Kinematic Wave to do this.",
                                 name));
                    return 0;
                }
                // A long travel time is refused only where no link leaves the upstream node,
                // meaning that the route is not beside a pipe. A time of 3 passes at a pit that
                // has an outgoing pipe, and is refused at a node that has only the route.
                if (route->m_UpstreamNode && !route->m_UpstreamNode->m_OutgoingLink && travel > 1.0) {
                    Error(Format("ERROR: The rational method in PLUVIX is intended for use with pipe drainage "
                                 "systems.  It cannot handle overflow routes with significant travel times that are "
                                 "not directly a part of the pipe system (e.g. %s).  ",
                                 name) +
                          "Please don't use overflow routes like this.  We recommend using a model other than the "
                          "rational method for these cases.");
                    return 0;
                }
            }
            if (e->m_Kind == kKindIrregularChannel) {
                auto* channel = dynamic_cast<CIrregularChannel*>(e);
                // A channel with exactly one cross section is refused. The test does not catch a
                // channel with none.
                if (channel && channel->GetSectionCount() == 1) {
                    Error(Format("ERROR:  You need more than one cross section for irregular channels (e.g. %s)", name));
                    return 0;
                }
            }
        }
    } else {
        // Group B: links steeper than they are long, under the unsteady models.
        if (Unsteady()) {
            std::vector<std::string> names;
            for (cadshape* e = head; e; e = e->m_Next) {
                // The range relies on the kind constants from pipe to irregular channel following
                // one another. Overflow routes are added under the full unsteady model only.
                const bool conduit = e->m_Kind >= kKindPipe && e->m_Kind <= kKindIrregularChannel;
                const bool route = e->m_Kind == kKindOverflowRoute && FullUnsteady();
                if (!conduit && !route) continue;
                const auto* link = static_cast<const CConveyance*>(e);
                // A link without both inverts has no fall to compare (the route rules ask for them).
                if (!LevelSet(link->m_UpstreamInvert) || !LevelSet(link->m_DownstreamInvert)) continue;
                // The absolute value treats a link that rises like one that falls. Inverts of 15.0
                // and 12.5 over a length of 2 give 2.5 / 2 = 1.25, above 1, so the link is listed;
                // over a length of 2.5 the ratio is exactly 1 and it passes.
                const double fall = std::fabs(static_cast<double>(link->m_UpstreamInvert) -
                                              static_cast<double>(link->m_DownstreamInvert));
                if (fall / static_cast<double>(link->m_Length) > 1.0) names.push_back(link->GetName() + "   ");
            }
            if (!names.empty())
                return ShowNameListReport(
                    "The lengths of the following links are less than the elevation fall from upstream to "
                    "downstream:\r\n",
                    names, "\r\nThis is physically impossible.  Please fix the data.",
                    "\r\nHint: You can copy a label above, switch to PLUVIX and use Ctrl+F to find the link in PLUVIX "
                    "(paste the label into the PLUVIX find box - be careful not to copy leading or trailing spaces).",
                    "\r\n\r\nNote:  This report is now on the clipboard.  You can paste it into a word processor.  "
                    "This will help you find the links in PLUVIX.",
                    MB_OK);
        }

        // Group C: one walk over the elements.
        bool ownInflow = false;
        // These two flags remember an answer for the rest of the walk, so a question that concerns
        // many nodes is put once and not at each of them.
        bool outletLevelsAnswered = false;
        bool kuAnswered = false;
        for (cadshape* e = head; e; e = e->m_Next) {
            const char* name = e->GetName().c_str();
            if (e->m_IsNode) {
                auto* node = static_cast<Node*>(e);
                // An outlet is any node with no outgoing link. Overflow routes are kept in a
                // separate list, so such a node may still have one, and the rules below test that
                // list where it matters.
                const bool outlet = !node->m_OutgoingLink;
                // C1
                if (outlet && !outletLevelsAnswered && !g_RunStorms.IsEmpty() && !g_EnsembleMode) {
                    const CStorm* first = g_RunStorms.GetHead();
                    if (first && !first->m_Ari.empty()) {
                        // The level that goes with the first storm of the run is compared with the
                        // levels for later storms in the full list that have the same m_Ari. With
                        // the first storm at position 2, entries 3 onwards are compared and 0 to 2
                        // are not. A negative position switches the comparison off.
                        const int position = StormPosition(first);
                        const float level = TailwaterLevel(*node, position);
                        int k = 0;
                        bool differs = false;
                        for (const CStorm* storm : g_StormList) {
                            if (k > position && position >= 0 && storm && storm->m_Ari == first->m_Ari &&
                                TailwaterLevel(*node, k) != level)
                                differs = true;
                            // The counter moves on for null entries too, because k has to stay
                            // equal to the position in the list that TailwaterLevel is given.
                            ++k;
                        }
                        if (differs) {
                            if (AskYes(Format("Warning: Different fixed water levels are specified at %s for different "
                                              "duration %s year storms.  This is probably an error.  Do you want to "
                                              "stop and fix this (edit the data for %s)?",
                                              name, first->m_Ari.c_str(), name)))
                                return 0;
                            outletLevelsAnswered = true;
                        }
                    }
                }
                // C2
                if (HasOwnInflow(*node)) ownInflow = true;
                // C3
                if (e->m_Kind == kKindBridge && Unsteady()) {
                    const auto* bridge = dynamic_cast<const CBridge*>(e);
                    if (bridge && bridge->m_ExpectedMaximumFlow.empty()) {
                        Error(Format("Please edit the data for %s and provide the simplified flow properties.", name));
                        return 0;
                    }
                }
                // C4 to C6
                if (outlet && e->m_Kind == kKindDetentionBasin) {
                    // A basin that is an outlet enters this branch even when it passes, so the
                    // limits on incoming conduits below do not apply to it. Either a link or any
                    // entry in the list of routes satisfies the rule.
                    if (Unsteady() && node->m_OutgoingRoutes.IsEmpty()) {
                        Error(Format("Detention basins (eg %s) must have an outlet pipe or overflow route.  It could be "
                                     "a high level overflow route that will never flow.  Please provide one.",
                                     name));
                        return 0;
                    }
                } else if (outlet && Lite() && CountIncomingConduits(*node) > 1) {
                    // Lite refuses a second incoming conduit at an outlet whatever routes leave
                    // it. The full unsteady model, in the next branch, accepts several as long as
                    // a route leaves the node, which is why only its message suggests drawing one.
                    Error(Format("With the Lite hydraulic model, outlet nodes (eg %s) can have only one incoming pipe "
                                 "or channel.  ",
                                 name) +
                          "Please provide a separate node for each incoming pipe or channel at these locations.");
                    return 0;
                } else if (outlet && FullUnsteady() && node->m_OutgoingRoutes.IsEmpty() &&
                           CountIncomingConduits(*node) > 1) {
                    Error(Format("With the Full Usnteady hydraulic model, outlet nodes (eg %s) can have only one "
                                 "incoming pipe or channel.  ",
                                 name) +
                          "Please provide a separate node for each incoming pipe or channel at these locations, or "
                          "draw an overflow route to an outlet node.");
                    return 0;
                }
                // C7 to C15
                auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr;
                if (pit && Unsteady()) {
                    // The pit rules from here run only under an unsteady model. ByModel relies on
                    // this: it looks at the Lite flag alone and would give the full unsteady
                    // wording under the basic model.
                    if (pit->m_PitKind == CPit::kIlludas) {
                        Error(Format(ByModel("The LIte hydraulic model will not handle Illudas pits (eg %s).  Please "
                                             "change these to sag pits.",
                                             "The Full Unsteady hydraulic model will not handle Illudas pits (eg %s).  "
                                             "Please change these to sag pits."),
                                     name));
                        return 0;
                    }
                    // The format is one setting for the whole program, but it is tested only when
                    // a pit is met, so a network without pits can run with the old data.
                    if (g_PitDataFormat == 0) {
                        Error(ByModel("The Lite hydraulic model will not handle old pit inlet data (VCAP1 etc).  Please "
                                      "use the basic (superseded) hydraulic model or update the pit data base.",
                                      "The Full Unsteady hydraulic model will not handle old pit inlet data (VCAP1 "
                                      "etc).  Please use the basic (superseded) hydraulic model or update the pit data "
                                      "base."));
                        return 0;
                    }
                    // The index is checked against the list before use, since it may be negative
                    // or past the end. The family is then null and the repair of the size is
                    // skipped.
                    const CPitFamily* family =
                        pit->m_FamilyIndex >= 0 && pit->m_FamilyIndex < static_cast<int>(g_PitFamilyList.size())
                            ? g_PitFamilyList[static_cast<std::size_t>(pit->m_FamilyIndex)].get()
                            : nullptr;
                    if (family && family->GetSizeCount() > 0 && pit->m_SizeIndex >= family->GetSizeCount()) {
                        Error(Format("Pit size for %s is corrupted.  Set to smallest size for now.  You should check it.",
                                     name));
                        // Sizes count from 0, so with 4 sizes an index of 4 is already out of
                        // range. The user is told, the smallest size is put in and the run goes
                        // on. The repair comes before GetPitSize is called, so that the capacity
                        // rule is applied to the pit as corrected.
                        pit->m_SizeIndex = 0;
                    }
                    // The second entry is read only when the table has at least two. A value of
                    // exactly 0.5 passes.
                    if (const CPitSize* size = pit->GetPitSize();
                        size && size->m_SagCapacity.size() >= 2 && static_cast<double>(size->m_SagCapacity[1]) > 0.5) {
                        Error(Format("ERROR: %s has suspect sag pit data.  Please edit the pit data base and use the sag "
                                     "pit wizard to produce realistic inlet capacity data.",
                                     name));
                        return 0;
                    }
                    CConveyance* out = pit->m_OutgoingLink;
                    if (out && IsChannel(out->m_Kind)) {
                        Error(Format("You cannot have channels out of pits (e.g. %s)", out->GetName().c_str()));
                        return 0;
                    }
                    // Only circular pipes are tested, by a diameter below 20. The diameter is in
                    // millimetres, as the division by 1000 in the short pipe rule shows, so real
                    // pipes are well clear of the limit.
                    if (auto* pipe = out && out->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(out) : nullptr;
                        pipe && pipe->m_Shape == CPipe::kShapeCircular && static_cast<double>(pipe->m_Diameter) < 20.0) {
                        Error(std::string(ByModel("The Lite hydraulic model will not handle small dummy pipes out of "
                                                  "pits.",
                                                  "The Full Unsteady hydraulic model will not handle small dummy pipes "
                                                  "out of pits.")) +
                              Format(" %s appears to be such a dummy pipe.  Please delete this pipe and replace %s with a "
                                     "small detention basin, or a node with fixed water level.",
                                     pipe->GetName().c_str(), name));
                        return 0;
                    }
                    // Both the method and the factor must already be in the form these models use,
                    // or the pit is changed. The factor is compared as a number, so "1" and "1.0"
                    // are equally acceptable.
                    if (pit->m_PartFullMethod != CPit::kMultiplyKu || TextToDouble(pit->m_FactorText) != 1.0) {
                        if (!kuAnswered) {
                            if (!AskYes(ByModel(
                                    "The Lite hydraulic model cannot handle pits with constant shock losses, or the QUDM "
                                    "method, or K values different to the full flow K value.  All such pit data will be "
                                    "changed.  This will affect future runs with the standard Pluvix engine as well.  OK "
                                    "to proceed?",
                                    "The Full Unsteady hydraulic model cannot handle pits with constant shock losses, or "
                                    "the QUDM method, or K values different to the full flow K value.  All such pit data "
                                    "will be changed.  This will affect future runs with the standard Pluvix engine as "
                                    "well.  OK to proceed?")))
                                return 0;
                            kuAnswered = true;
                        }
                        // One Yes covers every later pit in the walk. The factor is held as text
                        // and as a number, and both have to be set, or the text would disagree
                        // with the value. The document is marked as modified because this edits
                        // the user's data; the edit remains even if a later rule stops the run.
                        pit->m_PartFullMethod = CPit::kMultiplyKu;
                        pit->m_FactorText = "1";
                        pit->m_FactorValue = 1.0f;
                        if (analysis.m_Document) analysis.m_Document->SetModifiedFlag(true);
                    }
                    // An on-grade pit with unlimited inlet capacity is accepted if it has a
                    // bolt-down lid, and Lite accepts it either way.
                    if (FullUnsteady() && pit->m_PitKind == CPit::kOnGrade && !pit->BoltDownLid() &&
                        pit->HasInfiniteInletCapacity()) {
                        Error(Format("The Full Unsteady hydraulic model cannot handle on-grade pits with unlimited inlet "
                                     "capacity such as %s.  Please use a different pit type or change the data in the "
                                     "pit data base using the wizard.",
                                     name));
                        return 0;
                    }
                } else if (pit && !Unsteady() && pit->m_PitKind == CPit::kSag && pit->m_HasPondTable) {
                    Error(Format("ERROR:  The basic hydraulic model cannot handle pits (e.g. %s) using a table of Elev vs "
                                 "Area for the pond data.  We recommend you use the Lite hydraulic model instead or "
                                 "change the pit pond data to simple geometry.",
                                 name));
                    return 0;
                }
            } else if (e->m_IsLink) {
                auto* link = static_cast<CConveyance*>(e);
                Node* up = link->m_UpstreamNode;
                Node* down = link->m_DownstreamNode;
                auto kindIs = [](const Node* node, int kind) { return node && node->m_Kind == kind; };
                // C16
                if (IsChannel(e->m_Kind) && kindIs(down, kKindPit)) {
                    // This stops at the first channel that enters a pit. Group G has a wider rule
                    // of the same sort, which also covers the Rational Method and other link kinds
                    // such as multi channels.
                    Error(Format("You cannot have channels into pits (e.g. %s)", name));
                    return 0;
                }
                if (Unsteady()) {
                    const bool device = e->m_Kind == kKindOrifice || e->m_Kind == kKindWeir;
                    if (device && (kindIs(up, kKindBridge) || kindIs(down, kKindBridge))) {
                        Error(Format("ERROR: %s cannot connect to a bridge.", name));
                        return 0;
                    }
                    if (e->m_Kind == kKindOrifice && (kindIs(up, kKindHeadwall) || kindIs(down, kKindHeadwall))) {
                        Error(Format("ERROR: %s cannot connect to a headwall.", name));
                        return 0;
                    }
                    if (kindIs(up, kKindPit)) {
                        const double surface = TextToDouble(up->m_SurfaceLevelText);
                        // The very low start means "nothing to compare". Links that are neither
                        // orifices nor weirs, and parabolic weirs, keep it and can never be above
                        // the surface.
                        double top = -1.0e30;
                        if (const auto* orifice = e->m_Kind == kKindOrifice ? dynamic_cast<const COrifice*>(e) : nullptr)
                            top = static_cast<double>(orifice->m_CrestLevel) + TextToDouble(orifice->m_Diameter) / 1000.0;
                        if (const auto* weir = e->m_Kind == kKindWeir ? dynamic_cast<const CWeir*>(e) : nullptr;
                            weir && weir->m_WeirType != kWeirParabolic)
                            top = TextToDouble(weir->m_WeirCrestLevel);
                        if (top > surface) {
                            Error(Format("ERROR: %s cannot be higher than the surface level at %s.", name,
                                         up->GetName().c_str()));
                            return 0;
                        }
                    }
                } else if ((g_RunPurpose == 7 || g_RunPurpose == 8) && e->m_Kind > kKindPump) {
                    // Under the basic model, link kinds numbered after the pump are refused, again
                    // by the order of the constants. Only purposes 7 and 8 are concerned; a pump
                    // itself passes.
                    Error("Error:  Weirs and orifices are not permitted in the basic (superseded) hydraulic model.  "
                          "Please use the Lite or Full Unsteady hydraulic models.");
                    return 0;
                }
            }
        }
        // C22
        if (!g_RunStorms.IsEmpty() && !ownInflow) {
            // Flow must come from somewhere: a node with inflow of its own, or one storm of the
            // run with an ordinate above 0.0001. A storm of zero rainfall is therefore accepted
            // when some node has a base flow. An empty run list is not judged here.
            bool rain = false;
            for (const CStorm* storm : g_RunStorms)
                if (storm)
                    for (float value : storm->m_Pattern)
                        if (static_cast<double>(value) > 0.0001) rain = true;
            if (!rain) {
                Error("Please specify some Rainfall Data under the Project menu item, then try again.");
                return 0;
            }
        }
    }

    // Group D: every element named exactly "Outlet" after the first gets a number of its own, one
    // that no element of any kind has, in any letter case (an element found by name must be found
    // once).
    const auto nameTaken = [head](const std::string& name) {
        // The walk reads the names as they are at that moment, so a number given to one outlet
        // already counts as taken for the next.
        for (const cadshape* e = head; e; e = e->m_Next)
            if (NamesEqualIgnoringCase(e->m_Name, name)) return true;
        return false;
    };
    int outlets = 0;
    for (cadshape* e = head; e; e = e->m_Next) {
        if (e->m_Name != "Outlet") continue;
        if (++outlets < 2) continue;
        // The search starts at the count of outlets so far and goes up. With three elements named
        // "Outlet" and another named "OUTLET2", the first keeps its name, the second finds 2 taken
        // and becomes "Outlet3", and the third finds 3 taken and becomes "Outlet4".
        int k = outlets;
        while (nameTaken(Format("Outlet%d", k))) ++k;
        e->SetName(Format("Outlet%d", k));
    }

    // Group E: bridges.
    for (cadshape* e = head; e; e = e->m_Next) {
        if (e->m_Kind != kKindBridge) continue;
        const auto* bridge = static_cast<const Node*>(e);
        const std::string& name = e->GetName();
        // The missing link is ruled out before its kind is read on the next step. This group runs
        // under every hydraulic model and also with the Rational Method.
        if (!bridge->m_OutgoingLink) {
            Error(Format("ERROR: You must have a channel downstream of a bridge.  See %s.", name.c_str()));
            return 0;
        }
        if (bridge->m_OutgoingLink->m_Kind == kKindMultiChannel) {
            Error(Format("ERROR: You cannot have a multi channel immediately downstream of a bridge.  See %s.",
                         name.c_str()));
            return 0;
        }
        const int incoming = bridge->m_IncomingLinks.GetCount();
        // The head is taken only when there is exactly one incoming link. None, a null entry or a
        // link that is not a channel gives the message about a missing channel; two or more give
        // the other message, whatever their kinds.
        const CConveyance* only = incoming == 1 ? bridge->m_IncomingLinks.GetHead() : nullptr;
        if (incoming == 0 || (incoming == 1 && (!only || !IsChannel(only->m_Kind)))) {
            ErrorWithIcon("ERROR: Bridge " + name + " must have a channel upstream.");
            return 0;
        }
        if (incoming > 1) {
            ErrorWithIcon("ERROR: Bridge " + name + " must have only one channel upstream.");
            return 0;
        }
    }

    // Group F: one overflow route from a node under the basic and Lite models.
    if (!FullUnsteady()) {
        for (cadshape* e = head; e; e = e->m_Next) {
            // Culverts and detention basins may have several overflow routes under any model. For
            // other nodes the second route stops the run, and the first such node found is the
            // only one named.
            if (!e->m_IsNode || e->m_Kind == kKindCulvert || e->m_Kind == kKindDetentionBasin) continue;
            if (CountOutgoingOverflowRoutes(*static_cast<Node*>(e)) <= 1) continue;
            const std::string& name = e->GetName();
            const auto* pit = e->m_Kind == kKindPit ? dynamic_cast<const CPit*>(e) : nullptr;
            // On-grade pits get a message of their own; other nodes share the one below. There the
            // purpose chooses the advice: below 7 it is a design run, so the user is told to add
            // the extra routes once the design is complete.
            if (pit && pit->m_PitKind == CPit::kOnGrade) {
                Error("ERROR: You cannot have more than one overflow route from an on-grade pit (eg " + name +
                      ") with the Pluvix Lite model.  The Full Unsteady hydraulic model allows 2 or more overflow "
                      "routes from an on-grade pit.");
                return 0;
            }
            Error("ERROR: You cannot have more than one overflow route from a pit or node (eg " + name +
                  ") with the basic (superseded) hydraulic model" +
                  (g_RunPurpose < 7 ? " which is used during Design runs.  You can add extra overflow routes and use "
                                      "the Full Unsteady hydraulic model after the design is complete"
                                    : ". You can however use the Full Unsteady hydraulic model with extra overflow "
                                      "routes at various levels") +
                  ".  \n\nPlease delete all but one overflow route to run the basic (superseded) or Lite Hydraulic "
                  "model.");
            return 0;
        }
    }

    // Group G: every link; each rule speaks and the walk goes on.
    bool refused = false;
    // Short pipes are collected in this walk but reported by group H, so they are mentioned only
    // when no link was refused outright.
    std::string shortPipes;
    for (cadshape* e = head; e; e = e->m_Next) {
        if (!e->m_IsLink) continue;
        auto* link = static_cast<CConveyance*>(e);
        const char* name = e->GetName().c_str();
        Node* up = link->m_UpstreamNode;
        Node* down = link->m_DownstreamNode;
        // A pump with no upstream node is not judged by this rule. Here and below the flag is set
        // instead of returning, so one run shows the user every bad link, and one link can give
        // several messages.
        if (e->m_Kind == kKindPump && up && up->m_Kind != kKindDetentionBasin) {
            Error(Format("%s can only pump out of a detention basin (nothing else).", name));
            refused = true;
        }
        if (auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr) {
            double shortest = 0.0;
            if (pipe->m_Shape == CPipe::kShapeRectangular) {
                // The area is brought up to date in this walk for later use, even if the run is
                // then refused. Width and height are multiplied without conversion, so they are in
                // metres, and three heights compare directly with the length.
                pipe->m_BarrelArea = pipe->m_Width * pipe->m_Height;
                shortest = 3.0 * static_cast<double>(pipe->m_Height);
            } else {
                const double d = pipe->m_Diameter;
                // The diameter is in millimetres, and dividing by 4000000 combines the 4 of the
                // circle formula with the square of 1000. A diameter of 375 gives an area of about
                // 0.110 and a shortest length of 1.125, so a pipe 1 long is listed.
                pipe->m_BarrelArea = static_cast<float>(3.14159 * d * d / 4000000.0);
                shortest = 3.0 * d / 1000.0;
            }
            if (shortest > static_cast<double>(pipe->m_Length)) shortPipes += pipe->GetName() + ", ";
        }
        // A link that starts and ends at the same node cannot be seen on the drawing, so the
        // message names the node that covers it. Two missing ends are not treated as the same
        // node.
        if (up && up == down) {
            Error(Format("%s is very short and is hidden under %s.  Please fix this error and try again.  You may need to "
                         "move %s and zoom in.",
                         name, up->GetName().c_str(), up->GetName().c_str()));
            refused = true;
        }
        const int kind = e->m_Kind;
        // These are the link kinds that may enter a pit; anything else is refused, so a new link
        // kind has to be added here before it can end at one.
        const bool entersPit = kind == kKindPipe || kind == kKindOverflowRoute || kind == kKindPump ||
                               kind == kKindOrifice || kind == kKindWeir;
        if (!entersPit && down && down->m_Kind == kKindPit) {
            Error(Format("Pit %s cannot have channels leading into it.  Please fix this error and try again.",
                         down->GetName().c_str()));
            refused = true;
        }
        if (kind == kKindPipe && down && down->m_Kind == kKindHeadwall) {
            Error(Format("ERROR: Pipes cannot have a headwall as their downstream node.  %s needs a node, pit or "
                         "detention basin at its downstream end.  You may need to provide a short dummy channel from "
                         "this node to the headwall.  Please fix this error and try again.",
                         name));
            refused = true;
        }
    }
    // The refusal waits until the walk is over, when the messages for all the links have been
    // shown.
    if (refused) return 0;

    // Group H: very short pipes under the unsteady models.
    if (Unsteady() && !shortPipes.empty()) {
        std::string text = "The following pipes are very short: " + shortPipes +
                           ".  Friction effects are negligible in such short pipes and the unsteady flow equations do "
                           "not apply well.  It is recommended that you either remove the pipe(s) or lengthen them "
                           "(make Length >= 3 x Diameter, or 3 x Height for rectangular pipes).";
        // Under older procedures short pipes are only questioned, and a No lets the run go on.
        // From version 2012.079 they are refused. The basic model skips the rule, though the list
        // was built for it as well.
        if (g_ProceduresVersion < 2012.079) {
            if (AskYes(text + ".  Do you wish to adjust pipe details?")) return 0;
        } else {
            Error(text + ".  Please adjust pipe details.");
            return 0;
        }
    }
    return 1;
}
