/*
 * Keeps a weir's dimensions as the text the user typed and turns them into numbers only when a
 * flow or a model record is needed. Dialog, archive and copy code move the texts about unchanged;
 * GetRatingData parses them for both FlowAtHead and AddToHydraulicModel, so the two work from the
 * same figures. The parabola's dimensions sit in the sag weir texts inherited from the route, not
 * in fields of the weir. Building any weir also clears a global flag, g_BasicModelAvailable.
 */
#include "model/PlanViewAccess.h"
#include "overflow/Weir.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "solvers/UnsteadyNetworkData.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Reads the leading number and ignores what follows, so "2.5 m" gives 2.5; blank or non-numeric
// text gives 0 and raises no error.
double Number(const std::string& text) { return std::atof(text.c_str()); }

} // namespace

// The head is measured from the crest, not as a level. A transverse weir with coefficient 1.7 and
// length 2 at head 4 passes 1.7 * 2 * 8 = 27.2.
float WeirFlowAtHead(const WeirRatingData& weir, float head)
{
    const double h = head;
    const double c = weir.coefficient, l = weir.crestLength, x = weir.sideSlope;
    // Handled ahead of the guard below because this type also flows backwards: a negative head
    // gives a negative flow, with power 1.5 instead of 5/3. Both branches meet at 0 for zero head.
    if (weir.type == kWeirRectangularSideSpill) {
        if (h >= 0.0) return static_cast<float>(c * l * std::pow(h, 5.0 / 3.0));
        return static_cast<float>(-c * l * std::pow(-h, 1.5));
    }
    // Below the crest the other laws would take roots of negative numbers (or, for the parabola, give
    // flow in the wrong direction): nothing passes.
    if (h <= 0.0) return 0.0f;
    switch (weir.type) {
    case kWeirRectangularTransverse:
        return static_cast<float>(c * l * std::pow(h, 1.5));
    case kWeirVNotch:
        return static_cast<float>(c * x * std::pow(h, 2.5));
    case kWeirTrapezoidal: {
        // This part is rounded to float before the sloping sides are added; merging the two
        // expressions could change the last digit of the result.
        const float rectangularPart = static_cast<float>(c * l * std::pow(h, 1.5));
        return static_cast<float>(rectangularPart + c * x * std::pow(h, 2.5));
    }
    case kWeirParabolic: {
        const double height = weir.parabolaHeight, d = weir.parabolaDistance;
        // The height is a divisor below. With height 0.3 and distance 10 the factor is 0.9 *
        // sqrt(612.5), about 22.27, so head 0.1 passes about 0.223. Coefficient and crest length
        // play no part.
        if (height <= 0.0) return 0.0f;
        return static_cast<float>(0.9 * std::sqrt(0.75 * 9.8 * d * d / (4.0 * height)) * h * h);
    }
    default:
        return 0.0f;
    }
}

CWeir::CWeir()
{
    m_Kind = kKindWeir;
    m_Name.clear();
    m_SagWeirTexts[2] = "10";
    g_BasicModelAvailable = 0;
}

// Repeats the default constructor's settings, so a change to one belongs in the other too. The
// kind is set after the CPump constructor has run and so replaces whatever that left.
CWeir::CWeir(CDC* dc, CPoint point) : CPump(dc, point)
{
    m_Kind = kKindWeir;
    m_Name.clear();
    m_SagWeirTexts[2] = "10";
    g_BasicModelAvailable = 0;
}

CWeir::~CWeir() = default;

void CWeir::Serialize(CArchive& ar)
{
    // Names COverflowRoute rather than the direct base CPump, for loading and storing alike;
    // switching to CPump here could change the layout of saved weirs.
    COverflowRoute::Serialize(ar);
    SerializeOwnPart(ar);
}

// Fields carry no tags, so the reading order must match the writing order exactly. The parabola's
// texts are not written in this part.
void CWeir::SerializeOwnPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_WeirType << m_WeirCrestLength << m_Cdisch << m_SideSlope << m_WeirCrestLevel;
        return;
    }
    m_WeirType = ar.ReadInt();
    m_WeirCrestLength = ar.ReadString();
    m_Cdisch = ar.ReadString();
    m_SideSlope = ar.ReadString();
    m_WeirCrestLevel = ar.ReadString();
}

