// CUnsteadyEngine: the model time step in variable sub-steps, and the trials of one sub-step.

#include "solvers/UnsteadyEngine.h"

#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngineInternal.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace unsteady_engine;

namespace {

const char kNotReadyMessage[] = "ERROR: There was a problem starting the unsteady model.  Please contact Merelane.";
const char kTrialMessage[] = "ERROR: There was a problem starting the unsteady flow model.  Please contact Merelane";

} // namespace

double CUnsteadyEngine::FitSubStep(double h, double modelStep, double elapsedMs)
{
    double d = std::min(h, modelStep);
    if (elapsedMs + d * 1000.0 > modelStep * 1000.0) d = modelStep - elapsedMs / 1000.0;
    return d;
}

float CUnsteadyEngine::NextRelaxation(float omega, int trial)
{
    if (trial < 10) return omega;
    return static_cast<float>(static_cast<double>(omega) - 0.1);
}

int CUnsteadyEngine::AdvanceTimeStep(UnsteadyNetworkData& data, std::string& message, bool writeState)
{
    // An engine whose start-up failed has no state to advance.
    if (!m_Ready) {
        if (message.empty()) message = kNotReadyMessage;
        return kStepFailed;
    }
    m_TimeStep = data.m_TimeStep;
    const double modelStep = m_TimeStep;
    if (!(modelStep > 0.0) || !std::isfinite(modelStep)) {
        message = kTrialMessage;
        return kStepFailed;
    }
    ReadInputs(data);

    // 1.
    std::copy(m_Volume.begin(), m_Volume.end(), m_StepStartVolume.begin());
    m_ElapsedStepTime = 0.0;

    // 2. Sub-steps until the model step is filled.
    bool failed = false;
    while (m_ElapsedStepTime < modelStep * 1000.0 - 0.001) {
        // 2.1, 2.2.
        const float h = std::min(ComputeVariableStep(), static_cast<float>(m_MaxSubStep));
        m_VariableStep = h;
        const double d = FitSubStep(h, modelStep, m_ElapsedStepTime);
        m_SubStep = d;
        m_LastSubStep = d;
        // 2.3. Links save their state.
        std::copy(m_NewFlow.begin(), m_NewFlow.end(), m_OldFlow.begin());
        // 2.4. Nodes save theirs.
        const float df = static_cast<float>(d);
        for (int i = 0; i < m_NodeCount; ++i) {
            m_OldDepth[i] = m_Depth[i];
            m_OldVolume[i] = m_Volume[i];
            m_NewLateralFlow[i] = 0.0f;
            m_OldNetInflow[i] = m_Inflow[i] - m_Outflow[i];
            m_Inflow[i] = 0.0f;
            m_Outflow[i] = 0.0f;
            m_Overflow[i] = m_Volume[i] > m_FullVolume[i] ? (m_Volume[i] - m_FullVolume[i]) / df : 0.0f;
        }
        // 2.5.
        m_ElapsedStepTime += d * 1000.0;
        // 2.6.
        for (int i = 0; i < m_NodeCount; ++i) {
            m_NewLateralFlow[i] += m_LateralInflow[i];
            m_Inflow[i] += m_LateralInflow[i];
        }
        ++m_SubStepCount;
        // 2.7.
        if (m_LinkCount > 0) {
            bool finite = true;
            try {
                finite = RunTrials(d);
            } catch (const std::exception&) {
                finite = false;
            }
            if (!finite) {
                failed = true;
                break;
            }
        }
    }

    // 3. The separate storage of a basin with a high-early-discharge arrangement.
    if (!failed) UpdateHighEarlyDischargeChambers(m_ElapsedStepTime / 1000.0);

    if (failed) {
        WriteState(data);
        message = kTrialMessage;
        m_Ready = false;
        return kStepFailed;
    }
    if (FindLinkAboveSection()) {
        WriteState(data);
        return kStepAboveSection;
    }
    if (writeState) WriteState(data);
    else WriteNodeExchange();
    return kStepDone;
}

