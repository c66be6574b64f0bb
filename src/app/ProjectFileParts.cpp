// The parts of the project file that belong to other subsystems' lists, and the element name
// counters the file keeps.

#include "app/VessaDoc.h"

#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "overflow/Globals.h"
#include "platform/Archive.h"
#include "structures/Globals.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "view/BkgShape.h"
#include "view/LongSection.h"

std::array<int*, 12> NameCounterAddresses()
{
    return {&g_BridgeCounter,       &g_CatchmentNameCounter,       &g_ChannelNameCounter,
            &g_CircularChannelNameCounter, &g_BasinNameCounter,    &g_CulvertNameCounter,
            &g_IrregularChannelNameCounter, &g_MultiChannelNameCounter, &g_NodeNameCounter,
            &g_OverflowRouteNameCounter, &g_PipeNameCounter,       &g_PitNameCounter};
}

std::array<int, 12> NameCounters()
{
    std::array<int, 12> values{};
    const auto addresses = NameCounterAddresses();
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = *addresses[i];
    return values;
}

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
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (auto* route = dynamic_cast<COverflowRoute*>(e); route && e->m_Kind == kKindOverflowRoute)
            route->CheckDrawnLength();
}

// Headwalls and their overflow routes before headwall overflows were computed, and basins whose
// tables held volumes, are brought up to date when those elements join the program.
void CVessaDoc::UpgradeHeadwallOverflows() {}
void CVessaDoc::RecomputeBasinVolumes() {}
