// The parts of the project file that belong to other subsystems' lists, and the element name
// counters the file keeps.

#include "app/VessaDoc.h"

#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "overflow/Globals.h"
#include "platform/Archive.h"
#include "structures/Globals.h"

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
    if (ar.IsStoring()) {
        ar << std::int32_t(0);
        return;
    }
    if (ar.ReadInt() > 0) ar.ThrowError(CArchiveException::generic, "saved long sections");
}

void CVessaDoc::SerializeBackgroundShapes(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(0);
        return;
    }
    if (ar.ReadCount(2) > 0) ar.ThrowError(CArchiveException::generic, "a background drawing");
}

void CVessaDoc::DeleteBackgroundShapes() {}
void CVessaDoc::UpgradeHeadwallOverflows() {}
void CVessaDoc::CheckOverflowRouteLengths() {}
void CVessaDoc::RecomputeBasinVolumes() {}
