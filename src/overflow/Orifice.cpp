/*
 * Rates, sizes, stores and models an orifice between two nodes, either circular or rectangular,
 * with its dimensions kept as millimetre texts. The rating and the sizing use one formula in
 * opposite directions. The shape decides how AddToHydraulicModel works: a circular orifice becomes
 * a structure record, a rectangular one a link of its own type with an orifice record. Editing
 * passes through FillDialogData, the dialog and ApplyDialogData, and the one level entered serves
 * as crest and as both inverts.
 */
#include "model/PlanViewAccess.h"
#include "overflow/Orifice.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/UnsteadyNetworkData.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr double kPi = 3.14159;
// Rating and sizing share these two constants, so a sized diameter rates back to the flow asked
// for, apart from rounding; changing the value for one alone would break that.
constexpr double kTwoG = 19.6;
// Files of this version and older hold circular orifices only.
constexpr double kShapeAfter = 2018.03;

} // namespace

float OrificeFlowAtHead(const std::string& diameterText, double coefficient, float head)
{
    // A negative head would take the root of a negative number: the orifice passes nothing.
    if (head <= 0.0f) return 0.0f;
    // The diameter goes from mm to m, and the factor 1000 at the end turns cu.m/s into L/s. For
    // 100 mm, a coefficient of 0.6 and a head of 1 m: 0.6 * 4.427 * 0.007854 * 1000 is about 20.9
    // L/s.
    const double d = std::atof(diameterText.c_str()) / 1000.0;
    return static_cast<float>(coefficient * std::sqrt(kTwoG * head) * kPi * d * d * 0.25 * 1000.0);
}

namespace {

// The diameter (mm, made whole by adding 0.5 and truncating) that passes q / c at the head.
double WholeDiameterForHead(double flowOverCoefficient, double head)
{
    // This solves the rating for the diameter, with the flow in cu.m/s here. A flow of 0.02086
    // with a coefficient of 0.6 at 1 m needs an area of about 0.00785 sq.m, so 99.99 mm, which
    // becomes 100.
    const double d = 1000.0 * std::sqrt((flowOverCoefficient / std::sqrt(kTwoG * head)) * 4.0 / kPi);
    return std::trunc(d + 0.5);
}

} // namespace

// The first level is the orifice's invert in no-flow mode and its centre otherwise. Only the
// invert case needs repeated passes, because there the centre, and with it the head, depends on
// the diameter being sought.
std::optional<double> SizeOrificeDiameter(double firstLevel, double coefficient, double maximumLevel, double flow,
                                          bool noFlowMode)
{
    constexpr double kFirstCentreAboveInvert = 0.0375;
    constexpr double kLeastHead = 0.001;
    constexpr int kMostRefinements = 20;
    auto refuse = []() -> std::optional<double> {
        AfxMessageBox(kOrificeWizardHeadMessage);
        return std::nullopt;
    };
    // A coefficient that is zero or negative ends without a message, before it can be used as a
    // divisor.
    if (coefficient <= 0.0) return std::nullopt;
    // The first guess puts the centre 0.0375 m above the invert, the radius of a 75 mm orifice.
    const double centre = noFlowMode ? firstLevel + kFirstCentreAboveInvert : firstLevel;
    const double head = maximumLevel - centre;
    // Written as a negated comparison, the test also refuses a head that is not a number.
    if (!(head >= kLeastHead)) return refuse();
    const double e = flow / coefficient;
    double diameter = WholeDiameterForHead(e, head);
    if (!noFlowMode) return diameter;
    // A larger diameter raises the centre, which lowers the head and calls for a larger diameter
    // again. With invert 10, maximum level 11, coefficient 0.6 and flow 0.02, the first guess
    // gives 99 mm; its centre at 10.0495 leaves a head of 0.9505, which gives 99 again, and the
    // loop ends.
    for (int i = 0; i < kMostRefinements; ++i) {
        // An orifice this large would reach above the maximum level: no diameter passes the flow.
        const double refinedHead = maximumLevel - (firstLevel + diameter / 2000.0);
        if (!(refinedHead >= kLeastHead)) return refuse();
        const double refined = WholeDiameterForHead(e, refinedHead);
        // Both diameters are whole, so a difference below 0.5 means they are equal. If that is not
        // reached, the last of the 20 passes supplies the result.
        const bool settled = std::fabs(refined - diameter) < 0.5;
        diameter = refined;
        if (settled) break;
    }
    return diameter;
}