float CUnsteadyEngine::ComputeVariableStep() const
{
    const float M = static_cast<float>(m_MaxSubStep);
    if (m_CourantFactor == 0.0f) return M;
    if (m_VariableStep == 0.0f) return std::max(0.1f, 0.1f * M);

    // Conduits: the time the flow takes to pass through, shortened for low Froude numbers.
    float conduitLimit = M;
    for (int j : m_ConduitLinks) {
        const float q = std::fabs(m_FlowPerBarrel[j]);
        if (q <= 0.05f * m_FullFlow[j]) continue;
        if (m_Area[j] <= 1e-4f) continue;
        const float F = m_Froude[j];
        if (F <= 0.1f) continue;
        const float t = m_NewVolume[j] / m_Barrels[j] / q * F / (F + 1.0f) * m_CourantFactor;
        conduitLimit = std::min(conduitLimit, t);
    }

    // Junctions: the time to fill their depth at the present rate of rise.
    float nodeLimit = M;
    const float w = 0.5f;
    for (int i = 0; i < m_NodeCount; ++i) {
        if (m_NodeType[i] != kUnsteadyJunction) continue;
        const float depth = m_Depth[i];
        if (depth <= 1e-4f || depth == m_FullDepth[i]) continue;
        const float D = m_FullDepth[i] + m_SurchargeDepth[i];
        if (D < 1e-4f) continue;
        const float rate = std::fabs((m_Inflow[i] - m_Outflow[i]) * w + m_OldNetInflow[i] * (1.0f - w));
        if (rate < 1e-6f) continue;
        const double oldArea = m_OldSurfaceArea[i];
        const double A = oldArea != 0.0 ? w * m_NewSurfaceArea[i] + (1.0 - w) * oldArea : m_NewSurfaceArea[i];
        const float t = static_cast<float>(D / (rate / A)) * m_CourantFactor;
        nodeLimit = std::min(nodeLimit, t);
    }

    const float step = std::max(std::min(conduitLimit, nodeLimit), 0.1f);
    return static_cast<float>(std::floor(static_cast<double>(step) * 1000.0) / 1000.0);
}

double CUnsteadyEngine::GetHeldVolume() const
{
    double held = 0.0;
    for (int i : m_NonOutfallNodes) held += m_Account[i];
    return held;
}

bool CUnsteadyEngine::RunTrials(double d)
{
    // 1 to 3.
    m_Omega = m_Weighting = 0.5f;
    m_LastSubStepSettled = m_LastTrialCount > 0 && m_LastTrialCount < kMaxTrials;
    std::copy(m_NewSurfaceArea.begin(), m_NewSurfaceArea.end(), m_OldSurfaceArea.begin());
    std::fill(m_NodeConverged.begin(), m_NodeConverged.end(), std::uint8_t{0});
    std::fill(m_SeeksAccount.begin(), m_SeeksAccount.end(), std::uint8_t{0});
    std::fill(m_Bypassed.begin(), m_Bypassed.end(), std::uint8_t{0});
    std::fill(m_UpstreamContribution.begin(), m_UpstreamContribution.end(), 0.0);
    std::fill(m_DownstreamContribution.begin(), m_DownstreamContribution.end(), 0.0);

    // 4. Trials while the relaxation factor stays above 0: never more than 15.
    int k = 0;
    bool finite = true;
    while (m_Omega > 0.0f) {
        m_LastRelaxation = m_Omega;
        finite = RunTrial(d, k == 0);
        ++k;
        if (!finite) break;
        if (k >= 2) {
            if (m_Converged) break;
            for (int j = 0; j < m_LinkCount; ++j)
                m_Bypassed[j] = m_NodeConverged[m_Upstream[j]] && m_NodeConverged[m_Downstream[j]];
        }
        m_Omega = NextRelaxation(m_Omega, k);
    }
    // What each node took in over the sub-step is added to the water it holds.
    for (int i : m_NonOutfallNodes) m_Account[i] += m_AccountGain[i];
    for (int i = 0; i < m_NodeCount; ++i)
        if (m_NodeType[i] == kUnsteadyOutfall) {
            const double volume = (m_OldNetInflow[i] * (1.0 - m_Weighting) + m_Weighting * (m_Inflow[i] - m_Outflow[i])) * d;
            m_OutfallVolume += volume;
            m_NodeOutfallVolume[static_cast<std::size_t>(i)] += volume;
        }
    m_TrialCount += k;
    m_LastTrialCount = k;
    if (k >= kMaxTrials) ++m_TrialLimitSubStepCount;
    return finite;
}

