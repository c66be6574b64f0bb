// Pipe design: the first stage chooses the size of a new circular pipe from its type and sets its
// inverts under the cover, service clearance, minimum slope, incoming pipe levels and the nodes'
// design level limits; the second stage tries each designed pipe one size smaller once the pits are
// sized.
//
// Levels: the top of a pipe is its obvert plus the wall thickness (cover is measured to it). u and w
// are the tops at the upstream and downstream ends, s the slope; upstream invert = u - (D + wall) /
// 1000 and downstream invert = upstream invert - s L.
//
// The design level limit of a node is its outlet level of the run (Node::m_OutletLevel): the
// highest water level allowed there while designing. The design lowers a downstream node's limit
// as it goes. The minimum slope of the size being tried lives in the pipe (m_DesignMinSlope); the
// project's minimum pipe slope is only its starting point and is never changed here.

#include "conveyance/Pipe.h"

#include "app/ProjectData.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159;
constexpr float kNoLevel = 999999.0f;
// Two diameters closer than this ratio are one step of the size list apart for the design.
constexpr float kSizeStepRatio = 1.051f;
// Lowerings of a pipe whose type has no size big enough before the design gives up.
constexpr int kMaxLowerings = 25;
// Passes over the service crossings before the clearance is given up as unsettled.
constexpr int kMaxServicePasses = 100;

bool IsPlainOutlet(const Node* node)
{
    return node && node->m_Kind == kKindNode &&
           (!node->m_OutgoingLink || node->m_OutgoingLink->m_Kind != kKindPipe);
}

CPipe* AsPipe(CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
}

bool IsExcluded(const CPipeType& type, int index)
{
    const CPipeSize* size = type.GetSize(index);
    return !size || size->m_ExcludedFromDesign != 0;
}

float BarrelAreaOf(float diameter)
{
    const double d = diameter / 1000.0;
    return static_cast<float>(kPi * d * d / 4.0);
}

// The size's diameter, wall, minimum slope and barrel area become the pipe's.
void TakeSize(CPipe& pipe, const CPipeType& type, int index)
{
    const CPipeSize* size = type.GetSize(index);
    if (!size) return;
    pipe.m_SizeIndex = index;
    pipe.m_Diameter = size->m_InternalDiameter;
    pipe.m_WallThickness = size->m_WallThickness;
    pipe.m_DesignMinSlope = size->m_MinSlope;
    pipe.m_BarrelArea = BarrelAreaOf(pipe.m_Diameter);
}

// The fields of a size trial that TryNextSmallerSize puts back when the trial fails.
struct SizeState {
    int sizeIndex;
    float diameter;
    float wall;
    float barrelArea;
    float upstreamInvert;
    float downstreamInvert;
    float minSlope;

