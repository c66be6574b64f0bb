// An overflow route in a run: its preparation before each storm (also that of pumps and flow-control
// devices), the routing of its inflow at each time step by its routing method, and its peak results
// after the run. Flows m³/s, levels m, times in minutes, storage m³.

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/StorageRouting.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "overflow/Globals.h"
#include "overflow/Weir.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The computation step of a preparation without a storm (minutes).
constexpr float kStepWithoutStorm = 5.0f;

bool RationalMethodIsDefault()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
}

bool FullUnsteadyModel() { return g_UnsteadyHydraulics && !g_LiteHydraulics; }
bool LiteModel() { return g_UnsteadyHydraulics && g_LiteHydraulics; }

// The route's cross-section as the storage-routing step reads it (routing through the section).
class CrossSectionForRouting final : public CRoutingSection {
public:
    explicit CrossSectionForRouting(CCrossSection& section) : m_Section(section) {}
    double GetBedLevel() override { return m_Section.GetBedLevel(); }
    void ComputeSubsectionGeometry(double level, double& mainArea, double& leftArea, double& rightArea,
                                   double& mainPerimeter, double& leftPerimeter, double& rightPerimeter,
                                   double& topWidth) override
    {
        m_Section.ComputeSubsectionGeometry(level, mainArea, leftArea, rightArea, mainPerimeter, leftPerimeter,
                                            rightPerimeter, topWidth);
    }
    double ComputeManningFlow(double level, double slope) override { return m_Section.ComputeManningFlow(level, slope); }
    std::string GetMainManningText() const override { return m_Section.m_MainN; }
    std::string GetLeftManningText() const override { return m_Section.m_LOBn; }
    std::string GetRightManningText() const override { return m_Section.m_ROBn; }

private:
    CCrossSection& m_Section;
};

// The sub-catchment that drains to the node; null when none.
CCatchment* CatchmentAt(const Node* node)
{
    return node ? dynamic_cast<CCatchment*>(node->m_Catchment) : nullptr;
}

// The hydrological model of a sub-catchment: its own when chosen, else the project's default.
const CLossModel* ModelOf(const CCatchment& catchment)
{
    return catchment.m_OwnModel && catchment.m_Model ? catchment.m_Model : g_DefaultHydrologicalModel;
}

// The first (Kc of RORB, C of WBNM) and second (m of RORB) parameters of a storage-routing model, as
// numbers; 0 for a model that has none.
double FirstParameter(const CLossModel* model)
{
    const auto* emulation = dynamic_cast<const CEmulationLossModel*>(model);
    return emulation ? TextToDouble(emulation->m_RoutingParameter) : 0.0;
}

double SecondParameter(const CLossModel* model)
{
    const auto* emulation = dynamic_cast<const CEmulationLossModel*>(model);
    return emulation ? TextToDouble(emulation->m_RoutingExponent) : 0.0;
}

// The sub-catchment's peak total flow of a run index; 0 without a result there.
float CatchmentPeakFlow(const CCatchment* catchment, int index)
{
    if (!catchment || index < 0 || index >= static_cast<int>(catchment->m_PeakTotalFlow.size())) return 0.0f;
    return catchment->m_PeakTotalFlow[static_cast<std::size_t>(index)];
}

const CPit* SagPit(const Node* node)
{
    const auto* pit = node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag ? pit : nullptr;
}

// A sag pit's safe pond depth for major or minor storms; outside 0.05 .. 5 m (not given) the pit's
// own run preparation takes its pond depth, plus 0.05 m for major storms.
float SafePondDepth(const CPit& pit, bool major)
{
    const float depth = major ? pit.m_MajorSafeDepth : pit.m_MinorSafeDepth;
    if (depth < 0.05f || depth > 5.0f) return major ? pit.m_FullDepth + 0.05f : pit.m_FullDepth;
    return depth;
}

// The surface level of a headwall: its level text as a number.
float HeadwallLevel(const Node& node) { return static_cast<float>(TextToDouble(node.m_SurfaceLevelText)); }

// The route's peak value of a run index; 0 where the link holds none.
float PeakAt(const float* peaks, int index, int count)
{
    return peaks && index >= 0 && index < count ? peaks[index] : 0.0f;
}

// Flow area and water-surface width of the section at a depth above its bed.
void AreaAndWidthAtDepth(CCrossSection& section, double depth, double& area, double& width)
{
    double a1 = 0, a2 = 0, a3 = 0, p1 = 0, p2 = 0, p3 = 0;
    section.ComputeSubsectionGeometry(static_cast<double>(section.GetBedLevel()) + depth, a1, a2, a3, p1, p2, p3,
                                      width);
    area = a1 + a2 + a3;
}