COrifice::COrifice()
{
    m_Kind = kKindOrifice;
    m_Name.clear();
    // Building an orifice for any purpose has this effect, a working copy included.
    g_BasicModelAvailable = 0;
}

COrifice::COrifice(CDC* dc, CPoint point) : CPump(dc, point)
{
    m_Kind = kKindOrifice;
    m_Name.clear();
    g_BasicModelAvailable = 0;
}

COrifice::~COrifice() = default;

void COrifice::Serialize(CArchive& ar)
{
    COverflowRoute::Serialize(ar);
    SerializeOwnPart(ar);
}

void COrifice::SerializeOwnPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Diameter << m_DischargeCoefficient << m_Rectangular << m_Height << m_Width;
        return;
    }
    m_Diameter = ar.ReadString();
    m_DischargeCoefficient = ar.ReadDouble();
    // The shape and its two texts are read only where the file has them, or the following data
    // would be read out of place. For an older file the height and width keep their present texts,
    // which a circular orifice does not use in the model.
    if (VersionNumber(g_FileVersion) > kShapeAfter) {
        m_Rectangular = ar.ReadInt();
        m_Height = ar.ReadString();
        m_Width = ar.ReadString();
    } else {
        m_Rectangular = kShapeCircular;
    }
}

void COrifice::CopyOrificeData(const COrifice* source)
{
    if (!source) return;
    // The base copy runs first, then the orifice's own fields, and CopyPlacement last so that its
    // values stand.
    CopyRouteData(source);
    m_Diameter = source->m_Diameter;
    m_DischargeCoefficient = source->m_DischargeCoefficient;
    m_Rectangular = source->m_Rectangular;
    m_Height = source->m_Height;
    m_Width = source->m_Width;
    CopyPlacement(*source);
}

std::unique_ptr<cadshape> COrifice::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<COrifice>();
    copy->CopyOrificeData(this);
    return copy;
}

void COrifice::ValidateData()
{
    // Any non-zero shape counts as rectangular here, while AddToHydraulicModel compares with
    // kShapeCircular; the two agree only while that constant is 0. The texts are tested for being
    // present, not for their values.
    const bool sized = m_Rectangular ? (!m_Height.empty() && !m_Width.empty()) : !m_Diameter.empty();
    m_DataComplete = (m_UpstreamNode && m_DownstreamNode && sized) ? 1 : 0;
}

float COrifice::FlowAtHead(float head) const { return OrificeFlowAtHead(m_Diameter, m_DischargeCoefficient, head); }

