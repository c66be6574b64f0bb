// One time step of the basic hydraulic model: the parts of the pipe network that run under pressure
// become one pressure network of junctions, fixed heads, pipes and valves, which the pressure solver
// solves; the solved flows and heads go back into the pipes and nodes, the nodes switch between
// outlet and inlet control or flood, and the step builds and solves again until no node changes
// state (at most 9 solutions). A step whose state after a solution is one it was in before ends
// where its last solution would have left it, without making the solutions that would repeat.
// Levels m, flows m³/s (L/s in the records), diameters mm.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/PressureNumber.h"
#include "analysis/RunSeries.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "solvers/Globals.h"
#include "solvers/PressureSolver.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {


float DownstreamObvertLevel(const CPipe& pipe) { return BarrelHeight(pipe) + pipe.m_DownstreamInvert; }

// The pipe is surcharged at its upstream end, or its inflow is above its capacity.
bool UnderPressure(CPipe& pipe, int step) { return pipe.IsUpstreamEndSurcharged(step); }

template <class Record>
void Add(PressureRecordList<Record>& list, const Record& record)
{
    list.Add(record);
}

void AddPipe(PressureRecordList<PressurePipeRecord>& list, std::int32_t id, std::int32_t from, std::int32_t to, float length,
             float diameter, float roughness, float minorLoss, int checkValve)
{
    Add(list, PressurePipeRecord{id, from, to, length, diameter, roughness, minorLoss, checkValve});
}

} // namespace

void CNetworkAnalysis::ReportStormMessage(const std::string& text)
{
    // A storm task of a parallel run keeps its message for the driver to show after the loop.
    if (g_ParallelRun) {
        if (m_Message.empty()) m_Message = text;
        return;
    }
    AfxMessageBox(text);
}

void CNetworkAnalysis::ClearPressureNumbers()
{
    for (Node* node : m_NumberedNodes) node->m_PressureNumber = 0;
    m_NumberedNodes.clear();
}

SolutionCycleEnd EndOfSolutionCycle(const std::vector<bool>& unconverged, int period, int most)
{
    const int made = static_cast<int>(unconverged.size());
    SolutionCycleEnd end;
    if (period < 1 || made < 1 || made >= most) {
        end.stopAfter = std::max(made, 0);
        return end;
    }
    end.stopAfter = made + (most - made) % period;
    for (int solution = end.stopAfter + 1; solution <= most; ++solution) {
        // Its counterpart among the solutions made: a whole number of cycles before it.
        int counterpart = solution - (solution - made + period - 1) / period * period;
        if (counterpart >= 1 && unconverged[static_cast<std::size_t>(counterpart - 1)]) ++end.unconvergedLeftOut;
    }
    return end;
}

void CNetworkAnalysis::CountUnconvergedSolution()
{
    const std::size_t storm = static_cast<std::size_t>(std::max(m_RunIndex, 0));
    if (m_UnconvergedSolutions.size() <= storm) m_UnconvergedSolutions.resize(storm + 1, 0);
    ++m_UnconvergedSolutions[storm];
}