    explicit SizeState(const CPipe& pipe)
        : sizeIndex(pipe.m_SizeIndex), diameter(pipe.m_Diameter), wall(pipe.m_WallThickness),
          barrelArea(pipe.m_BarrelArea), upstreamInvert(pipe.m_UpstreamInvert),
          downstreamInvert(pipe.m_DownstreamInvert), minSlope(pipe.m_DesignMinSlope)
    {
    }
    void Restore(CPipe& pipe) const
    {
        pipe.m_SizeIndex = sizeIndex;
        pipe.m_Diameter = diameter;
        pipe.m_WallThickness = wall;
        pipe.m_BarrelArea = barrelArea;
        pipe.m_UpstreamInvert = upstreamInvert;
        pipe.m_DownstreamInvert = downstreamInvert;
        pipe.m_DesignMinSlope = minSlope;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared pieces

namespace {

float MinSlopeOf(const CPipe& pipe)
{
    return pipe.m_DesignMinSlope >= 0.0f ? pipe.m_DesignMinSlope : g_MinPipeSlope;
}

float EntryLossFull(CPipe& pipe, float flow)
{
    int runsFull = 1;
    return pipe.ComputeInletHeadLoss(flow, runsFull, 0.0f);
}

// The downstream node's design limit becomes no higher than the upstream limit less the entry and
// friction losses of the run's peak flow.
void LowerDownstreamLimitByLosses(CPipe& pipe)
{
    if (!pipe.m_UpstreamNode || !pipe.m_DownstreamNode) return;
    const float q = pipe.m_RunPeakFlow;
    const float level = pipe.m_UpstreamNode->m_OutletLevel - EntryLossFull(pipe, q) - pipe.ComputeFrictionLoss(q);
    pipe.m_DownstreamNode->m_OutletLevel = std::min(pipe.m_DownstreamNode->m_OutletLevel, level);
}

void UpdateDownstreamLimit(CPipe& pipe, int downstreamControlled)
{
    if (!pipe.m_DownstreamNode) return;
    if (downstreamControlled) {
        Node* downstream = pipe.m_DownstreamNode;
        downstream->m_OutletLevel =
            std::min(downstream->m_OutletLevel, pipe.m_Diameter / 1000.0f + pipe.m_DownstreamInvert);
    } else {
        LowerDownstreamLimitByLosses(pipe);
    }
}

// Survey points and service crossings are visited from the upstream end to the downstream end.
template <class Visit>
void VisitAlongPipe(std::size_t count, Visit visit)
{
    for (std::size_t i = 0; i < count; ++i) visit(g_ChainageDownstream ? i : count - 1 - i);
}

// Regrades the top line (upstream top u, downstream top w, slope s) to pass under a crossing whose
// clearance level (its underside less the service clearance) is `limit`, x metres from the
// downstream end: the line pivots on its downstream top to reach the limit at the crossing, or,
// when the downstream top is already within a millimetre of the lowest top the minimum slope allows
// there (or the crossing is at the downstream end), drops to that top at the minimum slope.
void PassUnderCrossing(float limit, float x, float minSlope, float length, float& u, float& w, float& s)
{
    const float lowest = limit - minSlope * x;
    if (w + 0.001f > lowest || x <= 0.0f) {
        w = lowest;
        s = minSlope;
    } else {
        s = (limit - w) / x;
    }
    u = length * s + w;
}

} // namespace

float CPipe::GetLowestIncomingDownstreamLevel(float& lowestTop) const
{
    float lowest = kNoLevel;
    lowestTop = kNoLevel;
    if (!m_UpstreamNode) return lowest;
    bool found = false;
    for (CConveyance* link : m_UpstreamNode->m_IncomingLinks) {
        const CPipe* pipe = AsPipe(link);
        if (!pipe) continue;
        found = true;
        lowest = std::min(lowest, pipe->m_DownstreamInvert);
        if (g_AlignSoffits)
            lowestTop = std::min(lowestTop, pipe->GetDownstreamObvert() + pipe->m_WallThickness / 1000.0f);
    }
    // The drop across a pit lowers the level the outgoing pipe may leave at.
    if (found && m_UpstreamNode->m_Kind == kKindPit) lowest -= m_UpstreamNode->GetOwnValueOrDefault() / 1000.0f;
    return lowest;
}

// ---------------------------------------------------------------------------------------------
// Cover and services on the top line

void CPipe::LowerForCover(float& u, float& w, float& s)
{
    m_CoverText.clear();
    if (g_ChainageDownstream) m_DownstreamChainage = m_UpstreamChainage + m_Length;
    else m_UpstreamChainage = m_DownstreamChainage + m_Length;

    const CPipeType* type = GetPipeType();
    const float cover = type ? type->m_MinCover : 0.0f;
    const float minSlope = MinSlopeOf(*this);
    const std::size_t count = std::min(m_SurveyChainages.size(), m_SurveyLevels.size());
    VisitAlongPipe(count, [&](std::size_t i) {
        const float c = m_SurveyChainages[i];
        if (std::fabs(c - m_UpstreamChainage) < 0.001f || std::fabs(c - m_DownstreamChainage) < 0.001f) return;
        const float ground = m_SurveyLevels[i];
        const float top = u - s * std::fabs(c - m_UpstreamChainage);
        if (ground - top >= cover) return;
        const float x = std::fabs(m_DownstreamChainage - c);
        const float lowest = (ground - cover) - minSlope * x;
        if (w > lowest || x <= 0.0f) {
            w = std::min(w, lowest);
            s = minSlope;
        } else {
            s = ((ground - cover) - w) / x;
        }
        u = m_Length * s + w;
    });
    LowerForServices(u, w, s);
}

void CPipe::LowerForServices(float& u, float& w, float& s)
{
    const float k = g_MinServiceClearance;
    const std::size_t count =
        std::min({m_ServiceChainages.size(), m_ServiceLevels.size(), m_ServiceHeights.size()});
    if (count == 0) return;
    for (int pass = 0; pass < kMaxServicePasses; ++pass) {
        bool changed = false;
        const float minSlope = MinSlopeOf(*this);
        VisitAlongPipe(count, [&](std::size_t i) {
            const float c = m_ServiceChainages[i];
            const float d = m_ServiceLevels[i];
            const float h = m_ServiceHeights[i];
            const float e = u - s * std::fabs(c - m_UpstreamChainage);
            if (!(d - k + 0.0001f < e && e < d + h + k - 0.0001f)) return;
            PassUnderCrossing(d - k, std::fabs(m_DownstreamChainage - c), minSlope, m_Length, u, w, s);
            changed = true;
        });
        if (!changed) return;
    }
    AfxMessageBox(Format("The top of pipe %s could not be cleared of its service crossings in %d passes.",
                         m_Name.c_str(), kMaxServicePasses));
}

// ---------------------------------------------------------------------------------------------
// Grade and the next smaller size

void CPipe::ApplyGrade(float& s, float& u)
{
    const float minSlope = MinSlopeOf(*this);
    if (s - minSlope < 0.00001f || !m_UpstreamNode || m_Length <= 0.0f) return;
    const float excess = (s - minSlope) * m_Length;
    const float room = (m_Diameter / 1000.0f + m_UpstreamInvert) -
                       (m_UpstreamNode->m_OutletLevel - EntryLossFull(*this, m_RunPeakFlow));
    if (room < 0.0f) return;
    m_UpstreamInvert -= std::min(excess, room);
    s = (m_UpstreamInvert - m_DownstreamInvert) / m_Length;
    u = (m_WallThickness + m_Diameter) / 1000.0f + m_UpstreamInvert;
}

int CPipe::TryNextSmallerSize(float& s, float& t)
{
    if (m_Status == kStatusNewFixed || m_Status == kStatusExisting || m_Shape == kShapeRectangular) return 0;
    if (m_SizeIndex <= 0 || !m_ServiceChainages.empty() || !m_UpstreamNode || m_Length <= 0.0f) return 0;
    const CPipeType* type = GetPipeType();
    if (!type) return 0;
    int candidate = m_SizeIndex - 1;
    while (candidate >= 0 && IsExcluded(*type, candidate)) --candidate;
    if (candidate < 0) return 0;
    const CPipeSize* size = type->GetSize(candidate);
    const float dc = size->m_InternalDiameter;
    if (m_Diameter < kSizeStepRatio * dc) return 0;
    if (!g_AllowSmallerPipes) {
        const CPipe* largest = m_UpstreamNode->GetLargestIncomingPipe();
        if (largest && dc < largest->m_Diameter - 0.001f) return 0;
    }

    const SizeState before(*this);
    const float slope = (m_UpstreamNode->m_OutletLevel - (dc / 1000.0f + m_DownstreamInvert)) / m_Length;
    m_Diameter = dc;
    m_BarrelArea = BarrelAreaOf(dc);
    const float capacity = ComputeCapacityWithLosses(slope, 0.0f);
    if (!(capacity > m_RunPeakFlow)) {
        before.Restore(*this);
        return 0;
    }
    TakeSize(*this, *type, candidate);
    const float raise = (before.diameter - dc) / 1000.0f;
    const float newTop = t - raise;
    m_UpstreamInvert += raise;
    const float newSlope = (m_UpstreamInvert - m_DownstreamInvert) / m_Length;
    if (newSlope > m_DesignMinSlope) {
        t = newTop;
        s = newSlope;
        return 1;
    }
    before.Restore(*this);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Size search

int CPipe::FindSizeForFlow(float& s, float& q, float& u, int& downstreamControlled)
{
    downstreamControlled = 0;
    const CPipeType* type = GetPipeType();
    Node* upstream = m_UpstreamNode;
    Node* downstream = m_DownstreamNode;
    if (!type || type->GetSizeCount() == 0 || !upstream || !downstream || m_Length <= 0.0f) return 0;
    const int count = type->GetSizeCount();
    const float length = m_Length;
    const float flow = m_RunPeakFlow;

    // 1. The starting size.
    auto moveTo = [&](int index) {
        TakeSize(*this, *type, index);
        s = m_DesignMinSlope;
    };
    if (g_AllowSmallerPipes || m_SizeIndex < 0 || m_SizeIndex >= count) {
        moveTo(0);
    }
    if (!g_AllowSmallerPipes) {
        const CPipe* largest = upstream->GetLargestIncomingPipe();
        while (largest && largest->m_Diameter - 0.0001f > m_Diameter) {
            if (m_SizeIndex >= count - 1) {
                AfxMessageBox(Format("Cannot find a big enough pipe for %s", m_Name.c_str()));
                break;
            }
            moveTo(m_SizeIndex + 1);
        }
    }

    // 2. Levels of the starting size. The upstream invert follows the upstream top as the cover and
    // services leave it.
    float w = downstream->m_SurfaceLevel - type->m_MinCover;
    LowerForCover(u, w, s);
    m_UpstreamInvert = u - m_Diameter / 1000.0f - m_WallThickness / 1000.0f;
    s = std::max(m_DesignMinSlope, (u - w) / length);
    m_DownstreamInvert = m_UpstreamInvert - s * length;

    // 3. Sizes marked not for design are passed over.
    int index = m_SizeIndex;
    while (index < count && IsExcluded(*type, index)) ++index;
    if (index >= count) return 0;
    if (index != m_SizeIndex) TakeSize(*this, *type, index);

    const auto* pit = upstream->m_Kind == kKindPit ? dynamic_cast<const CPit*>(upstream) : nullptr;
    const auto* headwall = upstream->m_Kind == kKindHeadwall ? dynamic_cast<const CHeadwall*>(upstream) : nullptr;
    const CConveyance* below = downstream->m_OutgoingLink;
    const bool belowIsPipe = below && below->m_Kind == kKindPipe;
    const bool nearOutlet = IsPlainOutlet(downstream) || (below && IsPlainOutlet(below->m_DownstreamNode));

    // The index only grows, so the trials end with the list.
    for (int trial = 0; trial <= count; ++trial) {
        // 4. Trial of the size.
        s = std::max(m_DesignMinSlope, (u - w) / length);
        float t = u - s * length;
        m_BarrelArea = BarrelAreaOf(m_Diameter);
        const float he = EntryLossFull(*this, flow);
        float capacity = ComputeCapacityWithLosses((upstream->m_OutletLevel - he - q) / length, 0.0f);
        if (headwall) capacity = std::min(capacity, headwall->InletControlCapacity());

        // 5. The size carries the flow.
        if (capacity >= flow) {
            if (pit && nearOutlet && TryNextSmallerSize(s, t)) {
                u = s * length + t;
                LowerDownstreamLimitByLosses(*this);
            }
            ApplyGrade(s, u);
            return 1;
        }

        // 6. The next size of the list, or the one after it when it is hardly larger.
        int next = m_SizeIndex + 1;
        while (next < count && IsExcluded(*type, next)) ++next;
        if (next < count && next + 1 < count && !IsExcluded(*type, next + 1) && belowIsPipe &&
            type->GetSize(next + 1)->m_InternalDiameter / type->GetSize(next)->m_InternalDiameter < kSizeStepRatio)
            ++next;
        const bool hasNext = next < count;

        if (pit && pit->m_PartFullMethod == CPit::kNominalLoss) {
            if (!hasNext) return 0;
            int runsFull = 0;
            const float he0 = ComputeInletHeadLoss(flow, runsFull, 0.0f);
            const float nextDiameter = type->GetSize(next)->m_InternalDiameter;
            const float s1 = s + (nextDiameter - m_Diameter) / 1000.0f / length - he0 / length;
            if (ComputeFullCapacity(s1) > flow) {
                s = s1;
                downstreamControlled = 1;
                return 1;
            }
        } else if (pit) {
            const int taken = TryNextSmallerSize(s, t);
            u = s * length + t;
            if (taken) {
                LowerDownstreamLimitByLosses(*this);
                ApplyGrade(s, u);
                return 1;
            }
        }
        if (!hasNext) return 0;
        TakeSize(*this, *type, next);
        s = std::max(m_DesignMinSlope, (u - w) / length);
        m_UpstreamInvert = u - m_Diameter / 1000.0f - m_WallThickness / 1000.0f;
        m_DownstreamInvert = m_UpstreamInvert - s * length;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Services on the whole pipe

void CPipe::AdjustForServices(float& u, float& w, float& s)
{
    const std::size_t count =
        std::min({m_ServiceChainages.size(), m_ServiceLevels.size(), m_ServiceHeights.size()});
    if (count == 0) return;
    const float k = g_MinServiceClearance;
    for (int pass = 0; pass < kMaxServicePasses; ++pass) {
        const float diameterBefore = m_Diameter;
        const float slopeBefore = s;
        bool changed = false;
        const float minSlope = MinSlopeOf(*this);
        VisitAlongPipe(count, [&](std::size_t i) {
            const float c = m_ServiceChainages[i];
            const float d = m_ServiceLevels[i];
            const float h = m_ServiceHeights[i];
            const float e = u - s * std::fabs(c - m_UpstreamChainage);
            const float b = e - m_Diameter / 1000.0f - 2.0f * m_WallThickness / 1000.0f;
            if (b > d + h + k || d - k + 0.0001f >= e) return;
            PassUnderCrossing(d - k, std::fabs(m_DownstreamChainage - c), minSlope, m_Length, u, w, s);
            changed = true;
        });
        float level = w;
        int downstreamControlled = 0;
        FindSizeForFlow(s, level, u, downstreamControlled);
        if (m_Diameter - diameterBefore <= 1.0f && std::fabs(s - slopeBefore) <= 0.000001f && !changed) return;
    }
    AfxMessageBox(Format("The size and grade of pipe %s did not settle around its service crossings in %d passes.",
                         m_Name.c_str(), kMaxServicePasses));
}

// ---------------------------------------------------------------------------------------------
// The first stage

int CPipe::Design()
{
    if (m_Shape == kShapeRectangular) return 1;
    Node* upstream = m_UpstreamNode;
    Node* downstream = m_DownstreamNode;
    if (!upstream || !downstream || m_Length <= 0.0f) {
        AfxMessageBox(Format("Pipe %s cannot be designed: it needs a node at each end and a length.", m_Name.c_str()));
        return 0;
    }

    if (m_Status == kStatusNewFixed || m_Status == kStatusExisting) {
        for (CConveyance* link : upstream->m_IncomingLinks) {
            const CPipe* pipe = AsPipe(link);
            if (pipe && pipe->m_Status == kStatusNew && pipe->m_DownstreamInvert < m_DownstreamInvert) {
                AfxMessageBox(m_Name +
                              " is too high to drain the system.  Try lowering this pipe or reducing the minimum "
                              "pipe slope.");
                return 0;
            }
        }
        LowerDownstreamLimitByLosses(*this);
        const float obvert = m_DownstreamInvert + m_Diameter / 1000.0f;
        if (obvert > downstream->m_OutletLevel) downstream->m_OutletLevel = obvert;
        return 1;
    }
    if (m_Status != kStatusNew && m_Status != kStatusNewInvertFixed) return 1;

    const CPipeType* type = GetPipeType();
    if (!type || type->GetSizeCount() == 0) {
        AfxMessageBox(Format("Pipe %s cannot be designed: its pipe type has no sizes.", m_Name.c_str()));
        return 0;
    }

    // 3. The downstream invert the design must meet, compared by the design run afterwards.
    m_DesignDownstreamLimit = -9999.0f;
    if (m_Status == kStatusNewInvertFixed) {
        m_DesignDownstreamLimit = m_DownstreamInvert;
    } else if (const CPipe* below = AsPipe(downstream->m_OutgoingLink)) {
        if (below->m_Status == kStatusNewFixed || below->m_Status == kStatusExisting)
            m_DesignDownstreamLimit = below->m_UpstreamInvert;
    }

    // 4. The first size; the wall allowance and the minimum slope follow a same-type pipe upstream.
    TakeSize(*this, *type, 0);
    float a = m_WallThickness / 1000.0f;
    if (const CPipe* largest = upstream->GetLargestIncomingPipe()) {
        if (largest->m_TypeIndex == m_TypeIndex) a = largest->m_WallThickness / 1000.0f;
        const CPipeType* largestType = largest->GetPipeType();
        if (const CPipeSize* size = largestType ? largestType->GetSize(largest->m_SizeIndex) : nullptr)
            m_DesignMinSlope = size->m_MinSlope;
    }

    // 5. The upstream top.
    float lowestTop = kNoLevel;
    const float lowest = GetLowestIncomingDownstreamLevel(lowestTop);
    const float cover = type->m_MinCover;
    const float length = m_Length;
    float u = std::min(lowestTop, upstream->m_SurfaceLevel - cover);
    if (u - a > upstream->m_OutletLevel) u = upstream->m_OutletLevel + a;

    // 6. The downstream top at the minimum cover, or lower for the minimum slope.
    float w = downstream->m_SurfaceLevel - cover;
    float s = (u - w) / length;
    if (s < m_DesignMinSlope) {
        s = m_DesignMinSlope;
        w = u - s * length;
    }

    // 7. Cover and services on the top line.
    LowerForCover(u, w, s);

    // 8. The downstream water level.
    float q = w - a;
    if (downstream->m_Kind == kKindNode && !downstream->m_OutgoingLink) q = std::max(q, downstream->m_OutletLevel);

    // 9. The size search, deeper each time no size carries the flow.
    int downstreamControlled = 0;
    int found = FindSizeForFlow(s, q, u, downstreamControlled);
    for (int lowering = 0; !found && lowering < kMaxLowerings; ++lowering) {
        u -= 0.1f;
        w -= 0.1f;
        q -= 0.1f;
        found = FindSizeForFlow(s, q, u, downstreamControlled);
    }
    if (!found) AfxMessageBox("Cannot find a big enough pipe for pipe " + m_Name);

    // 10. Inverts from the upstream top and the slope.
    const float depth = (m_Diameter + m_WallThickness) / 1000.0f;
    m_UpstreamInvert = u - depth;
    m_DownstreamInvert = m_UpstreamInvert - s * length;
    w = u - s * length;

    // 11.
    UpdateDownstreamLimit(*this, downstreamControlled);

    // 12. No higher than the lowest pipe coming in.
    if (m_UpstreamInvert > lowest) {
        m_UpstreamInvert = lowest;
        u = depth + lowest;
        s = std::max((lowest - m_DownstreamInvert) / length, m_DesignMinSlope);
        m_DownstreamInvert = lowest - s * length;
        q = m_Diameter / 1000.0f + m_DownstreamInvert;
        if (!FindSizeForFlow(s, q, u, downstreamControlled)) {
            AfxMessageBox("Cannot find a big enough pipe for pipe " + m_Name);
            return 0;
        }
        m_DownstreamInvert = m_UpstreamInvert - s * length;
        w = (m_WallThickness + m_Diameter) / 1000.0f + m_DownstreamInvert;
    }

    // 13. Services on the whole pipe.
    AdjustForServices(u, w, s);

    // 14.
    const float finalDepth = (m_Diameter + m_WallThickness) / 1000.0f;
    m_UpstreamInvert = u - finalDepth;
    m_DownstreamInvert = w - finalDepth;
    UpdateDownstreamLimit(*this, downstreamControlled);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The second stage

int CPipe::TryReduceSize(CSafePtrList<Node>& orderedNodes)
{
    if (m_SizeIndex <= 0 || m_ReductionFinished || m_Status > 0 || m_Shape == kShapeRectangular) return 0;
    Node* upstream = m_UpstreamNode;
    Node* downstream = m_DownstreamNode;
    const CPipeType* type = GetPipeType();
    const int candidate = m_SizeIndex - 1;
    if (!upstream || !downstream || !type || m_Length <= 0.0f || !type->GetSize(candidate)) return 0;
    auto finish = [this] {
        m_ReductionFinished = 1;
        return 0;
    };
    if (IsExcluded(*type, candidate)) return finish();

    // 2. The trial copy at the previous size, its top where the pipe's is.
    CPipe copy(false);
    copy.CopyPipeData(this);
    copy.m_UpstreamNode = upstream;
    copy.m_DownstreamNode = downstream;
    TakeSize(copy, *type, candidate);
    const float minSlope = copy.m_DesignMinSlope;
    const float raise = (m_Diameter - copy.m_Diameter) / 1000.0f;
    copy.m_UpstreamInvert += raise;
    copy.m_DownstreamInvert += raise;
    if ((copy.m_UpstreamInvert - copy.m_DownstreamInvert) / m_Length < minSlope)
        copy.m_DownstreamInvert = copy.m_UpstreamInvert - m_Length * minSlope;
    float lowestTop = kNoLevel;
    const float lowest = GetLowestIncomingDownstreamLevel(lowestTop);
    if (copy.m_UpstreamInvert > lowest) {
        copy.m_UpstreamInvert = lowest;
        copy.m_DownstreamInvert = std::min(copy.m_DownstreamInvert, lowest - minSlope * m_Length);
    }

    // 3. and 4. The upstream water level of the copy below the freeboard.
    const float flow = m_LargestPeakFlow;
    float hgl = copy.ComputeUpstreamHgl(downstream->m_DesignWaterLevel, flow);
    // A smaller size that cannot carry the flow at its grade runs under pressure: its grade line
    // rises by the friction loss from its downstream soffit (or the tailwater above it), not only to
    // its soffit.
    if (flow > copy.ComputeFullCapacity(-99.0f))
        hgl = std::max(hgl, std::max(downstream->m_DesignWaterLevel, copy.GetDownstreamObvert()) +
                                copy.ComputeFrictionLoss(flow));
    upstream->m_WaterLevel = hgl + EntryLossFull(copy, flow);
    auto tooHigh = [](const Node* node) {
        return node->m_WaterLevel + 0.025f > node->m_SurfaceLevel - g_MinPitFreeboard;
    };
    if (tooHigh(upstream)) return finish();

    // 5. The levels further up follow; every node sharing an upstream node is tested.
    POSITION position = nullptr;
    for (POSITION walk = orderedNodes.GetTailPosition(); walk;) {
        POSITION here = walk;
        if (orderedNodes.GetPrev(walk) == upstream) {
            position = here;
            break;
        }
    }
    POSITION above = position;
    if (above) orderedNodes.GetPrev(above);
    if (above) {
        SetPitOutletWaterLevels(above);
        for (POSITION walk = above; walk;) {
            const Node* node = orderedNodes.GetPrev(walk);
            if (node && node->SharesUpstreamNodeWith(upstream) && tooHigh(node)) return finish();
        }
    }

    // 6. Accepted.
    m_SizeIndex = copy.m_SizeIndex;
    m_Diameter = copy.m_Diameter;
    m_WallThickness = copy.m_WallThickness;
    m_BarrelArea = copy.m_BarrelArea;
    m_UpstreamInvert = copy.m_UpstreamInvert;
    m_DownstreamInvert = copy.m_DownstreamInvert;
    ++m_SizeReductions;
    upstream->m_DesignWaterLevel = upstream->m_WaterLevel;
    for (POSITION walk = above; walk;) {
        Node* node = orderedNodes.GetPrev(walk);
        if (!node || !node->SharesUpstreamNodeWith(upstream)) continue;
        if (!AsPipe(node->m_OutgoingLink)) break;
        node->m_DesignWaterLevel = node->m_WaterLevel;
    }
    return 1;
}