void COrifice::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    constexpr float kPi = 3.14159f;
    const int linkIndex = AddOwnLinkRecord(data, counters);
    const int upstream = ModelNodeOfEnd(m_UpstreamNode, false);
    const int downstream = ModelNodeOfEnd(m_DownstreamNode, false);
    // Crest heights are given to the model relative to this invert. Without an upstream model node
    // it counts as 0, and the crest level itself is passed on.
    const float upstreamInvert = upstream >= 0 ? data.NodeAt(upstream).m_InvertLevel : 0.0f;
    const float cd = static_cast<float>(m_DischargeCoefficient);

    if (m_Rectangular == kShapeCircular) {
        const float d = static_cast<float>(std::atof(m_Diameter.c_str()));   // mm
        UnsteadyStructureRecord& structure = AddStructureRecord(data, counters, linkIndex, upstream, downstream);
        structure.m_StructureKind = 17;
        structure.m_Height = d / 1000.0f;
        structure.m_Diameter = d / 1000.0f;
        // A crest level of 10.5 over an invert of 10.0 gives 0.5.
        structure.m_CrestHeight = m_CrestLevel - upstreamInvert;
        UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
        // The divisor combines the 4 of the circle's area with the million sq.mm in a sq.m: 100 mm
        // gives about 0.00785 sq.m.
        link.m_Section.m_FullArea = d * kPi * d / 4000000.0f;
        // A loss of 1 / cd² velocity heads gives the same velocity as the orifice formula, cd
        // times the root of 2gh; 0.6 gives about 2.78. The coefficient must not be zero.
        link.m_EntryLoss = 1.0f / (cd * cd);
        return;
    }

    const float height = static_cast<float>(std::atof(m_Height.c_str())) / 1000.0f;   // m
    const float width = static_cast<float>(std::atof(m_Width.c_str())) / 1000.0f;
    // The current count is the index of the free record. It is raised only at the end, and without
    // that the next orifice would overwrite this one.
    const int orificeIndex = counters.orifices;
    UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
    link.m_LinkType = kUnsteadyOrificeLink;
    link.m_SubIndex = orificeIndex;
    link.m_UpstreamNode = upstream;
    link.m_DownstreamNode = downstream;
    link.m_Section.m_Shape = 3;   // closed rectangular
    link.m_Section.m_FullDepth = height;
    link.m_Section.m_MaxWidth = width;
    link.m_Section.m_FullArea = height * width;
    link.m_UpstreamOffset = m_CrestLevel - upstreamInvert;
    // Each end is measured from its own node: a crest at 10.5 with inverts of 10.0 and 9.8 gives
    // offsets of 0.5 upstream and 0.7 downstream.
    link.m_DownstreamOffset = downstream >= 0 ? m_CrestLevel - data.NodeAt(downstream).m_InvertLevel : 0.0f;
    UnsteadyOrificeRecord& orifice = data.OrificeAt(orificeIndex);
    orifice.m_FlowLaw = 3;
    orifice.m_DischargeCoefficient = cd;
    // For this shape the conduit field holds an index into the orifice records.
    m_ModelIndices.conduit = orificeIndex;
    ++counters.orifices;
}

// ---------------------------------------------------------------------------------------------
// Editing

void COrifice::FillDialogData(COrificeDlgData& data) const
{
    data.m_Shape = m_Rectangular;
    data.m_Name = m_Name;
    data.m_Diameter = m_Diameter;
    data.m_Height = m_Height;
    data.m_Width = m_Width;
    data.m_DischargeCoefficient = m_DischargeCoefficient;
    // An unset level far below the limit shows as blank and not as a number.
    data.m_NoFlowLevel = m_CrestLevel > -999.0f ? Format("%g", m_CrestLevel) : std::string();
}

void COrifice::ApplyDialogData(const COrificeDlgData& data)
{
    SetName(data.m_Name);
    m_Rectangular = data.m_Shape;
    m_Diameter = data.m_Diameter;
    m_Height = data.m_Height;
    m_Width = data.m_Width;
    m_DischargeCoefficient = data.m_DischargeCoefficient;
    // A blank text would become 0, so the level has to be checked before it gets here. The inverts
    // are set with it to keep both ends at the crest.
    m_CrestLevel = static_cast<float>(std::atof(data.m_NoFlowLevel.c_str()));
    m_UpstreamInvert = m_CrestLevel;
    m_DownstreamInvert = m_CrestLevel;
}

bool COrifice::EditData(CPluvixView* view)
{
    COrificeDlgData data;
    FillDialogData(data);
    if (DialogService().RunDialog("COrificeDlg", data) != IDOK || !data.m_Changed) return false;
    // Recording has to precede the change so that the step sees the old values; a cancelled or
    // unchanged dialog has already returned without one.
    RecordDataChangeStep(view, this);
    ApplyDialogData(data);
    return true;
}
