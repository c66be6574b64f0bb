// After each pressure solution of a basic-model step: the solved flows and heads go back into the
// pipes and nodes, every pit, headwall and basin decides whether it runs under outlet or inlet
// control and whether it floods, noise flows are cleared, and the nodes outside the pressure network
// are computed. The result says whether any node changed state, so that the step solves again.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/PressureNumber.h"
#include "analysis/RunSeries.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {


// The level at the downstream end of a pipe that does not run full there: the downstream node's
// level, or the lower of the critical and normal-depth levels of the flow when those are higher.
float FreeOutletLevel(CPipe& pipe, float flow, float downstreamLevel)
{
    // With an invert of 10.0, a critical level of 10.4 and a normal depth of 0.3, the free level
    // is 10.3: a downstream level of 10.1 gives 10.3, one of 10.6 stays 10.6.
    const float z = pipe.m_DownstreamInvert;
    return std::max(downstreamLevel, std::min(pipe.ComputeCriticalLevel(flow, z), pipe.ComputeNormalDepth(flow) + z));
}

} // namespace

bool CNetworkAnalysis::TakeBackPressureResults(int k, int r, float dt, const std::vector<float>& flows,
                                               const std::vector<float>& twinFlows, const std::vector<float>& heads)
{
    bool changed = false;
    // The step's ordered nodes, which SolveHglStep gathered for the run index.
    const std::vector<Node*>& nodes = m_HglStepNodes;
    // Number 0 means outside the network, so it reads as head 0, as does a number past the end of
    // heads.
    auto head = [&heads](int n) { return n > 0 && static_cast<std::size_t>(n) < heads.size() ? heads[static_cast<std::size_t>(n)] : 0.0f; };
    const bool rational = RationalMethodRun();
    std::vector<int>& numberAt = m_NumberAt;
    numberAt.resize(nodes.size());
    // The numbers are copied once by position, so the passes below can test a node or a listed
    // neighbour without going through the node itself.
    for (std::size_t position = 0; position < nodes.size(); ++position) numberAt[position] = PressureNumber(nodes[position]);

    // G. The solved flows and heads, downstream first.
    for (std::size_t position = nodes.size(); position-- > 0;) {
        const int n = numberAt[position];
        // A node under inlet control is looked at even when it has no number, because the test
        // below can put it back under outlet control.
        const bool inletControl = OutletControlAt(position) == 0;
        if (!n && !inletControl) continue;
        Node* node = nodes[position];
        CConveyance* outLink = node->m_OutgoingLink;
        if (inletControl && outLink && outLink->m_DownstreamNode) {
            const int dsNumber = PressureNumber(outLink->m_DownstreamNode);
            // Water backing up from below drowns the inlet: with a downstream head of 10.000, a
            // level of 10.001 goes back to outlet control and a level of 10.003 stays under inlet
            // control.
            if (dsNumber && SeriesAt(node->m_LevelSeries, k) < head(dsNumber) + 0.002f) {
                m_OutletControl[position] = 1;
                changed = true;
            }
        }
        if (!n) continue;
        // The node's values now come from the solution: what it read outside the network is void.
        m_OutsideNodeReadings[position].serial = -1;
        // The solution passes all that reaches a pit in the network: what the pit's own level put
        // into its pond before the solution is not stored as well.
        if (auto* pit = node->m_Kind == kKindPit ? ElementAs<CPit>(node) : nullptr) {
            if (SavedPondVolume(position)) pit->m_StoredVolume = m_SavedPondVolumes[position];
        }
        CPipe* out = AsPipe(outLink);
        // A numbered node whose outlet is not a pipe gets no flow or level from this pass.
        if (!out) continue;
        Node* ds = out->m_DownstreamNode;
        const int dsNumber = PressureNumber(ds);
        const int nb = std::max(out->m_Barrels, 1);
        // The solution holds the flow of one barrel in thousandths of the series unit: 150 with
        // two barrels becomes 0.3.
        const float q = static_cast<float>(nb) * flows[static_cast<std::size_t>(n)] / 1000.0f;
        SetSeriesAt(out->m_CurrentSeries, k, q);
        // The normal depth and the entry loss of the full pipe for the solved flow are each worked
        // out once here and used wherever the step needs them again.
        const float normalDepth = out->ComputeNormalDepth(q);
        // From here h is built up as the level the pipe's own inlet asks for, starting from normal
        // depth and then limited from several sides, to be compared with the solved head.
        float h = normalDepth + out->m_UpstreamInvert;
        int full = 0;
        (void)out->ComputeInletHeadLoss(q, full, 0.0f);
        // A downstream node in the network has a solved head to use. One outside it is worked out
        // only in a later pass, so its level of the previous step stands in; at step 0 there is
        // none and this limit is left out.
        if (dsNumber)
            h = std::min(h, out->ComputeUpstreamHgl(head(dsNumber), q));
        else if (k > 0 && ds)
            h = std::min(h, out->ComputeUpstreamHgl(SeriesAt(ds->m_LevelSeries, k - 1), q));
        h += out->ComputeInletHeadLoss(q, full, h - out->m_UpstreamInvert);
        int fullFlag = 1;
        const float fullEntryLoss = out->ComputeInletHeadLoss(q, fullFlag, 0.0f);
        // The inlet level is held to a full barrel plus its entry loss: invert 10.0, height 0.6
        // and loss 0.05 give at most 10.65. A pit without a bolted lid is also held to its surface
        // plus ponding depth.
        h = std::min(h, BarrelHeight(*out) + out->m_UpstreamInvert + fullEntryLoss);
        if (node->m_Kind == kKindPit && !BoltedDown(*node))
            h = std::min(h, node->RunSurfaceLevel() + node->GetPondingDepth(-1.0f, r, k));
        const float solved = head(n);
        // When the inlet needs more head than the network solved, the inlet governs. The node
        // takes the higher of the two levels, and the step is told to solve again.
        if (h > solved) {
            m_OutletControl[position] = 0;
            changed = true;
        }
        SetSeriesAt(node->m_LevelSeries, k, std::max(h, solved));
        const float level = SeriesAt(node->m_LevelSeries, k);
        if (OutletControlAt(position) == 1) {
            // Under outlet control the pipe's upstream level lies one full-pipe entry loss below
            // the node: level 10.65 and loss 0.05 give 10.60.
            const float hgl = level - fullEntryLoss;
            SetSeriesAt(node->m_SeriesB, k, hgl);
            SetSeriesAt(out->m_RunUpstreamLevels, k, hgl);
            if (!dsNumber && ds) SetSeriesAt(out->m_RunDownstreamLevels, k, FreeOutletLevel(*out, q, SeriesAt(ds->m_LevelSeries, k)));
        } else {
            float hgl = 0.0f;
            if (dsNumber) {
                // Under inlet control the grade line is friction on top of the downstream head,
                // but not lower than the normal-depth level: head 10.2 plus friction 0.3 gives
                // 10.5, unless normal depth puts it higher.
                hgl = std::max(out->ComputeFrictionLoss(q) + head(dsNumber), normalDepth + out->m_UpstreamInvert);
            } else {
                const float downstream = FreeOutletLevel(*out, q, ds ? SeriesAt(ds->m_LevelSeries, k) : out->m_DownstreamInvert);
                SetSeriesAt(out->m_RunDownstreamLevels, k, downstream);
                hgl = out->ComputeUpstreamHgl(downstream, q);
            }
            SetSeriesAt(node->m_SeriesB, k, hgl);
            SetSeriesAt(out->m_RunUpstreamLevels, k, hgl);
            // A grade line above the basin's own water level means the pipe below controls after
            // all. This can reverse the switch to inlet control made a few lines earlier in the
            // same pass.
            if (node->m_Kind == kKindDetentionBasin && hgl > level) {
                m_OutletControl[position] = 1;
                changed = true;
            }
        }
        // The twin shares the node's number but reads its flow from twinFlows and uses its own
        // barrel count. If its series holds -980000 or less at this step, its flow is set to 0. It
        // counts as full exactly when the node is under outlet control.
        if (CPipe* twin = AsPipe(node->m_TwinPipe)) {
            const float flow = SeriesAt(twin->m_CurrentSeries, k) > -980000.0f
                                   ? static_cast<float>(std::max(twin->m_Barrels, 1)) * twinFlows[static_cast<std::size_t>(n)] / 1000.0f
                                   : 0.0f;
            SetSeriesAt(twin->m_CurrentSeries, k, flow);
            int twinFull = OutletControlAt(position) == 1 ? 1 : 0;
            SetSeriesAt(twin->m_RunUpstreamLevels, k, level - twin->ComputeInletHeadLoss(flow, twinFull, 0.0f));
        }
        // Structure limits.
        if (auto* pit = node->m_Kind == kKindPit ? ElementAs<CPit>(node) : nullptr) {
            // An open pit cannot push more through its outlet than ComputeOutletCapacity gives, so
            // a larger solved flow turns it to inlet control. A bolted lid skips this test.
            if (!pit->BoltDownLid() && pit->ComputeOutletCapacity(-1.0f) < q) {
                m_OutletControl[position] = 0;
                changed = true;
            }
        } else if (auto* headwall = node->m_Kind == kKindHeadwall ? ElementAs<CHeadwall>(node) : nullptr) {
            // ApplyInletControl works on a copy of the level, and the copy is then written back,
            // so the flooding test and the incoming pipes below see the adjusted value.
            float raised = level;
            out->ApplyInletControl(raised, q);
            SetSeriesAt(node->m_LevelSeries, k, raised);
            // The solved flow may exceed the headwall's share of the arriving flow by 0.001 at
            // most. Beyond that the headwall goes under inlet control with its level at the
            // surface.
            if (q > headwall->SplitFlow(ArrivingFlow(*node), k) + 0.001f) {
                m_OutletControl[position] = 0;
                SetSeriesAt(node->m_LevelSeries, k, node->RunSurfaceLevel());
                changed = true;
            }
        } else if (auto* basin = node->m_Kind == kKindDetentionBasin ? ElementAs<CDetentionBasin>(node) : nullptr) {
            const int type = basin->m_OutletType;
            // Only these three outlet types have their flow limited here; a basin with another
            // type keeps the solved flow.
            if (type == CDetentionBasin::kOutletCircularCulvert || type == CDetentionBasin::kOutletRectangularCulvert ||
                type == CDetentionBasin::kOutletPitOrSump) {
                const float limit = basin->OutletInletControlFlow(SeriesAt(node->m_LevelSeries, k));
                // With a limit of 0.500, a solved flow of 0.520 is stored as 0.500 and the basin
                // goes under inlet control, while 0.5005 passes unchanged.
                if (q > limit + 0.001f) {
                    m_OutletControl[position] = 0;
                    SetSeriesAt(out->m_CurrentSeries, k, limit);
                    changed = true;
                }
            }
        }
        // Flooding.
        if ((node->m_Kind == kKindPit || node->m_Kind == kKindHeadwall) && !BoltedDown(*node) && HasSurfaceText(*node)) {
            // Two thresholds apply to the solved head. With the flood level at 12.0, a head of
            // 12.05 only cuts the stored levels to 12.0; a head of 12.2 also asks for another
            // solution and marks the surface connection, unless the node drains to a basin.
            const float surface = node->RunSurfaceLevel() + node->GetPondingDepth(-1.0f, r, k);
            if (solved > surface + 0.1f) {
                changed = true;
                if (!(ds && ds->m_Kind == kKindDetentionBasin)) m_SurfaceConnection[position] = 1;
            }
            if (solved > surface) {
                SetSeriesAt(node->m_LevelSeries, k, surface);
                SetSeriesAt(node->m_SeriesB, k, surface);
            }
        }
        SetSeriesAt(out->m_CurrentSecondSeries, k, BarrelHeight(*out));
        // This comes after all the limits above, since the incoming pipes must end against the
        // node's final level and not the raw solved one.
        for (CConveyance* link : node->m_IncomingLinks)
            if (CPipe* in = AsPipe(link))
                SetSeriesAt(in->m_RunDownstreamLevels, k, FreeOutletLevel(*in, SeriesAt(in->m_CurrentSeries, k), SeriesAt(node->m_LevelSeries, k)));
    }

    // H. Noise flows between two nodes at the same level.
    for (const PipeOutletEntry& entry : m_PipeOutlets) {
        // A missing downstream node also reads as number 0, so the level lookup below is not
        // reached with a null pointer.
        if (!PressureNumber(entry.downstream)) continue;
        CPipe* out = entry.pipe;
        // Both tests must hold: levels of 12.3004 and 12.3000 with a flow of 0.0003 give 0, but
        // the same flow across a level difference of 0.01 is kept.
        if (std::fabs(SeriesAt(nodes[entry.position]->m_LevelSeries, k) - SeriesAt(entry.downstream->m_LevelSeries, k)) < 0.001f &&
            std::fabs(SeriesAt(out->m_CurrentSeries, k)) < 0.0005f)
            SetSeriesAt(out->m_CurrentSeries, k, 0.0f);
    }

    // I. The nodes outside the network.
    for (const OutsideNodeEntry& entry : m_OutsideNodeEntries) {
        const std::size_t position = entry.position;
        // The entries list every pit and plain node with an outlet link, whether in the network or
        // not, because numbers can change while the node list stays the same. Numbered ones
        // already have their values from pass G.
        if (numberAt[position]) continue;
        Node* node = nodes[position];
        // What a solution can move of what the node reads: the level of the node below its outlet
        // pipe and the upstream levels of its incoming pipes. A neighbour in the network, a twin
        // pipe or an outlet other than a pipe make it read more: it is then always worked out.
        OutsideNodeReading& last = m_OutsideNodeReadings[position];
        OutsideNodeReading reading;
        // A neighbour's number, from the list where it is in it.
        auto numberOf = [&numberAt](std::size_t at, const Node* neighbour) {
            // A neighbour that is not among the step's nodes has no position, so its number is
            // read from the node itself.
            return at != kNoPosition ? numberAt[at] : PressureNumber(neighbour);
        };
        bool readable = entry.readable && !numberOf(entry.downstreamPosition, entry.downstream);
        if (readable) {
            // Levels are kept as bit patterns, so the slightest difference counts as a change and
            // no tolerance can hide one.
            reading.downstreamLevel = std::bit_cast<std::uint32_t>(SeriesAt(entry.downstream->m_LevelSeries, k));
            for (std::size_t j = 0; j < entry.incomingPipeCount; ++j) {
                const CPipe* in = entry.incomingPipes[j];
                if (numberOf(entry.upstreamPositions[j], in->m_UpstreamNode)) {
                    readable = false;
                    break;
                }
                reading.incomingLevels[j] = std::bit_cast<std::uint32_t>(SeriesAt(in->m_RunUpstreamLevels, k));
            }
        }
        // If the same step already worked this node out from identical levels, its series still
        // hold the right values and only its verdict is needed. m_ReworkOutsideNodes forces the
        // full calculation.
        if (readable && !m_ReworkOutsideNodes && last.serial == m_HglStepSerial &&
            last.downstreamLevel == reading.downstreamLevel && last.incomingLevels[0] == reading.incomingLevels[0] &&
            last.incomingLevels[1] == reading.incomingLevels[1] && last.incomingLevels[2] == reading.incomingLevels[2] &&
            last.incomingLevels[3] == reading.incomingLevels[3]) {
            changed = changed || last.changed;
            continue;
        }
        // Kept apart from changed, so that the stored verdict is this node's own and not one
        // picked up from nodes handled before it.
        bool nodeChanged = false;
        auto* pit = node->m_Kind == kKindPit ? ElementAs<CPit>(node) : nullptr;
        float q = ArrivingFlow(*node);
        // What the links bring: a pipe from a node in the pressure network its flow of the step (the
        // pit passes it as far as its outlet takes it), any other link its flow of the step before.
        for (CConveyance* in : node->m_IncomingLinks) {
            // Overflow routes are left out of this sum.
            if (!in || in->m_Kind == kKindOverflowRoute) continue;
            const int lag = in->m_Kind == kKindPipe && in->m_UpstreamNode && PressureNumber(in->m_UpstreamNode) ? 0 : 1;
            q += DeliveredLinkFlow(*in, k, lag);
            // The lag used is recorded with the link: 0 for this step's flow, 1 for the flow of
            // the step before.
            RecordDeliveryLag(*in, lag);
        }
        if (pit) {
            // A pit adds its base flow and inflow hydrograph here only while the matching flag is
            // off. A plain node adds neither in this pass.
            if (!pit->m_BaseFlowOn) q += node->m_BaseFlow;
            if (!pit->m_UserInflowOn) q += node->GetInflowHydrographValue(k, dt);
        }
        if (rational) q -= node->m_RationalFlowCorrection;
        // The order matters: the total flow goes into the outlet first, the split then shares it
        // with the twin pipe, and the water level is worked out last from those flows.
        SetSeriesAt(node->m_OutgoingLink->m_CurrentSeries, k, q);
        if (CPipe* twin = AsPipe(node->m_TwinPipe); twin && AsPipe(node->m_OutgoingLink))
            node->ComputeTwinPipeFlowSplit(AsPipe(node->m_OutgoingLink), twin, k);
        // The step may solve several times. Going back to the saved volume keeps a repeated pass
        // from building on the pond volume the previous pass left behind.
        if (pit && SavedPondVolume(position)) pit->m_StoredVolume = m_SavedPondVolumes[position];
        node->ComputeWaterLevel(k, dt, 0);
        const float level = SeriesAt(node->m_LevelSeries, k);
        for (CConveyance* link : node->m_IncomingLinks) {
            CPipe* in = AsPipe(link);
            if (!in) continue;
            // Water above the top of an incoming pipe's lower end, where that pipe's upper node is
            // outside the network too, is a state the last solution did not cover, so another one
            // is asked for.
            if ((!in->m_UpstreamNode || !PressureNumber(in->m_UpstreamNode)) && level > in->GetDownstreamObvert())
                nodeChanged = true;
            const float downstream = FreeOutletLevel(*in, SeriesAt(in->m_CurrentSeries, k), level);
            // The lower end is not allowed above the upper end: 10.4 against an upstream level of
            // 10.2 is stored as 10.2.
            SetSeriesAt(in->m_RunDownstreamLevels, k, std::min(downstream, SeriesAt(in->m_RunUpstreamLevels, k)));
        }
        if (CPipe* out = AsPipe(node->m_OutgoingLink); out && out->IsUpstreamEndSurcharged(k)) nodeChanged = true;
        changed = changed || nodeChanged;
        // A node that reads more than the record can hold is stored with serial -1, the mark that
        // its values are not to be reused.
        reading.serial = readable ? m_HglStepSerial : -1;
        reading.changed = nodeChanged;
        last = reading;
    }

    // J. The node just upstream of each run of numbered nodes, walking downstream first.
    for (std::size_t pos = nodes.size(); pos > 0;) {
        // Skip unnumbered nodes, then the run of numbered ones.
        while (pos > 0 && !numberAt[pos - 1]) --pos;
        // For numbers 0, 0, 3, 4, 0 by position, the walk skips position 4, passes the run at 3
        // and 2, and then handles the node at position 1.
        if (pos == 0) break;
        while (pos > 0 && numberAt[pos - 1]) --pos;
        // The run reached the start of the list, so no node lies before it.
        if (pos == 0) break;
        Node* node = nodes[--pos];
        // Its values come from here now.
        m_OutsideNodeReadings[pos].serial = -1;
        const int kind = node->m_Kind;
        if (kind != kKindNode && kind != kKindPit && kind != kKindHeadwall) continue;
        // Only the call's effect on the twin pipe is wanted here; the returned level is dropped.
        if (kind == kKindPit && node->m_TwinPipe) (void)node->m_TwinPipe->ComputeUpstreamLevel(k, dt);
        CConveyance* link = node->m_OutgoingLink;
        if (!link) continue;
        CPipe* out = AsPipe(link);
        if (!out) {
            // Without a pipe there is no entry loss to separate the two, so the node's level and
            // its grade line are the same value.
            const float level = link->ComputeUpstreamLevel(k, dt);
            SetSeriesAt(node->m_LevelSeries, k, level);
            SetSeriesAt(node->m_SeriesB, k, level);
        } else {
            const float flow = SeriesAt(out->m_CurrentSeries, k);
            const float tailwater = out->m_DownstreamNode ? SeriesAt(out->m_DownstreamNode->m_LevelSeries, k) : out->m_DownstreamInvert;
            const float hgl = out->ComputeUpstreamHgl(tailwater, flow);
            SetSeriesAt(out->m_RunUpstreamLevels, k, hgl);
            SetSeriesAt(node->m_SeriesB, k, hgl);
            // The pipe counts as full only when the grade line is more than 0.001 above its
            // upstream obvert, and this choice goes into the entry loss that is added to give the
            // node's level.
            int full = hgl > out->GetUpstreamObvert() + 0.001f ? 1 : 0;
            float level = hgl + out->ComputeInletHeadLoss(flow, full, hgl - out->m_UpstreamInvert);
            out->ApplyInletControl(level, flow);
            SetSeriesAt(node->m_LevelSeries, k, level);
        }
        const float surface = node->RunSurfaceLevel();
        const float level = SeriesAt(node->m_LevelSeries, k);
        if (level >= surface) {
            if (auto* pit = kind == kKindPit ? ElementAs<CPit>(node) : nullptr) {
                // Only a sag pit may pond: with the surface at 12.0 and a ponding depth of 0.15
                // its limit is 12.15, while any other pit is cut back to 12.0.
                const float limit = surface + (pit->m_PitKind == CPit::kSag ? node->GetPondingDepth(-1.0f, r, k) : 0.0f);
                if (level > limit + 0.0001f) {
                    SetSeriesAt(node->m_LevelSeries, k, limit);
                    changed = true;
                }
            } else {
                // The level of a plain node or headwall is not cut. Another solution is asked for
                // only if a link other than a pipe, overflow route or pump flows in.
                for (CConveyance* in : node->m_IncomingLinks)
                    if (in && in->m_Kind != kKindPipe && in->m_Kind != kKindOverflowRoute && in->m_Kind != kKindPump)
                        changed = true;
            }
        }
    }
    return changed;
}

