/*
 * Holds three routines on shared project data: picking ensemble storms by their texts, renumbering
 * cross sections together with the routes that refer to them, and setting water levels along the
 * pipes. They work directly on the global lists or on the objects passed in, and hand back no
 * status.
 */
#include "app/ProjectData.h"

#include "analysis/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <vector>

void CollectMatchingStorms(CSafePtrList<CStorm>& list, const std::string& aep, const std::string& duration)
{
    list.RemoveAll();
    if (!g_EnsembleStormList) return;
    POSITION pos = g_EnsembleStormList->GetHeadPosition();
    while (pos) {
        CStorm* storm = g_EnsembleStormList->GetNext(pos);
        if (storm && storm->m_Aep == aep && storm->m_DurationText == duration) list.AddTail(storm);
    }
}

void RenumberCrossSectionIds(CCrossSectionList& sectionList, shapelist* shapes)
{
    std::vector<int> oldIds;
    oldIds.reserve(sectionList.size());
    for (std::size_t i = 0; i < sectionList.size(); ++i) {
        // The old ids are kept because the routes still refer to them. With old ids 7 and 3, a
        // route holding 3 finds it at index 1 and gets the new id 1.
        oldIds.push_back(sectionList[i] ? sectionList[i]->m_Id : -1);
        if (sectionList[i]) sectionList[i]->m_Id = static_cast<int>(i);
    }
    if (!shapes) return;
    for (cadshape* e = shapes->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindOverflowRoute) continue;
        auto* route = dynamic_cast<COverflowRoute*>(e);
        if (!route || route->m_SectionId < 0) continue;
        for (std::size_t i = 0; i < oldIds.size(); ++i) {
            if (sectionList[i] && oldIds[i] == route->m_SectionId) {
                route->m_SectionId = static_cast<int>(i);
                // Stopping matters beyond keeping the first match: with old ids 7, 3, 1 a route
                // changed from 3 to 1 would match again at index 2 and end up as 2.
                break;
            }
        }
    }
}

void SetPitOutletWaterLevels(POSITION start)
{
    POSITION position = start ? start : g_OrderedNodes.GetTailPosition();
    while (position) {
        // Walking backwards sets a downstream node's level before the node above it uses that
        // level, provided the list runs from upstream to downstream.
        Node* node = g_OrderedNodes.GetPrev(position);
        if (!node || !node->m_OutgoingLink || node->m_OutgoingLink->m_Kind != kKindPipe) continue;
        auto* pipe = dynamic_cast<CPipe*>(node->m_OutgoingLink);
        Node* downstream = pipe ? pipe->m_DownstreamNode : nullptr;
        if (!downstream) continue;
        const float flow = pipe->m_LargestPeakFlow;
        const CConveyance* below = downstream->m_OutgoingLink;
        if (!below || below->m_Kind != kKindPipe)
            downstream->m_WaterLevel = pipe->ComputeCriticalLevel(flow, pipe->m_DownstreamInvert);
        int runsFull = 1;
        node->m_WaterLevel =
            pipe->ComputeUpstreamHgl(downstream->m_WaterLevel, flow) + pipe->ComputeInletHeadLoss(flow, runsFull, 0.0f);
    }
}
