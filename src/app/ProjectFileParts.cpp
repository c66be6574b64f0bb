// The parts of the project file that belong to other subsystems' lists, and the element name
// counters the file keeps.

#include "app/VessaDoc.h"

#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "overflow/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdlib>
#include "structures/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "structures/DetentionBasin.h"
#include "view/BkgShape.h"
#include "view/LongSection.h"

// The position of each address is also the index of its value in NameCounters(), so inserting or
// moving an entry shifts the values there too. The array size is part of both return types and
// must grow with the list.
std::array<int*, 12> NameCounterAddresses()
{
    return {&g_BridgeCounter,       &g_CatchmentNameCounter,       &g_ChannelNameCounter,
            &g_CircularChannelNameCounter, &g_BasinNameCounter,    &g_CulvertNameCounter,
            &g_IrregularChannelNameCounter, &g_MultiChannelNameCounter, &g_NodeNameCounter,
            &g_OverflowRouteNameCounter, &g_PipeNameCounter,       &g_PitNameCounter};
}

// Copies the current values through the addresses, so the result is a snapshot: a counter raised
// afterwards does not show in it. To change a counter, go through NameCounterAddresses().
std::array<int, 12> NameCounters()
{
    std::array<int, 12> values{};
    const auto addresses = NameCounterAddresses();
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = *addresses[i];
    return values;
}

// The leading :: selects the free function. Without it the name would resolve to this member,
// which would call itself without end. The two background-shape members below depend on the same
// prefix.
void CVessaDoc::SerializeLongSections(CArchive& ar)
{
    ::SerializeLongSections(ar);
}

void CVessaDoc::SerializeBackgroundShapes(CArchive& ar)
{
    ::SerializeBackgroundShapes(ar);
}

void CVessaDoc::DeleteBackgroundShapes()
{
    ::DeleteBackgroundShapes();
}

void CVessaDoc::CheckOverflowRouteLengths()
{
    // The list pointer can be null, and then there is nothing to check.
    if (!g_ShapeList) return;
    // A route has to pass two tests, the dynamic cast and the kind, so an object of a class
    // derived from COverflowRoute that carries another kind is passed over.
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (auto* route = dynamic_cast<COverflowRoute*>(e); route && e->m_Kind == kKindOverflowRoute)
            route->CheckDrawnLength();
}

// Scans the whole list first and decides afterwards, because the two findings lead to different
// messages and the first has priority. Only the last step, after the user accepts the defaults
// dialog, changes route data.
void CVessaDoc::UpgradeHeadwallOverflows()
{
    if (!g_ShapeList) return;
    bool headwallWithoutRoute = false;
    bool routeFromHeadwall = false;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) {
        if (e->m_Kind == kKindHeadwall) {
            // One headwall with no outgoing route is enough to set the flag, whatever the other
            // headwalls have.
            if (const auto* headwall = dynamic_cast<const Node*>(e); headwall && headwall->m_OutgoingRoutes.IsEmpty())
                headwallWithoutRoute = true;
        } else if (e->m_Kind == kKindOverflowRoute) {
            const auto* route = dynamic_cast<const CConveyance*>(e);
            if (route && route->m_UpstreamNode && route->m_UpstreamNode->m_Kind == kKindHeadwall)
                routeFromHeadwall = true;
        }
    }
    // This case ends the method. With two headwalls, one with a route and one without, the user
    // sees only this notice and is not offered default data for the existing route.
    if (headwallWithoutRoute) {
        AfxMessageBox("As from Version 2004.29 PLUVIX can calculate depth of overflow from headwalls.  You will need "
                      "to add overflow routes to headwalls for PLUVIX to do this.\n\n",
                      MB_OK);
        return;
    }
    // m_Restoring suppresses the question and the dialog, but not the notice above, which has been
    // dealt with by now.
    if (!routeFromHeadwall || m_Restoring) return;
    const int answer = AfxMessageBox(
        "As from Version 2004.29 PLUVIX can calculate depth of overflow from headwalls.  You will need to provide "
        "additional weir (or table) data for all existing overflow routes from headwalls.\n\nYou can provide default "
        "data for all such overflow routes or you can edit each one manually.  Would you like to edit each one "
        "manually?",
        MB_YESNO);
    // Yes means editing by hand, so the routes stay as they are. Cancelling the dialog below has
    // the same effect.
    if (answer == IDYES) return;
    CHeadwallOverflowDefaults defaults;
    if (DialogService().RunDialog("CHeadwallOverflowDefaultsDlg", defaults) != IDOK) return;
    ApplyHeadwallOverflowDefaults(defaults);
}

// Overwrites the spill data of each overflow route that starts at a headwall, including data
// entered earlier. Routes from other nodes, or with no upstream node, are skipped.
void CVessaDoc::ApplyHeadwallOverflowDefaults(const CHeadwallOverflowDefaults& defaults)
{
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) {
        auto* route = dynamic_cast<COverflowRoute*>(e);
        if (!route || e->m_Kind != kKindOverflowRoute || !route->m_UpstreamNode ||
            route->m_UpstreamNode->m_Kind != kKindHeadwall)
            continue;
        route->m_SpillMode = defaults.m_SpillMode;
        if (defaults.m_SpillMode == COverflowRoute::kSpillTable) {
            // The table is cut to the shorter column so that each level has a flow: five levels
            // with four flows give four rows, and the fifth level is dropped.
            const std::size_t rows = std::min(defaults.m_Levels.size(), defaults.m_Flows.size());
            route->m_SpillLevels.assign(rows, 0.0f);
            route->m_SpillFlows.assign(rows, 0.0f);
            for (std::size_t i = 0; i < rows; ++i) {
                // The entries are text, and atof gives 0 for text that does not start with a
                // number, so such an entry becomes a 0 row instead of an error.
                route->m_SpillLevels[i] = static_cast<float>(std::atof(defaults.m_Levels[i].c_str()));
                route->m_SpillFlows[i] = static_cast<float>(std::atof(defaults.m_Flows[i].c_str()));
            }
        } else if (defaults.m_SpillMode == COverflowRoute::kSpillWeir && !defaults.m_WeirCoefficient.empty()) {
            // The coefficient decides for both weir values. When it is empty, the route keeps its
            // coefficient and crest length, although its spill mode has already changed.
            route->m_WeirCoefficient = static_cast<float>(std::atof(defaults.m_WeirCoefficient.c_str()));
            route->m_CrestLength = static_cast<float>(std::atof(defaults.m_CrestLength.c_str()));
        }
        // Runs last, so that validation sees the new mode together with its table or weir values.
        route->ValidateData();
    }
}

void CVessaDoc::RecomputeBasinVolumes()
{
    if (!g_ShapeList) return;
    // As with the overflow routes, both class and kind must match before the basin is asked to
    // recompute.
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (auto* basin = dynamic_cast<CDetentionBasin*>(e); basin && e->m_Kind == kKindDetentionBasin)
            basin->RecomputeStoredVolume();
}