// Shows one of the messages that the run filled a route's levels or length from its nodes, once
// until the next storm's set-up clears the flag; storm tasks share the flag.
void ShowLevelsAssignedMessage(const char* text)
{
    static std::mutex lock;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (g_LevelsAssignedMessageShown) return;
        g_LevelsAssignedMessageShown = 1;
    }
    ShowMessageOnce(text);
}

// Refreshes the section's cached top level (the lower end level) and bed level. The data base's
// sections are shared by the storm tasks of a parallel run: a value is written only when it changed.
void RefreshSectionLevels(CCrossSection& section)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!section.m_UserRL.empty()) {
        const float top = std::min(section.m_UserRL.front(), section.m_UserRL.back());
        if (section.m_BankLevel != top) section.m_BankLevel = top;
    }
    float bed = 999999.0f;
    for (std::size_t i = 1; i + 1 < section.m_WorkRL.size(); ++i) bed = std::min(bed, section.m_WorkRL[i]);
    if (section.m_BedLevel != bed) section.m_BedLevel = bed;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Preparation

void COverflowRoute::PrepareForRun(CStorm* storm)
{
    Node* upstream = m_UpstreamNode;

    // The crest from the upstream node.
    if (upstream && upstream->m_Kind == kKindHeadwall) {
        m_CrestLevel = HeadwallLevel(*upstream);
    } else if (m_Kind <= kKindPump && upstream && upstream->m_Kind == kKindDetentionBasin && GetSpillRowCount() > 0) {
        if (m_Kind == kKindPump) {
            // A pump starts at its first user row (entry 2 of its framed table).
            if (GetSpillRowCount() > 2) m_CrestLevel = m_SpillLevels[2];
        } else if (m_SpillMode != kSpillWeir) {
            m_CrestLevel = m_SpillLevels[0];
        }
    }

    if (m_Kind == kKindWeir) {
        if (auto* weir = dynamic_cast<CWeir*>(this); weir && weir->m_WeirType == kWeirParabolic) {
            PrepareParabolicWeir();
            return;
        }
    }

    m_RoutingStorage = 0.0;
    const float step = storm ? storm->m_ComputationStep : kStepWithoutStorm;
    const double steps = static_cast<double>(m_TravelTime) / step + 0.5;
    // A lag beyond any run (or of no number at all) is kept within the whole numbers.
    m_RoutingLag = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 1.0, 1e8)) : 1;

    if (m_SectionId == -1) return;
    CCrossSection* section = FindCrossSection();
    if (m_SafeDepthMode == 0 && section) {
        m_SafeDepthMajor = section->m_SafeDepthMajor;
        m_SafeDepthMinor = section->m_SafeDepthMinor;
        m_SafeDepthVelocity = section->m_SafeDepthVelocity;
    }
    double depth = m_SafeDepthMajor;
    m_SafeFlowMajor = ComputeSafeFlow(depth, std::string(), -1);
    depth = m_SafeDepthMinor;
    m_SafeFlowMinor = ComputeSafeFlow(depth, std::string(), -1);
    m_Length = static_cast<float>(TextToDouble(m_ReachLength));
    if (upstream && upstream->m_Kind == kKindHeadwall) m_CrestLevel = HeadwallLevel(*upstream);
    if (FullUnsteadyModel() && g_RunPurpose != 0) AssignLevelsFromNodes();
    if (section) RefreshSectionLevels(*section);
}

void COverflowRoute::PrepareParabolicWeir()
{
    auto* weir = dynamic_cast<CWeir*>(this);
    if (!weir) return;
    Node* upstream = m_UpstreamNode;
    if (upstream) m_UpstreamInvert = upstream->SurfaceLevelForRun();
    if (m_DownstreamNode) m_DownstreamInvert = m_DownstreamNode->SurfaceLevelForRun();
    const CPit* sagPit = SagPit(upstream);
    if (sagPit)
        weir->m_WeirCrestLevel = Format("%g", static_cast<double>(sagPit->SurfaceLevelForRun() + sagPit->m_FullDepth));
    else if (upstream && upstream->m_Kind == kKindHeadwall)
        weir->m_WeirCrestLevel = upstream->m_SurfaceLevelText;
    m_CrestLevel = static_cast<float>(TextToDouble(weir->m_WeirCrestLevel));
    if (sagPit) {
        const float major = SafePondDepth(*sagPit, true) - sagPit->m_FullDepth;
        const float minor = SafePondDepth(*sagPit, false) - sagPit->m_FullDepth;
        m_SafeFlowMajor = major > 0.0f ? weir->FlowAtHead(major) : 0.0f;
        m_SafeFlowMinor = minor > 0.0f ? weir->FlowAtHead(minor) : 0.0f;
    }
}