void CNetworkAnalysis::PrepareTakeBack(bool again)
{
    const std::vector<Node*>& nodes = m_HglStepNodes;
    // Only the node pointers and their order are compared. When links, outlets or twin pipes
    // change while the nodes stay the same, the caller must pass again as true, or the stored
    // pointers go stale.
    if (!again && m_TakeBackNodes == nodes) return;
    m_TakeBackNodes = nodes;
    m_OutsideNodeEntries.clear();
    m_PipeOutlets.clear();
    m_StepHasTwinPipe = false;
    std::unordered_map<const Node*, std::size_t> positions;
    positions.reserve(nodes.size());
    for (std::size_t position = 0; position < nodes.size(); ++position) positions.emplace(nodes[position], position);
    auto positionOf = [&positions](const Node* node) {
        const auto it = node ? positions.find(node) : positions.end();
        return it == positions.end() ? kNoPosition : it->second;
    };
    for (std::size_t position = 0; position < nodes.size(); ++position) {
        Node* node = nodes[position];
        if (node->m_TwinPipe) m_StepHasTwinPipe = true;
        CPipe* out = AsPipe(node->m_OutgoingLink);
        // Nodes of every kind are listed here, and the downstream pointer may be null; pass H
        // checks it.
        if (out) m_PipeOutlets.push_back({position, out, out->m_DownstreamNode});
        if (!node->m_OutgoingLink || (node->m_Kind != kKindPit && node->m_Kind != kKindNode)) continue;
        OutsideNodeEntry entry;
        entry.position = position;
        // The limit counts incoming links of all kinds, not just pipes, so the loop below cannot
        // run past the fixed arrays.
        entry.readable = !node->m_TwinPipe && out && out->m_DownstreamNode &&
                         node->m_IncomingLinks.GetCount() <= static_cast<int>(entry.incomingPipes.size());
        if (entry.readable) {
            entry.downstream = out->m_DownstreamNode;
            entry.downstreamPosition = positionOf(entry.downstream);
            for (CConveyance* link : node->m_IncomingLinks)
                if (CPipe* in = link ? AsPipe(link) : nullptr) {
                    entry.upstreamPositions[entry.incomingPipeCount] = positionOf(in->m_UpstreamNode);
                    entry.incomingPipes[entry.incomingPipeCount++] = in;
                }
        }
        m_OutsideNodeEntries.push_back(entry);
    }
}