void CWeir::CopyWeirData(const CWeir* source)
{
    if (!source) return;
    CopyRouteData(source);
    m_WeirType = source->m_WeirType;
    m_WeirCrestLength = source->m_WeirCrestLength;
    m_Cdisch = source->m_Cdisch;
    m_SideSlope = source->m_SideSlope;
    m_WeirCrestLevel = source->m_WeirCrestLevel;
    SetParabola(source->GetParabolaHeight(), source->GetParabolaDistance());
    CopyPlacement(*source);
}

std::unique_ptr<cadshape> CWeir::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CWeir>();
    copy->CopyWeirData(this);
    return copy;
}

// Slot 1 is the height and slot 2 the distance, the same slots a route's parabolic sag weir reads
// for its model record.
void CWeir::SetParabola(const std::string& height, const std::string& distance)
{
    m_SagWeirTexts[1] = height;
    m_SagWeirTexts[2] = distance;
}

WeirRatingData CWeir::GetRatingData() const
{
    WeirRatingData data;
    data.type = m_WeirType;
    data.crestLength = Number(m_WeirCrestLength);
    data.coefficient = Number(m_Cdisch);
    data.sideSlope = Number(m_SideSlope);
    data.parabolaHeight = Number(GetParabolaHeight());
    data.parabolaDistance = Number(GetParabolaDistance());
    return data;
}

// Parses the texts again on every call; a loop over many heads can take GetRatingData once and
// call WeirFlowAtHead itself.
float CWeir::FlowAtHead(float head) const { return WeirFlowAtHead(GetRatingData(), head); }

void CWeir::ValidateData()
{
    // Both ends are checked first because the parabolic case reads the upstream node. After that
    // the test is whether texts are present, not what numbers they hold.
    bool complete = m_UpstreamNode && m_DownstreamNode;
    if (complete) {
        switch (m_WeirType) {
        case kWeirRectangularTransverse:
        case kWeirRectangularSideSpill:
            complete = !m_WeirCrestLength.empty() && !m_Cdisch.empty();
            break;
        case kWeirVNotch:
            complete = !m_SideSlope.empty();
            break;
        case kWeirTrapezoidal:
            complete = !m_SideSlope.empty() && !m_WeirCrestLength.empty() && !m_Cdisch.empty();
            break;
        case kWeirParabolic: {
            // A parabolic weir rates the crown of a road leaving a basin, pit, headwall or culvert.
            const int upstreamKind = m_UpstreamNode->m_Kind;
            if (upstreamKind == kKindDetentionBasin) complete = !m_WeirCrestLevel.empty();
            else if (upstreamKind == kKindNode || upstreamKind == kKindBridge) complete = false;
            break;
        }
        default:
            // A type this program never stores cannot be rated.
            complete = false;
            break;
        }
    }
    m_DataComplete = complete ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Unsteady model

bool RaiseProceduresVersionForParabolicWeirs(const shapelist& network)
{
    // Returns true only when the version was really raised, so a second call returns false. One
    // parabolic weir is enough to raise it.
    if (!g_UnsteadyHydraulics || g_ProceduresVersion >= kParabolicWeirProceduresVersion) return false;
    for (const cadshape* e = network.GetHead(); e; e = e->m_Next) {
        const auto* weir = dynamic_cast<const CWeir*>(e);
        if (weir && weir->m_WeirType == kWeirParabolic) {
            g_ProceduresVersion = kParabolicWeirProceduresVersion;
            return true;
        }
    }
    return false;
}

void CWeir::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    const bool parabolic = m_WeirType == kWeirParabolic;
    // The link record comes first because the structure record and the section below are attached
    // through its index.
    const int linkIndex = AddOwnLinkRecord(data, counters);
    const int upstream = ModelNodeOfEnd(m_UpstreamNode, parabolic);
    const int downstream = ModelNodeOfEnd(m_DownstreamNode, parabolic);
    UnsteadyStructureRecord& structure = AddStructureRecord(data, counters, linkIndex, upstream, downstream);
    const WeirRatingData rating = GetRatingData();
    const float length = static_cast<float>(rating.crestLength);
    const float coefficient = static_cast<float>(rating.coefficient);
    const float sideSlope = static_cast<float>(rating.sideSlope);

    int shape = 0;
    switch (m_WeirType) {
    case kWeirRectangularTransverse:
    case kWeirRectangularSideSpill:
        shape = 4;   // open rectangular
        break;
    case kWeirVNotch:
        shape = 6;   // triangular
        break;
    case kWeirTrapezoidal:
        shape = 5;   // trapezoidal
        break;
    default:
        break;       // a parabolic weir has no section
    }
    if (shape != 0) {
        UnsteadyCrossSection& section = data.LinkAt(linkIndex).m_Section;
        section.m_Shape = shape;
        // Only the section takes feet: 3.048 m becomes 10 ft here, while the structure record
        // below keeps the length unconverted.
        section.m_ShapeParameters[0] = length / 0.3048f;   // bottom width, ft
        section.m_ShapeParameters[2] = sideSlope;
    }

    // The type number goes to the solver as it stands and is also what the archive stores, so
    // renumbering the weir types would break both.
    structure.m_StructureKind = m_WeirType;
    structure.m_WeirCoefficient = coefficient;
    structure.m_SecondWeirCoefficient = coefficient;
    structure.m_WeirLength = length;
    structure.m_SideSlope = sideSlope;
    structure.m_InletDimensionA = static_cast<float>(rating.parabolaHeight);
    structure.m_InletDimensionB = static_cast<float>(rating.parabolaDistance);
    const float upstreamInvert = upstream >= 0 ? data.NodeAt(upstream).m_InvertLevel : 0.0f;
    // Crest level 12.5 over an upstream invert of 11.2 gives a height of 1.3. Without an upstream
    // model node the level itself is used.
    structure.m_CrestHeight = static_cast<float>(Number(m_WeirCrestLevel)) - upstreamInvert;
}