void COverflowRoute::AssignLevelsFromNodes()
{
    Node* upstream = m_UpstreamNode;
    Node* downstream = m_DownstreamNode;
    if (!downstream) return;

    if (m_Kind == kKindPump) {
        m_DownstreamInvert = downstream->m_OutgoingLink ? downstream->m_OutgoingLink->m_UpstreamInvert
                                                        : downstream->SurfaceLevelForRun();
    }

    if (m_DownstreamInvert < -999.0f && upstream) {
        ShowLevelsAssignedMessage(kLevelsAssignedMessage);
        CConveyance* onward = downstream->m_OutgoingLink;
        float down = downstream->SurfaceLevelForRun();
        if (onward && onward->m_Kind != kKindPipe) down = std::max(down, onward->GetBankLevel());
        switch (downstream->m_Kind) {
        case kKindHeadwall:
            if (onward) down = onward->m_UpstreamInvert;
            break;
        case kKindCulvert:
            GetCulvertInletLevel(*downstream, down);
            break;
        case kKindDetentionBasin:
            if (const auto* basin = dynamic_cast<const CDetentionBasin*>(downstream); basin && basin->GetStorageRowCount())
                down = basin->m_StorageLevels.front();
            break;
        default:
            break;
        }

        float up = static_cast<float>(down + TextToDouble(m_Slope) / 100.0 * m_Length);
        const float surface = upstream->SurfaceLevelForRun();
        switch (upstream->m_Kind) {
        case kKindHeadwall:
            m_CrestLevel = HeadwallLevel(*upstream);
            up = std::min(up, m_CrestLevel);
            break;
        case kKindDetentionBasin:
            up = std::min(up, m_CrestLevel);
            break;
        case kKindPit:
            if (const auto* pit = dynamic_cast<const CPit*>(upstream); pit && pit->m_PitKind >= CPit::kOnGrade) {
                up = surface;
            } else if (pit) {
                up = std::min(up, surface + pit->m_FullDepth);
                up = std::max(up, surface);
            }
            break;
        case kKindNode:
            up = surface;
            break;
        default:
            break;
        }
        m_UpstreamInvert = up;
        m_DownstreamInvert = std::min(up, down);
    }

    if (m_ReachLength.empty() && m_Kind <= kKindHeadwall && upstream) {
        ShowLevelsAssignedMessage(kLengthsAssignedMessage);
        CConveyance* link = upstream->m_OutgoingLink;
        if (!link || link->m_DownstreamNode != downstream) link = upstream->m_TwinPipe;
        if (link && link->m_DownstreamNode == downstream) {
            m_ReachLength = Format("%.0f", static_cast<double>(link->m_Length));
            // The length given to the route counts in this run already, as the route's length does
            // in every later one.
            m_Length = static_cast<float>(TextToDouble(m_ReachLength));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Routing

bool COverflowRoute::GetStorageParameters(double& k, double& m) const
{
    k = 0.0;
    m = 0.0;
    switch (m_RoutingMethod) {
    case kRoutingKQm:
        // The coefficient and exponent of the storage relation, as typed.
        k = TextToDouble(m_RoutingTexts[1]);
        m = TextToDouble(m_RoutingTexts[2]);
        if (k > 0.0 && m > 0.0) return true;
        k = m = 0.0;
        return false;
    case kRoutingWbnm: {
        const CCatchment* catchment = CatchmentAt(m_DownstreamNode);
        const double area = catchment ? catchment->m_Area : 0.0;
        const double c = catchment ? FirstParameter(ModelOf(*catchment)) : 0.0;
        k = std::pow(area / 100.0, 0.57) * (c * 3600.0) * (TextToDouble(m_StreamLagFactor) * 0.6);
        m = 0.77;
        return true;
    }
    case kRoutingRorb: {
        const double slope = std::clamp(TextToDouble(m_Slope), 0.05, 5.0);
        double factor = 0.0;
        switch (m_ChannelCondition) {
        case 0: factor = 1.0; break;
        case 1: factor = 0.3333333333333333 / std::pow(slope, 0.25); break;
        case 2: factor = 0.1111111111111111 / std::sqrt(slope); break;
        default: factor = 0.0; break;
        }
        k = TextToDouble(m_StreamLagFactor) * (factor * 3600.0) * FirstParameter(m_KcMModel);
        m = SecondParameter(m_KcMModel);
        return true;
    }
    default:
        return true;
    }
}

float COverflowRoute::RouteFlowForStep(int step, float timeStep, int keep)
{
    const float* inflow = m_CurrentSeries;
    auto inflowAt = [inflow](int j) { return inflow && j >= 0 ? inflow[j] : 0.0f; };
    const int lag = m_RoutingLag;
    auto translated = [&] { return step >= lag ? inflowAt(step - lag) : 0.0f; };

    float outflow = 0.0f;
    const bool rational = RationalMethodIsDefault();
    const bool storageRouted = m_RoutingMethod == kRoutingSection || m_RoutingMethod == kRoutingKQm ||
                               m_RoutingMethod == kRoutingXAy || m_RoutingMethod == kRoutingRorb ||
                               m_RoutingMethod == kRoutingWbnm;
    if (rational || FullUnsteadyModel()) {
        outflow = LiteModel() && rational && m_ModelIndices.link == -1 ? translated() : inflowAt(step);
    } else if (step == 0 || !storageRouted) {
        outflow = translated();
    } else {
        double k = 0.0;
        double m = 0.0;
        CCrossSection* section = m_RoutingMethod == kRoutingSection ? FindCrossSectionOrLast() : nullptr;
        if (!GetStorageParameters(k, m)) {
            ShowMessageOnce(Format(kStorageParametersMissingMessage, m_Name.c_str()));
            outflow = translated();
        } else if (m_RoutingMethod == kRoutingSection && !section) {
            ShowMessageOnce(Format(kNoRoutingSectionMessage, m_Name.c_str()));
            outflow = translated();
        } else {
            const int j = m_PreviousStepInflow ? step - 1 : step;
            if (j > 0) {
                const float previousOutflow = m_CurrentOutflowSeries ? m_CurrentOutflowSeries[step - 1] : 0.0f;
                double storage = m_RoutingStorage;
                std::optional<CrossSectionForRouting> routingSection;
                if (section) routingSection.emplace(*section);
                outflow = static_cast<float>(SolveStorageRoutingStep(
                    m_RoutingMethod, timeStep, inflowAt(j), inflowAt(j - 1), previousOutflow, storage,
                    routingSection ? &*routingSection : nullptr, k, m, m_RoutingTexts[1], m_RoutingTexts[2],
                    static_cast<float>(TextToDouble(m_ReachLength)), TextToDouble(m_Slope), g_NetworkPeakInflowSum));
                // The search stops within a tolerance of the outflow (or of the level, routing through
                // the section): the storage carried on follows from the continuity of the step with the
                // outflow found, so that the route keeps its water exactly; an outflow that would
                // leave less than nothing stored is cut to what the route holds.
                const double seconds = static_cast<double>(timeStep) * 60.0;
                const double inflowMean = (static_cast<double>(inflowAt(j)) + inflowAt(j - 1)) / 2.0;
                storage = m_RoutingStorage + (inflowMean - (static_cast<double>(previousOutflow) + outflow) / 2.0) * seconds;
                if (storage < 0.0) {
                    outflow = static_cast<float>(std::max(0.0, outflow + 2.0 * storage / seconds));
                    storage = std::max(0.0, m_RoutingStorage + (inflowMean - (static_cast<double>(previousOutflow) + outflow) / 2.0) * seconds);
                }
                if (keep) m_RoutingStorage = storage;
            }
        }
    }
    if (m_CurrentOutflowSeries && step >= 0) m_CurrentOutflowSeries[step] = outflow;
    return outflow;
}

// ---------------------------------------------------------------------------------------------
// Peak results

void COverflowRoute::ComputePeakResults(float& peakFlow1, float& peakFlow2, float& depth, float& velocity,
                                        float& depthVelocity, double& width)
{
    peakFlow1 = peakFlow2 = depth = velocity = depthVelocity = 0.0f;
    width = 0.0;
    const int entry = g_RunStormCount > 1 ? g_RunStormCount : 0;
    const CCatchment* catchment = CatchmentAt(m_DownstreamNode);
    const double share = std::max(0.0f, m_DownstreamAreaShare) / 100.0;

    if (FullUnsteadyModel() && m_Kind < kKindPump) {
        peakFlow1 = PeakAt(m_PeakFlow, entry, m_ResultCount);
        peakFlow2 = PeakAt(m_PeakOutflow, entry, m_ResultCount);
        CCrossSection* section = FindCrossSection();
        const int n = m_ReachCount;
        if (section && m_MaxLevels && n >= 1) {
            const double up = m_UpstreamInvert;
            const double down = m_DownstreamInvert;
            const double depthUp = m_MaxLevels[0] - up;
            const double depthDown = m_MaxLevels[n] - down;
            double areaUp = 0, widthUp = 0, areaDown = 0, widthDown = 0;
            AreaAndWidthAtDepth(*section, depthUp, areaUp, widthUp);
            AreaAndWidthAtDepth(*section, depthDown, areaDown, widthDown);
            const double vUp = peakFlow1 >= 0.001f && areaUp >= 0.0001 ? peakFlow1 / areaUp : 0.0;
            const double vDown = peakFlow2 >= 0.001f && areaDown >= 0.0001 ? peakFlow2 / areaDown : 0.0;
            const CPit* sagPit = SagPit(m_DownstreamNode);
            double d = 0, v = 0, dv = 0, w = 0;
            if (sagPit) {
                d = depthUp;
                v = vUp;
                dv = vUp * depthUp;
                w = widthUp;
            } else {
                d = std::max(depthUp, depthDown);
                v = std::max(vUp, vDown);
                dv = std::max(vUp * depthUp, vDown * depthDown);
                w = std::max(widthUp, widthDown);
            }
            if (g_ProceduresVersion > 2013.12 || g_EnsembleMode) {
                // The inner reach nodes, from the downstream end: each passes the flow less its share
                // of the downstream sub-catchment's flow.
                const double nodeShare = catchment ? CatchmentPeakFlow(catchment, entry) * share / n : 0.0;
                const double pondTop = sagPit ? sagPit->SurfaceLevelForRun() + SafePondDepth(*sagPit, g_RunPurpose != 8)
                                              : 0.0;
                double q = peakFlow2;
                for (int j = 1; j < n; ++j) {
                    const double level = m_MaxLevels[n - j];
                    if (sagPit && pondTop > level) continue;
                    q -= nodeShare;
                    const double nodeDepth = level - (down + (up - down) * j / n);
                    double area = 0, nodeWidth = 0;
                    AreaAndWidthAtDepth(*section, nodeDepth, area, nodeWidth);
                    const double nodeVelocity = q >= 0.001 && area > 0.0 ? q / area : 0.0;
                    d = std::max(d, nodeDepth);
                    v = std::max(v, nodeVelocity);
                    w = std::max(w, nodeWidth);
                    dv = std::max(dv, nodeVelocity * nodeDepth);
                }
            }
            depth = static_cast<float>(d);
            velocity = static_cast<float>(v);
            depthVelocity = static_cast<float>(dv);
            width = w;
        }
    } else {
        peakFlow1 = PeakAt(m_PeakFlow, entry, m_ResultCount);
        peakFlow2 = m_RoutePeakFlow;
        if (RationalMethodIsDefault()) {
            peakFlow2 = PeakAt(m_PeakFlow, 0, m_ResultCount);
            if (catchment) peakFlow2 += static_cast<float>(CatchmentPeakFlow(catchment, 0) * share);
        } else if (g_EnsembleMode && LiteModel()) {
            if (g_LegacyEnsembleFile) {
                peakFlow2 = peakFlow1;
                if (catchment) peakFlow2 += static_cast<float>(CatchmentPeakFlow(catchment, m_CriticalStormIndex) * share);
            } else {
                peakFlow2 = PeakAt(m_PeakOutflow, entry, m_ResultCount);
            }
        }
        const float q = std::max(peakFlow1, peakFlow2);
        depth = NormalDepthForFlow(q);
        depthVelocity = DepthVelocityAndWidth(q, depth, width);
        velocity = depth > 0.0f ? depthVelocity / depth : 0.0f;
    }

    if (g_RunPurpose == 7 && (depth > m_SafeDepthMajor || depthVelocity > m_SafeDepthVelocity)) m_Unsafe = 1;
    if (g_RunPurpose == 8 && (depth > m_SafeDepthMinor || depthVelocity > m_SafeDepthVelocity)) m_Unsafe = 1;
}

double COverflowRoute::GetPeakFloodWidth()
{
    if (!g_EnsembleMode && g_ProceduresVersion < 2016.12) return ComputeFloodWidthOld();
    float q1 = 0, q2 = 0, depth = 0, velocity = 0, depthVelocity = 0;
    double width = 0.0;
    ComputePeakResults(q1, q2, depth, velocity, depthVelocity, width);
    return width;
}