int CNetworkAnalysis::SolveHglStep(int k, int r, float dt)
{
    // The mark of results read from an old file was cleared when the storm's steps began (and by
    // the Rational Method's pass before its loop); nothing sets it during a run, so the step does
    // not take the run lock again.
    // Nodes carry their pressure numbers only while the step is solved: however it ends, the
    // numbers it gave are cleared.
    struct NumbersClearedAtEnd {
        CNetworkAnalysis& analysis;
        ~NumbersClearedAtEnd() { analysis.ClearPressureNumbers(); }
    } numbersClearedAtEnd{*this};
    ClearPressureNumbers();
    bool v1 = false;
    bool v2 = false;
    int successes = 0;
    const std::uint8_t formula = g_FrictionFormula == 0 ? kDarcyWeisbach : kChezyManning;
    const float virtualRoughness = g_FrictionFormula == 0 ? 0.3f : 0.012f;
    const bool rational = RationalMethodRun();

    std::vector<Node*>& nodes = m_HglStepNodes;
    nodes.clear();
    for (const StepNode& entry : StepNodes(k, r)) nodes.push_back(entry.node);
    // What the nodes outside the network read in an earlier step says nothing about this one.
    ++m_HglStepSerial;
    if (m_OutsideNodeReadings.size() < nodes.size()) m_OutsideNodeReadings.resize(nodes.size());
    PrepareTakeBack(PrepareStepStateSlots(r));

    std::vector<float>& flows = m_SolvedFlows;
    std::vector<float>& twinFlows = m_SolvedTwinFlows;
    std::vector<float>& heads = m_SolvedHeads;
    // The state after each solution of the step so far, and whether each solution stopped at the
    // solver's trial limit. Once the state after a solution is one the step was in before, the
    // step goes round that cycle until its last solution: it stops after the solution that leaves
    // the state the last one would leave (stopAfter). In the check of m_SolveSettledSteps it makes
    // every solution and compares each state with the one the cycle foretold.
    constexpr int kMostSolutions = 9;
    std::vector<StepState>& states = m_StepStates;
    std::size_t stateCount = 0;
    // The next state's record; the records keep their memory from step to step.
    auto nextState = [&]() -> StepState& {
        if (states.size() <= stateCount) states.resize(stateCount + 1);
        return states[stateCount++];
    };
    std::vector<bool> unconverged;
    int period = 0;
    int stopAfter = kMostSolutions;
    bool movedAfterSettling = false;
    for (;;) {
        // A new attempt.
        ClearPressureNumbers();
        if (successes == 0) {
            m_OutletControl.assign(nodes.size(), kStateUnset);
            m_SurfaceConnection.assign(nodes.size(), kStateUnset);
        }
        const bool twinFlag = m_StepHasTwinPipe;
        std::int32_t barrelId = kPressureBarrelIdStart;
        int counter = 0;
        if (nodes.empty()) break;
        auto giveNumber = [&](Node* node) {
            int& n = node->m_PressureNumber;
            if (n == 0) {
                n = ++counter;
                m_NumberedNodes.push_back(node);
            }
            return n;
        };

        for (const PipeOutletEntry& outlet : m_PipeOutlets) {
            const std::size_t position = outlet.position;
            Node* node = nodes[position];
            CPipe* out = outlet.pipe;
            const bool enters = SeriesAt(out->m_CurrentSeries, k) < -0.0005f || UnderPressure(*out, k);
            if (!enters) continue;
            Node* ds = out->m_DownstreamNode;
            if (node->m_Kind == kKindDetentionBasin) {
                CConveyance* beyond = ds ? ds->m_OutgoingLink : nullptr;
                CPipe* beyondPipe = AsPipe(beyond);
                if (!ds || (!beyondPipe && ds->m_OutletLevel < -998.0f) || (beyondPipe && !UnderPressure(*beyondPipe, k)) ||
                    ds->m_Kind == kKindDetentionBasin || OutletControlAt(position) == 0)
                    continue;
            }
            const int n = giveNumber(node);
            if (counter >= kPressureNumberLimit) break;
            const int nb = std::max(out->m_Barrels, 1);
            out->ComputeEquivalentDiameter();
            const float d = out->m_Diameter;
            const float roughness = out->GetRoughnessForFormula();
            auto* pit = node->m_Kind == kKindPit ? ElementAs<CPit>(node) : nullptr;
            auto* headwall = node->m_Kind == kKindHeadwall ? ElementAs<CHeadwall>(node) : nullptr;
            auto* basin = node->m_Kind == kKindDetentionBasin ? ElementAs<CDetentionBasin>(node) : nullptr;
            const bool inletControl = OutletControlAt(position) == 0;

            // A. Junction and demand.
            Add(g_PressureJunctions, PressureJunctionRecord{n, 0.0f});
            float q = 0.0f;
            if (headwall && inletControl) {
                q = headwall->SplitFlow(ArrivingFlow(*node), k);
            } else {
                q = ArrivingFlow(*node);
                if (rational) q -= node->m_RationalFlowCorrection;
                if (!headwall) {
                    for (CConveyance* in : node->m_IncomingLinks) {
                        if (!in) continue;
                        const int lag = in->m_RoutingLag;
                        const bool pipeFromOutside =
                            in->m_Kind == kKindPipe && !(in->m_UpstreamNode && PressureNumber(in->m_UpstreamNode));
                        const int kind = in->m_Kind;
                        if (pipeFromOutside || kind == kKindChannel || kind == kKindIrregularChannel ||
                            kind == kKindMultiChannel || kind == kKindPump) {
                            q += DeliveredLinkFlow(*in, k, lag);
                            RecordDeliveryLag(*in, lag);
                        } else if (in->m_Kind == kKindPipe) {
                            // A pipe in the network brings its flow of the step through the solution.
                            RecordDeliveryLag(*in, 0);
                        }
                    }
                }
                if (pit) {
                    if (!pit->m_BaseFlowOn) q += node->m_BaseFlow;
                    if (!pit->m_UserInflowOn) q += node->GetInflowHydrographValue(k, dt);
                }
            }
            Add(g_PressureNodeDemands, PressureNodeDemandRecord{n, -1000.0f * q});

            // B. Loss coefficient of the entry into the outlet pipe.
            float kLoss = 0.0f;
            if (pit) {
                kLoss = pit->m_Ku;
            } else if (headwall) {
                kLoss = static_cast<float>(std::atof(headwall->m_EntryLossCoefficient.c_str()));
            } else if (basin) {
                float reference = d;
                switch (basin->m_OutletType) {
                case CDetentionBasin::kOutletOrifice:
                    kLoss = 2.6874495f;
                    reference = static_cast<float>(std::atof(basin->m_OrificeDiameter.c_str()));
                    break;
                case CDetentionBasin::kOutletCircularCulvert:
                    kLoss = basin->m_EntryLoss + 1.0f;
                    reference = basin->m_OutletSize > 0.0f ? basin->m_OutletSize : d;
                    break;
                case CDetentionBasin::kOutletRectangularCulvert: {
                    float side = std::sqrt(4.0f * basin->m_OutletSize * basin->m_OutletHeight / 3.14159f);
                    if (!(side >= 0.0001f)) side = std::sqrt(4.0f * out->m_Width * out->m_Height / 3.14159f);
                    kLoss = basin->m_EntryLoss;
                    reference = 1000.0f * side;
                    break;
                }
                case CDetentionBasin::kOutletPitOrSump:
                    kLoss = basin->m_EntryLoss;
                    reference = d;
                    break;
                default:
                    kLoss = 0.0f;
                    break;
                }
                if (basin->m_OutletType != CDetentionBasin::kOutletNone && reference > 0.0f)
                    kLoss *= std::pow(d / reference, 4.0f);
            }
            if (out->m_NonReturnValve) kLoss += 1.0f;
            kLoss *= out->m_AreaRatioFactor;

            // D. The links inside a pit under inlet control.
            auto addInnerLinks = [&]() {
                const float inner = std::sqrt(static_cast<float>(nb)) * d;
                Add(g_PressureJunctions, PressureJunctionRecord{n + kPressurePitOutletOffset, 0.0f});
                Add(g_PressureJunctions, PressureJunctionRecord{n + kPressurePitInnerOffset, 0.0f});
                AddPipe(g_PressurePipes, n + kPressurePitInnerOffset, n, n + kPressurePitInnerOffset, 0.1f, inner, roughness,
                        std::max(0.0f, kLoss - 0.05f), 0);
                Add(g_PressureValves, PressureValveRecord{n + kPressurePitValveOffset, n + kPressurePitInnerOffset,
                                                          n + kPressurePitOutletOffset, inner, out->GetUpstreamObvert(), 0.05f});
                AddPipe(g_PressurePipes, n + kPressurePitInnerOffset, n + kPressurePitOutletOffset, n, 1.0f, inner, roughness,
                        1.0f, 1);
                kLoss = out->m_NonReturnValve ? out->m_AreaRatioFactor : 0.0f;
            };

            // C. The outlet pipe.
            CPipe* beyond = ds ? AsPipe(ds->m_OutgoingLink) : nullptr;
            const bool dsInNetwork = ds && beyond && k > 0 && (ds->m_Kind == kKindPit || ds->m_Kind == kKindNode) &&
                                     UnderPressure(*beyond, k);
            bool basinCondition = false;
            std::int32_t start = n;
            if (!dsInNetwork) {
                float h = ds ? SeriesAt(ds->m_LevelSeries, k) : out->m_DownstreamInvert;
                if (ds && !AsPipe(ds->m_OutgoingLink) && HasSurfaceText(*ds)) {
                    h = std::min(h, ds->RunSurfaceLevel());
                    SetSeriesAt(ds->m_LevelSeries, k, h);
                }
                if (auto* dsBasin = ds && ds->m_Kind == kKindDetentionBasin ? ElementAs<CDetentionBasin>(ds) : nullptr;
                    dsBasin && dsBasin->m_OutletType == CDetentionBasin::kOutletPitOrSump &&
                    !dsBasin->m_StorageLevels.empty() && dsBasin->m_StorageLevels.front() > out->m_DownstreamInvert) {
                    h = SeriesAt(node->m_SeriesB, k);
                    basinCondition = true;
                }
                h = std::max(h, out->GetDownstreamObvert());
                Add(g_PressureFixedHeads, PressureFixedHeadRecord{n + kPressureOutletHeadOffset, h});
                if (pit && inletControl) {
                    addInnerLinks();
                    start = n + kPressurePitOutletOffset;
                }
                const int check = out->m_NonReturnValve ||
                                  (twinFlag && !(ds && AsPipe(ds->m_OutgoingLink)));
                AddPipe(g_PressurePipes, n, start, n + kPressureOutletHeadOffset, out->m_Length, d, roughness,
                        std::max(0.0f, kLoss), check);
                for (int b = 1; b < nb; ++b)
                    AddPipe(g_PressurePipes2, ++barrelId, start, n + kPressureOutletHeadOffset, out->m_Length, d, roughness,
                            std::max(0.0f, kLoss), out->m_NonReturnValve);
            } else {
                const int dsNumber = giveNumber(ds);
                if (pit && inletControl) {
                    addInnerLinks();
                    start = n + kPressurePitOutletOffset;
                }
                AddPipe(g_PressurePipes, n, start, n + kPressureOutletEndOffset, out->m_Length, d, roughness,
                        std::max(0.0f, kLoss), out->m_NonReturnValve);
                for (int b = 1; b < nb; ++b)
                    AddPipe(g_PressurePipes2, ++barrelId, start, n + kPressureOutletEndOffset, out->m_Length, d, roughness,
                            std::max(0.0f, kLoss), out->m_NonReturnValve);
                Add(g_PressureJunctions, PressureJunctionRecord{n + kPressureOutletEndOffset, kPressureAuxiliaryElevation});
                Add(g_PressureValves, PressureValveRecord{n + kPressureOutletEndOffset, n + kPressureOutletEndOffset, dsNumber,
                                                          10.0f * d, DownstreamObvertLevel(*out),
                                                          0.05f * static_cast<float>(nb * nb)});
                AddPipe(g_PressurePipes3, n + kPressureOutletBypassOffset, dsNumber, n + kPressureOutletEndOffset, 0.1f, d,
                        virtualRoughness, 0.1f, 1);
            }

            // E. The twin outlet pipe.
            if (CPipe* twin = AsPipe(node->m_TwinPipe)) {
                if (SeriesAt(node->m_LevelSeries, k) <= twin->m_UpstreamInvert) {
                    SetSeriesAt(twin->m_CurrentSeries, k, -989898.0f);
                } else {
                    const int nbt = std::max(twin->m_Barrels, 1);
                    twin->ComputeEquivalentDiameter();
                    const float dt2 = twin->m_Diameter;
                    const float kt = pit ? twin->m_AreaRatioFactor * pit->m_Ku : 0.0f;
                    const float twinRoughness = twin->GetRoughnessForFormula();
                    Node* tds = twin->m_DownstreamNode;
                    CPipe* tBeyond = tds ? AsPipe(tds->m_OutgoingLink) : nullptr;
                    const bool tdsInNetwork = tds && tBeyond && k > 0 &&
                                              (tds->m_Kind == kKindPit || tds->m_Kind == kKindNode) &&
                                              UnderPressure(*tBeyond, k);
                    if (!tdsInNetwork) {
                        float h = tds ? SeriesAt(tds->m_LevelSeries, k) : twin->m_DownstreamInvert;
                        if (tds && !AsPipe(tds->m_OutgoingLink) && HasSurfaceText(*tds))
                            h = std::min(h, tds->RunSurfaceLevel());
                        if (basinCondition) h = SeriesAt(node->m_SeriesB, k);
                        const float obvert = DownstreamObvertLevel(*twin);
                        if (h < obvert)
                            h = std::min(obvert, std::max(h, SeriesAt(node->m_LevelSeries, k) -
                                                                 (twin->m_UpstreamInvert - twin->m_DownstreamInvert)));
                        Add(g_PressureFixedHeads, PressureFixedHeadRecord{n + kPressureTwinOffset, h});
                        Add(g_PressureJunctions, PressureJunctionRecord{n + kPressureTwinEntryOffset, kPressureAuxiliaryElevation});
                        Add(g_PressureValves, PressureValveRecord{n + kPressureTwinEntryOffset, n, n + kPressureTwinEntryOffset,
                                                                  10.0f * dt2, twin->m_UpstreamInvert,
                                                                  0.05f * static_cast<float>(nbt * nbt)});
                        AddPipe(g_PressurePipes3, n + kPressureTwinEntryBypassOffset, n + kPressureTwinEntryOffset, n, 0.1f, dt2,
                                virtualRoughness, 0.1f, 1);
                        AddPipe(g_PressurePipes, n + kPressureTwinOffset, n + kPressureTwinEntryOffset, n + kPressureTwinOffset,
                                twin->m_Length, dt2, twinRoughness, std::max(0.0f, kt), twin->m_NonReturnValve);
                        for (int b = 1; b < nbt; ++b)
                            AddPipe(g_PressurePipes2, ++barrelId, n + kPressureTwinEntryOffset, n + kPressureTwinOffset,
                                    twin->m_Length, dt2, twinRoughness, std::max(0.0f, kt), twin->m_NonReturnValve);
                    } else {
                        const int tNumber = giveNumber(tds);
                        AddPipe(g_PressurePipes, n + kPressureTwinOffset, n, n + kPressureTwinEndOffset, twin->m_Length, dt2,
                                twinRoughness, std::max(0.0f, kt), twin->m_NonReturnValve);
                        for (int b = 1; b < nbt; ++b)
                            AddPipe(g_PressurePipes2, ++barrelId, n, n + kPressureTwinEndOffset, twin->m_Length, dt2,
                                    twinRoughness, std::max(0.0f, kt), twin->m_NonReturnValve);
                        Add(g_PressureJunctions, PressureJunctionRecord{n + kPressureTwinEndOffset, kPressureAuxiliaryElevation});
                        Add(g_PressureValves, PressureValveRecord{n + kPressureTwinEndOffset, n + kPressureTwinEndOffset, tNumber,
                                                                  10.0f * dt2, DownstreamObvertLevel(*twin),
                                                                  0.05f * static_cast<float>(nbt * nbt)});
                        AddPipe(g_PressurePipes3, n + kPressureTwinEndBypassOffset, tNumber, n + kPressureTwinEndOffset, 0.1f, dt2,
                                virtualRoughness, 0.1f, 1);
                    }
                }
            }

            // F. Heads beside the node.
            if (basin) {
                const float level = SeriesAt(node->m_LevelSeries, k);
                const double stored = basin->m_Volume;
                if (basin->VolumeAtLevel(level, 1) > 0.001 || (ds && SeriesAt(ds->m_LevelSeries, k) > level)) {
                    Add(g_PressureFixedHeads,
                        PressureFixedHeadRecord{n + kPressureSurfaceOffset, static_cast<float>(basin->LevelAtVolume(stored))});
                    AddPipe(g_PressurePipes, n + kPressureSurfaceOffset, n + kPressureSurfaceOffset, n, 0.1f, 10000.0f,
                            virtualRoughness, 0.0f, 0);
                }
            } else if (!BoltedDown(*node) && !(headwall && inletControl)) {
                if (SurfaceConnectionAt(position) == 0) {
                    float dm = d;
                    if (const CPipe* largest = node->GetLargestIncomingPipe()) dm = std::max(dm, largest->m_Diameter);
                    float dv = std::max(250.0f, 1.5f * dm);
                    if (v1) dv = dm * dm / 300.0f;
                    if (v2) dv = 0.5f * dm;
                    AddPipe(g_PressurePipes3, n + kPressureSurfaceOffset, n, n + kPressureSurfaceOffset, 0.1f,
                            std::sqrt(static_cast<float>(nb)) * dv, virtualRoughness, 0.1f, 1);
                } else {
                    AddPipe(g_PressurePipes3, n + kPressureSurfaceOffset, n, n + kPressureSurfaceOffset, 0.1f, 1000.0f,
                            virtualRoughness, 0.0f, 0);
                }
                Add(g_PressureFixedHeads, PressureFixedHeadRecord{n + kPressureSurfaceOffset,
                                                                  node->RunSurfaceLevel() +
                                                                      node->GetPondingDepth(-1.0f, r, k)});
            }
        }
        if (counter >= kPressureNumberLimit) {
            // The ids of the roles would collide: such a network is refused, never solved wrongly.
            EmptyPressureRecords();
            ReportStormMessage(Format(kPressureNumberLimitMessage, kPressureNumberLimit - 1));
            return 0;
        }
        if (counter == 0) break;

        // The solution.
        const auto size = static_cast<std::size_t>(counter + 1);
        flows.assign(size, 0.0f);
        twinFlows.assign(size, 0.0f);
        heads.assign(size, 0.0f);
        PressureSolutionStats stats;
        const int error = SolvePressureNetwork(flows, twinFlows, heads, formula, &stats);
        EmptyPressureRecords();
        if (error != 0) {
            if (!v1) {
                v1 = true;
                continue;
            }
            if (!v2) {
                v2 = true;
                continue;
            }
            std::string near;
            for (cadshape* e = m_Network->GetHead(); e && near.empty(); e = e->m_Next) {
                const Node* node = e->m_IsNode ? dynamic_cast<const Node*>(WorkingElement(e, r)) : nullptr;
                const int number = PressureNumber(node);
                if (number && (number == error || number == error - 200000 || number == error - 220000))
                    near = node->GetName();
            }
            ReportStormMessage(near.empty() ? "Internal error running pressure calculations.  Please contact Merelane."
                                            : Format("Internal error near %s running pressure calculations.  Please "
                                                     "contact Merelane.",
                                                     near.c_str()));
            return 0;
        }
        ++successes;
        ++m_Solutions;
        m_Trials += stats.m_Trials;
        m_TrialsOfLastSolution = stats.m_Trials;
        m_FillInOfLastSolution = stats.m_FillIn;
        if (!stats.m_Converged) CountUnconvergedSolution();
        unconverged.push_back(!stats.m_Converged);

        const bool changed = TakeBackPressureResults(k, r, dt, flows, twinFlows, heads);
        const bool again = changed && successes < kMostSolutions;
        if (period > 0 && m_SolveSettledSteps) {
            // The check: every state after settling is the one a cycle's length before.
            StepState& state = nextState();
            CaptureStepState(k, r, v1, v2, state);
            if (!(state == states[stateCount - 1 - static_cast<std::size_t>(period)])) movedAfterSettling = true;
        }
        if (!again || successes >= stopAfter) break;
        if (period > 0) continue;
        // Nodes outside the network can keep a step asking for solutions while nothing moves any
        // more, or while two solutions take turns. The state after a solution is all that the build
        // of the next network, its solution and the taking back of its results read: a state seen
        // before means that the solutions from there repeat the ones that followed it then.
        StepState& state = nextState();
        CaptureStepState(k, r, v1, v2, state);
        for (std::size_t j = 0; j + 1 < stateCount; ++j) {
            if (!(states[j] == state)) continue;
            period = static_cast<int>(stateCount - 1 - j);
            ++m_SettledSteps;
            if (period > 1) ++m_SettledStepsInCycles;
            if (m_SolveSettledSteps) break;
            // Stop where the state is the one the last solution would leave; each solution not made
            // would have stopped at the trial limit as its counterpart among those made did.
            const SolutionCycleEnd end = EndOfSolutionCycle(unconverged, period, kMostSolutions);
            stopAfter = end.stopAfter;
            for (int n = 0; n < end.unconvergedLeftOut; ++n) CountUnconvergedSolution();
            break;
        }
        if (successes >= stopAfter) break;
    }
    if (movedAfterSettling) ++m_SettledStepsThatMoved;
    ResolveSurchargeAndOverflow(k, r, dt);
    return 1;
}