// Sorts each element of the run into a slot with its concrete type, so that CaptureStepState needs
// no dynamic casts. Returns true when the slots were rebuilt. Records taken before a rebuild may
// follow another slot order and cannot be matched value by value with later ones.
bool CNetworkAnalysis::PrepareStepStateSlots(int r)
{
    // Only the run number and the network pointer are checked, so an element added to the same
    // network does not by itself cause a rebuild.
    if (m_StepStateSlotsRun == r && m_StepStateSlotsNetwork == m_Network) return false;
    m_StepStateSlots.clear();
    m_StepStateSlotsRun = r;
    m_StepStateSlotsNetwork = m_Network;
    for (cadshape* e = m_Network ? m_Network->GetHead() : nullptr; e; e = e->m_Next) {
        const cadshape* element = WorkingElement(e, r);
        if (!element) continue;
        StepStateSlot slot;
        slot.element = element;
        if (element->m_IsNode) {
            const auto* node = dynamic_cast<const Node*>(element);
            if (!node) {
                slot.what = StepStateSlot::kOther;
            } else if (node->m_Kind == kKindPit && dynamic_cast<const CPit*>(node)) {
                slot.what = StepStateSlot::kPit;
            } else if (node->m_Kind == kKindDetentionBasin && dynamic_cast<const CDetentionBasin*>(node)) {
                slot.what = StepStateSlot::kBasin;
            } else {
                slot.what = StepStateSlot::kNode;
            }
        } else {
            const auto* link = dynamic_cast<const CConveyance*>(element);
            if (!link) {
                slot.what = StepStateSlot::kOther;
            } else if (link->m_Kind == kKindPipe && dynamic_cast<const CPipe*>(link)) {
                slot.what = StepStateSlot::kPipe;
            } else if (dynamic_cast<const COverflowRoute*>(link)) {
                slot.what = StepStateSlot::kRoute;
            } else if (dynamic_cast<const CMultiChannel*>(link)) {
                slot.what = StepStateSlot::kMultiChannel;
            } else {
                slot.what = StepStateSlot::kLink;
            }
        }
        m_StepStateSlots.push_back(slot);
    }
    return true;
}

