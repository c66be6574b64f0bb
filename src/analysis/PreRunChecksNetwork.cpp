// The checks before a run that every hydraulic model needs whatever the data of its elements: the
// run's storms last some time, every pipe and channel has a length, and no chain of links leads the
// water back to where it started (the order of the nodes down the network has no place for a loop,
// and a node in one would drop out of the run with its runoff).

#include "analysis/PreRunChecks.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Messages.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <map>
#include <vector>

namespace {

// The links that lead out of a node in the order of the network: its outgoing link, its twin pipe,
// and those of its overflow routes and devices that hold their downstream node back.
std::vector<CConveyance*> OrderingLinksOutOf(const Node& node)
{
    std::vector<CConveyance*> links;
    if (node.m_OutgoingLink) links.push_back(node.m_OutgoingLink);
    if (node.m_TwinPipe) links.push_back(node.m_TwinPipe);
    for (CConveyance* route : node.m_OutgoingRoutes)
        if (route && LinkCountsForOrdering(*route)) links.push_back(route);
    return links;
}

// The first link (walking the nodes in container order, each node's links in the order above) that
// closes a loop: its downstream node is one that the walk from the same start has passed and not
// yet left. Null when the links make no loop.
CConveyance* FindLinkClosingLoop(const shapelist& network)
{
    enum State { kUnseen, kOnPath, kDone };
    std::map<const Node*, State> state;
    struct Step {
        Node* node;
        std::vector<CConveyance*> links;
        std::size_t next = 0;
    };
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        auto* start = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
        if (!start || state[start] != kUnseen) continue;
        std::vector<Step> path{{start, OrderingLinksOutOf(*start)}};
        state[start] = kOnPath;
        while (!path.empty()) {
            Step& step = path.back();
            if (step.next == step.links.size()) {
                state[step.node] = kDone;
                path.pop_back();
                continue;
            }
            CConveyance* link = step.links[step.next++];
            Node* down = link->m_DownstreamNode;
            if (!down) continue;
            const State seen = state[down];
            if (seen == kOnPath) return link;
            if (seen == kDone) continue;
            state[down] = kOnPath;
            path.push_back({down, OrderingLinksOutOf(*down)});
        }
    }
    return nullptr;
}

bool HasLength(const CConveyance& link) { return link.m_Length > 0.0f; }

} // namespace

int CPreRunChecks::CheckRunStormDurations()
{
    for (const CStorm* storm : g_RunStorms) {
        if (!storm || storm->m_Duration > 0.0f) continue;
        AfxMessageBox(Format("ERROR:  The storm %s lasts 0 minutes.  Please give it a duration (under Project/Rainfall "
                             "data) or leave it out of the storms to run, then try again.",
                             storm->m_Name.c_str()));
        return 0;
    }
    return 1;
}

int CPreRunChecks::CheckNetworkLinks()
{
    const shapelist* network = Analysis().m_Network;
    if (!network) return 1;
    for (cadshape* e = network->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindPipe && e->m_Kind != kKindChannel && e->m_Kind != kKindIrregularChannel) continue;
        const auto* link = dynamic_cast<const CConveyance*>(e);
        if (!link || HasLength(*link)) continue;
        AfxMessageBox(Format("ERROR:  %s has a length of 0.  Please specify its length, then try again.",
                             link->GetName().c_str()));
        return 0;
    }
    if (const CConveyance* link = FindLinkClosingLoop(*network)) {
        const std::string up = link->m_UpstreamNode ? link->m_UpstreamNode->GetName() : std::string();
        const std::string down = link->m_DownstreamNode ? link->m_DownstreamNode->GetName() : std::string();
        AfxMessageBox(Format("ERROR:  The links of the network go round in a loop through %s (from %s to %s): the water "
                             "comes back to where it started.  PLUVIX cannot analyse links that go round in circles.  "
                             "Please reverse or delete one of the links of the loop, then try again.",
                             link->GetName().c_str(), up.c_str(), down.c_str()));
        return 0;
    }
    return 1;
}
