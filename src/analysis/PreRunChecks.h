#pragma once
// The checks that every analysis run and both design runs pass the network through before any
// storm runs. Each check walks the element container from its head (newest element first), applies
// its chain of rules and returns 1 to let the run go on or 0 to stop it, after it has shown its own
// message. Several rules correct data on the way; those corrections stay whatever the outcome.
//
// The checks are operations of the run's analysis object (CNetworkAnalysis derives from
// CPreRunChecks): they reach the network and the document through it. They run on the
// user-interface thread, before any working copy exists, and touch only the master elements.

#include <string>
#include <vector>

class CNetworkAnalysis;

class CPreRunChecks {
public:
    // Runs the checks in order and stops at the first that returns 0; true only when all of them let
    // the run continue.
    bool RunPreRunChecks();

    // 1. Default hydrological model, the models of the sub-catchments, and the run's storms.
    int CheckHydrologicalModels();
    // Every storm of the run lasts some time: a storm of 0 minutes is named and stops the run.
    int CheckRunStormDurations();
    // Every pipe and channel has a length, and no chain of pipes, channels, streams and routed
    // overflow routes leads back to a node it started from (the network's order of nodes has no place
    // for a loop). The first link of 0 length, or a link that closes a loop, is named and stops the
    // run, in every hydraulic model.
    int CheckNetworkLinks();
    // 2. The rules that depend on the default hydrological model, the hydraulic model and the purpose.
    int CheckNetworkForModel();
    // 3. Pipes, channels and, under the unsteady models, overflow routes as links.
    int CheckConveyanceData();
    // 4. Headwalls and their outgoing pipes.
    int CheckHeadwallData();
    // 5. Pit sizes, inlets, outlets, initial inundation and the soffits of the pipes at pits.
    int CheckPitData();
    // 6. Pump cut-in levels against the floors of their basins.
    int CheckPumpData();
    // 7. Overflow routes.
    int CheckOverflowRouteData();
    // 8. The links into and out of plain nodes that carry storage-routing sub-catchments or multiple
    // channels.
    int CheckNodeInflowLinks();
    // 9. Detention basins with the spill levels of the routes that leave them.
    int CheckBasinData();

protected:
    CPreRunChecks() = default;
    ~CPreRunChecks() = default;

private:
    CNetworkAnalysis& Analysis();
};

// An extra bit of ShowNameListReport's box flags (outside every message box style): the box is shown
// before the report goes to the clipboard.
inline constexpr int kReportBoxBeforeClipboard = 0x10000000;

// The list report of the checks that collect the names of every offending element before they speak:
// the heading, each name with its separator (as given), then the closing sentence. With two or more
// names a copy with the hint appended goes to the clipboard as plain text and the box shows the report
// with the note appended; with one name the box shows the report alone and the clipboard is left
// alone. boxFlags is the message box style (with kReportBoxBeforeClipboard where the box comes first).
// Returns 0: the check stops.
int ShowNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                       const std::string& closing, const std::string& hint, const std::string& note,
                       int boxFlags);

// The same report for a rule that asks: boxOnly follows the closing sentence in the box (not on the
// clipboard), before the note. Returns the button pressed.
int AskNameListReport(const std::string& heading, const std::vector<std::string>& namesWithSeparators,
                      const std::string& closing, const std::string& boxOnly, const std::string& hint,
                      const std::string& note, int boxFlags);