// Writes what the step can change at time index k into one flat list of 32-bit values with a
// running hash, so that two captures can be compared quickly. The order of the puts is part of the
// record.
void CNetworkAnalysis::CaptureStepState(int k, int, bool narrow, bool narrower, StepState& state) const
{
    // The values go straight into the record's memory, hashed as they go in; the record grows only
    // while a capture needs more than any capture before it.
    std::vector<std::uint32_t>& values = state.values;
    std::size_t used = 0;
    std::uint64_t hash = 1469598103934665603ull;
    auto room = [&](std::size_t more) {
        // Growth at least doubles the space: an empty record asked for 16 values gets 1040, and
        // one with 1030 used then grows to 2080.
        if (values.size() < used + more) values.resize(std::max(2 * values.size(), used + more + 1024));
    };
    auto put = [&](std::uint32_t value) {
        // There is no bounds check here, so room must have been called for at least as many values
        // as are about to be put.
        values[used++] = value;
        hash = (hash ^ value) * 1099511628211ull;
    };
    auto putFloat = [&](float value) { put(std::bit_cast<std::uint32_t>(value)); };
    auto putDouble = [&](double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        put(static_cast<std::uint32_t>(bits));
        put(static_cast<std::uint32_t>(bits >> 32));
    };
    // A missing series counts as a value of its own, so that it never matches a present one.
    auto putAt = [&](const float* series) {
        put(series ? 1u : 0u);
        // A negative k records only whether the series exists, which avoids reading before its
        // start.
        if (series && k >= 0) putFloat(series[k]);
    };
    // The most values one slot puts in, but for the members of a multiple channel.
    constexpr std::size_t kMostPerSlot = 16;
    // The slots were made by dynamic casts for this storm's elements: each cast below is the one
    // that succeeded there.
    for (const StepStateSlot& slot : m_StepStateSlots) {
        // The largest slots, pits and basins, put in 12 values: four series at two each and four
        // more. Adding fields beyond 16 needs a larger kMostPerSlot.
        room(kMostPerSlot);
        const cadshape* element = slot.element;
        putAt(element->m_CurrentSeries);
        switch (slot.what) {
        case StepStateSlot::kNode:
        case StepStateSlot::kPit:
        case StepStateSlot::kBasin: {
            const auto* node = static_cast<const Node*>(element);
            putAt(node->m_LevelSeries);
            putAt(node->m_SeriesB);
            putAt(node->m_SeriesC);
            putFloat(node->m_HighestLevel);
            putFloat(node->m_HandedOverFlow);
            if (slot.what == StepStateSlot::kPit) {
                const auto* pit = static_cast<const CPit*>(node);
                putFloat(pit->m_StoredVolume);
                putFloat(pit->m_CapturedFlow);
            } else if (slot.what == StepStateSlot::kBasin) {
                putDouble(static_cast<const CDetentionBasin*>(node)->m_Volume);
            }
            break;
        }
        case StepStateSlot::kLink:
        case StepStateSlot::kPipe:
        case StepStateSlot::kRoute:
        case StepStateSlot::kMultiChannel: {
            const auto* link = static_cast<const CConveyance*>(element);
            putAt(link->m_CurrentSecondSeries);
            putFloat(link->m_RunPeakFlow);
            putFloat(link->m_LargestPeakFlow);
            if (slot.what == StepStateSlot::kPipe) {
                const auto* pipe = static_cast<const CPipe*>(link);
                putFloat(SeriesAt(pipe->m_RunUpstreamLevels, k));
                putFloat(SeriesAt(pipe->m_RunDownstreamLevels, k));
                putFloat(pipe->m_FullCapacity);
                putFloat(pipe->m_Diameter);
            } else if (slot.what == StepStateSlot::kRoute) {
                const auto* route = static_cast<const COverflowRoute*>(link);
                putAt(route->m_CurrentOutflowSeries);
                putAt(route->m_CurrentPitOverflowSeries);
            } else if (slot.what == StepStateSlot::kMultiChannel) {
                const auto* multi = static_cast<const CMultiChannel*>(link);
                for (int i = 0; i < multi->GetMemberCount(); ++i)
                    if (const CIrregularChannel* member = multi->GetMember(i)) {
                        // The number of members is open, so each reserves its own four values: two
                        // series with a presence mark and a value each.
                        room(4);
                        putAt(member->m_CurrentSeries);
                        putAt(member->m_CurrentSecondSeries);
                    }
            }
            break;
        }
        case StepStateSlot::kOther:
            break;
        }
    }
    // The vector may be longer than this capture and still hold values of an earlier one; only the
    // first count entries belong to the record.
    state.count = used;
    state.hash = hash;
    // The control and connection flags are copied beside the values and are not part of the hash,
    // so equal hashes say nothing about them.
    state.outletControl.assign(m_OutletControl.begin(), m_OutletControl.end());
    state.surfaceConnection.assign(m_SurfaceConnection.begin(), m_SurfaceConnection.end());
    state.narrowSurfaceConnection = narrow;
    state.narrowerSurfaceConnection = narrower;
}