// ---------------------------------------------------------------------------------------------
// Editing

void CWeir::FillDialogData(CWeirDlgData& data) const
{
    data.m_Name = m_Name;
    data.m_UpstreamNode = m_UpstreamNode;
    // Only the parabolic type has a list position different from its number; ApplyDialogData
    // reverses this mapping.
    data.m_TypeIndex = m_WeirType == kWeirParabolic ? kWeirDialogParabolicIndex : m_WeirType;
    data.m_CrestLength = m_WeirCrestLength;
    data.m_CrestLevel = m_WeirCrestLevel;
    data.m_Cdisch = m_Cdisch;
    data.m_SideSlope = m_SideSlope;
    data.m_ParabolaDistance = GetParabolaDistance();
    data.m_ParabolaHeight = GetParabolaHeight();
}

void CWeir::ApplyDialogData(const CWeirDlgData& data)
{
    SetName(data.m_Name);
    m_WeirType = data.m_TypeIndex == kWeirDialogParabolicIndex ? kWeirParabolic : data.m_TypeIndex;
    m_WeirCrestLength = data.m_CrestLength;
    m_WeirCrestLevel = data.m_CrestLevel;
    m_Cdisch = data.m_Cdisch;
    m_SideSlope = data.m_SideSlope;
    SetParabola(data.m_ParabolaHeight, data.m_ParabolaDistance);
    m_CrestLevel = static_cast<float>(Number(m_WeirCrestLevel));
    // Both inverts follow the crest, so the weir has no fall along its length.
    m_UpstreamInvert = m_CrestLevel;
    m_DownstreamInvert = m_CrestLevel;
}

bool CWeir::EditData(CPluvixView* view)
{
    if (!m_UpstreamNode) {
        AfxMessageBox("Please draw an upstream node before specifying data for this weir.");
        return false;
    }
    const Node& upstream = *m_UpstreamNode;
    // An incomplete upstream node blocks editing only if it is a basin, or a pit without its main
    // data.
    if (!upstream.m_DataComplete) {
        if (upstream.m_Kind == kKindPit && !PitHasMainData(upstream)) {
            AfxMessageBox("Please specify data for the upstream pit before specifying data for this weir.");
            return false;
        }
        if (upstream.m_Kind == kKindDetentionBasin) {
            AfxMessageBox("Please specify data for the upstream detention basin before specifying data for this weir.");
            return false;
        }
    }
    CWeirDlgData data;
    FillDialogData(data);
    if (DialogService().RunDialog("CWeirDlg", data) != IDOK || !data.m_Changed) return false;
    // Must come before the new data is applied, while the weir still holds its old values.
    RecordDataChangeStep(view, this);
    ApplyDialogData(data);
    return true;
}