bool CUnsteadyEngine::RunTrial(double d, bool first)
{
    // 1. Node surface areas; the flows of the trial start from the lateral inflows.
    for (int i = 0; i < m_NodeCount; ++i) {
        double area = m_NodeStorage[i] >= 0 ? StorageSurfaceArea(i, m_Depth[i]) : 0.0;
        if (area < m_MinSurfaceArea) area = std::max(m_MinSurfaceArea, m_PondedArea[i]);
        // A junction with a ponded area uses it; but once its level stands above the crown of its
        // pipes, never less than the minimum surface area. A pit's ponded area is twice the bore
        // of its outlet (0.14 m² above a 300 mm pipe), and once the pipes around it run full that
        // is all the area its level has, so that a pit a tenth of a real pit's plan area swung its
        // level by a metre and more within a minute as backwater arrived, and its pipes' flows
        // with it.
        if (m_NodeType[i] == kUnsteadyJunction && m_PondedArea[i] > 0.001f)
            area = m_Invert[i] + m_Depth[i] > m_CrownLevel[i] ? std::max(m_PondedArea[i], m_MinSurfaceArea) : m_PondedArea[i];
        m_NewSurfaceArea[i] = area;
        m_OwnArea[i] = area;
        m_HeldArea[i] = area;
        m_Inflow[i] = m_NewLateralFlow[i];
        m_Outflow[i] = 0.0f;
    }
    // 2.
    m_Converged = 1;

    // 3. Conduits.
    m_FirstTrial = first;
    for (int j : m_ConduitLinks) {
        if (!m_Bypassed[j]) m_NewFlow[j] = ComputeConduitFlow(j, d);
        m_NewSurfaceArea[m_Upstream[j]] += m_Barrels[j] * m_UpstreamContribution[j];
        m_NewSurfaceArea[m_Downstream[j]] += m_Barrels[j] * m_DownstreamContribution[j];
        // A conduit whose other end is held at critical depth (classes 5, 6) holds water that grows by
        // about L (W(ym)/3 + W(y)/6) with the depth y at this end: half the surface it lends.
        const double share = m_FlowClass[j] == 5 || m_FlowClass[j] == 6 ? 0.5 : 1.0;
        m_HeldArea[m_Upstream[j]] += share * m_Barrels[j] * m_UpstreamContribution[j];
        m_HeldArea[m_Downstream[j]] += share * m_Barrels[j] * m_DownstreamContribution[j];
        AddFlowToNodes(j);
    }
    // The water the nodes' depths hold (see UnsteadyEngineLinks.cpp). At the first trial of a
    // sub-step it is settled which node holds each end of each conduit, a node whose depth was set
    // from outside (a basin's own balance) takes its account afresh from its depth, and each node's
    // account is compared with what its depth holds: the water the depth owes its account over the
    // sub-step. The later trials take it again for the nodes whose depth seeks the account.
    if (first) {
        AssignConduitParts();
        FindHeldVolumes();
        for (int i : m_NonOutfallNodes) {
            if (m_AccountStale[i]) {
                if (m_OnGradeSurface[i]) m_UncapturedVolume += m_Account[i] - m_Held[i];
                m_Account[i] = m_Held[i];
                m_AccountStale[i] = 0;
            }
            m_Owed[i] = m_Account[i] - m_Held[i];
        }
    } else {
        FindHeldVolumes();
    }

    // 4. Pumps, orifices, structures, outlets and conduits without a section.
    for (int j : m_OtherLinks) {
        if (!m_Bypassed[j]) m_NewFlow[j] = ComputeOtherLinkFlow(j, d);
        AddFlowToNodes(j);
    }

    // 5. Outfall depths.
    SetOutfallDepths();

    // 6. Node depths.
    bool finite = true;
    for (int i : m_NonOutfallNodes) {
        const float y0 = m_Depth[i];
        UpdateNodeDepth(i, d, first);
        const float y = m_Depth[i];
        m_NodeConverged[i] = 1;
        if (std::fabs(y - y0) > 0.001f) {
            m_NodeConverged[i] = 0;
            m_Converged = 0;
        }
        // A flow or depth that is not a number (a law dividing by 0) would be swallowed by the
        // bounds of the depth; it ends the step instead.
        if (!std::isfinite(y) || !std::isfinite(m_Inflow[i] - m_Outflow[i])) finite = false;
    }
    return finite;
}

void CUnsteadyEngine::AddFlowToNodes(int j)
{
    const float q = m_NewFlow[j];
    if (q >= 0.0f) {
        m_Outflow[m_Upstream[j]] += q;
        m_Inflow[m_Downstream[j]] += q;
    } else {
        m_Inflow[m_Upstream[j]] -= q;
        m_Outflow[m_Downstream[j]] -= q;
    }
}

void CUnsteadyEngine::UpdateHighEarlyDischargeChambers(double elapsedSeconds)
{
    constexpr double kCubicFoot = 0.3048 * 0.3048 * 0.3048;
    for (const Chamber& chamber : m_Chambers) {
        const int i = chamber.node;
        double volume = m_LateralInflow[i] * elapsedSeconds + m_StepStartVolume[i];
        for (int j : chamber.upstreamOf) volume -= (m_OldFlow[j] + m_NewFlow[j]) / 2.0 * elapsedSeconds;
        for (int j : chamber.downstreamOf) volume += (m_OldFlow[j] + m_NewFlow[j]) / 2.0 * elapsedSeconds;
        m_Volume[i] = static_cast<float>(volume);
        m_Depth[i] = static_cast<float>(chamber.basin->LevelAtVolume(volume * kCubicFoot) / 0.3048 - m_Invert[i]);
        m_AccountStale[i] = 1;
    }
}

bool CUnsteadyEngine::FindLinkAboveSection()
{
    m_LinkAboveSection = -1;
    for (int j : m_IrregularLinks) {
        if (m_NewDepth[j] > m_Sections[j].m_FullDepth - 1e-4f) {
            m_LinkAboveSection = j;
            return true;
        }
    }
    return false;
}
