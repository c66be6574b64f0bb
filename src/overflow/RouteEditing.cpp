// The overflow route's property sheet: filling its pages, taking their values back, and the
// cross-section page's slope and results.

#include "overflow/OverflowRoute.h"
#include "overflow/RouteSheet.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Only spaces and tabs count as blank, and an empty text is blank too.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

float ReadFloat(const std::string& text) { return static_cast<float>(TextToDouble(text)); }

// Null when there is no node, when the node has no catchment, or when what is attached is not a
// CCatchment.
CCatchment* CatchmentOf(const Node* node) { return node ? dynamic_cast<CCatchment*>(node->m_Catchment) : nullptr; }

// A missing catchment or an index outside its results counts as no flow, so callers can add the
// value without checks of their own.
float CatchmentPeak(const CCatchment* catchment, int index)
{
    if (!catchment || index < 0 || index >= static_cast<int>(catchment->m_PeakTotalFlow.size())) return 0.0f;
    return catchment->m_PeakTotalFlow[static_cast<std::size_t>(index)];
}

// The same rule for a plain array, whose length has to be passed along because the pointer does
// not carry it.
float Peak(const float* peaks, int index, int count) { return peaks && index >= 0 && index < count ? peaks[index] : 0.0f; }

// Areas and perimeters are held per part because CapacityAt gives each part its own n; the width
// is one figure for the whole section.
struct Geometry {
    double mainArea = 0, lobArea = 0, robArea = 0, mainPerimeter = 0, lobPerimeter = 0, robPerimeter = 0, width = 0;
    double Area() const { return mainArea + lobArea + robArea; }
};

Geometry GeometryAt(const CCrossSection& section, double level)
{
    Geometry g;
    // Takes a level, not a depth, so callers add the bed level first. The outputs are all doubles
    // in the order main, left, right: a swapped pair would compile and silently mix up the parts.
    section.ComputeSubsectionGeometry(level, g.mainArea, g.lobArea, g.robArea, g.mainPerimeter, g.lobPerimeter,
                                      g.robPerimeter, g.width);
    return g;
}

// Q = F Σ (A / n) (A / P)^(2/3) √(S / 100) over the parts with an area above 0.00001 m².
double CapacityAt(const CCrossSection& section, const Geometry& g, double slopePercent)
{
    const double factor = TextToDouble(section.m_FlowCorrectionFactor);
    // A slope of zero or below gives a capacity of 0 instead of the root of a negative number.
    const double root = std::sqrt(std::max(0.0, slopePercent / 100.0));
    double sum = 0.0;
    const auto part = [&](double area, double perimeter, const std::string& nText) {
        const double n = TextToDouble(nText);
        // Parts without water, perimeter or roughness are left out, which also avoids dividing by
        // zero. A single part of 2 m² with a perimeter of 4 m, n of 0.02, a slope of 1 % and a
        // factor of 1 gives 100 x 0.63 x 0.1, about 6.3 m³/s.
        if (area > 0.00001 && perimeter > 0.0 && n > 0.0) sum += area / n * std::pow(area / perimeter, 2.0 / 3.0);
    };
    part(g.lobArea, g.lobPerimeter, section.m_LOBn);
    part(g.mainArea, g.mainPerimeter, section.m_MainN);
    part(g.robArea, g.robPerimeter, section.m_ROBn);
    return factor * sum * root;
}

// Picks the depth limit that belongs to the storm set of the run. The huge value for other sets
// makes the "deeper than the limit" comparisons fail, so no depth is marked unsafe.
float SafeDepthOfRun(float major, float minor)
{
    if (g_RunStormSet == 1) return major;
    if (g_RunStormSet == 2) return minor;
    return 1.0e30f;   // no test for another storm set
}

} // namespace

// Counting stops at the first blank cell: "1", "", "3" is one row, and the 3 is ignored.
int CountFilledRows(const std::vector<std::string>& column)
{
    int rows = 0;
    while (rows < static_cast<int>(column.size()) && !Blank(column[static_cast<std::size_t>(rows)])) ++rows;
    return rows;
}

// The x column alone decides the number of rows. A y column that is too short is filled up with 0,
// so both outputs have the same length.
void ReadTableColumns(const std::vector<std::string>& xs, const std::vector<std::string>& ys, std::vector<float>& outX,
                      std::vector<float>& outY)
{
    const std::size_t rows = static_cast<std::size_t>(CountFilledRows(xs));
    outX.assign(rows, 0.0f);
    outY.assign(rows, 0.0f);
    for (std::size_t i = 0; i < rows; ++i) {
        outX[i] = ReadFloat(xs[i]);
        outY[i] = i < ys.size() ? ReadFloat(ys[i]) : 0.0f;
    }
}

void FillTableColumns(const std::vector<float>& xs, const std::vector<float>& ys, std::vector<std::string>& outX,
                      std::vector<std::string>& outY)
{
    // The text columns must already have their size, as nothing is added to them. Values beyond
    // the shortest of the four lists are not shown, and text cells beyond it keep their content.
    const std::size_t rows = std::min({xs.size(), ys.size(), outX.size(), outY.size()});
    for (std::size_t i = 0; i < rows; ++i) {
        outX[i] = Format("%G", static_cast<double>(xs[i]));
        outY[i] = Format("%G", static_cast<double>(ys[i]));
    }
}

// Looks up by position in the list, not by section id. The list keeps ownership; the pointer must
// not be deleted or held beyond the section's life.
CCrossSection* OverflowSectionAt(int position)
{
    if (position < 0 || position >= static_cast<int>(g_OverflowCrossSectionList.size())) return nullptr;
    return g_OverflowCrossSectionList[static_cast<std::size_t>(position)].get();
}

// ---------------------------------------------------------------------------------------------
// The sheet

bool COverflowRoute::FillSheetData(COverflowRouteSheetData& data)
{
    // Filling the sheet also writes to the route itself: the travel time, the routing method of a
    // stream, its linked model and an unchosen spill mode can change here, before the dialog opens
    // and whether or not it is confirmed.
    data.m_Route = this;
    if (!m_UpstreamNode || !m_DownstreamNode) {
        AfxMessageBox("Please draw an upstream and downstream node for this overflow route before editing data.");
        return false;
    }
    // Later steps read the default model's type without a null check and rely on this exit.
    if (!g_DefaultHydrologicalModel) {
        AfxMessageBox("Please specify details for the default hydrological model (under Project / Hydrological "
                      "Model), then try again.");
        return false;
    }
    if (m_TravelTimeMode == 0 && m_RoutingMethod == kRoutingTranslation && m_DataComplete)
        m_TravelTime = ComputeTravelTime();

    const int upstreamKind = m_UpstreamNode->m_Kind;
    data.m_Spill.m_Headwall = upstreamKind == kKindHeadwall ? 1 : 0;
    RouteBasicPageData& basic = data.m_Basic;
    basic.m_ShowRoutingGroup = m_RoutingMethod == kRoutingSection ||
                               (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 8) ||
                               g_RunoffRoutingLayout == 1;
    // Name and notes go to both pages, because ApplySheetData reads them from the stream page for
    // a stream and from the basic page otherwise.
    basic.m_Notes = data.m_StreamPage.m_Notes = m_Comments;
    basic.m_Name = data.m_StreamPage.m_Name = m_Name;

    // Invert levels, or defaults from the end nodes.
    if (m_UpstreamInvert > -999.0f) {
        // An upstream invert above -999 means that levels were entered. ApplySheetData stores
        // -9999 in both fields when they were not, which leads to the defaults in the other
        // branch.
        basic.m_UpstreamInvert = Format("%g", m_UpstreamInvert);
        basic.m_DownstreamInvert = Format("%g", m_DownstreamInvert);
    } else {
        if (upstreamKind == kKindPit && !Blank(m_UpstreamNode->m_SurfaceLevelText)) {
            // For a sag pit the route starts at the water level of the full pond: a surface level
            // of 10 and a full depth of 0.15 give "10.150". Other pits pass their surface level
            // text on unchanged.
            if (const auto* pit = dynamic_cast<const CPit*>(m_UpstreamNode); pit && pit->m_PitKind == CPit::kSag)
                basic.m_UpstreamInvert = Format("%.3lf", TextToDouble(pit->m_SurfaceLevelText) + pit->m_FullDepth);
            else
                basic.m_UpstreamInvert = m_UpstreamNode->m_SurfaceLevelText;
        }
        // Only an on-grade pit supplies a default here. With any other downstream node the text is
        // not set, and if it is still empty on return ApplySheetData drops the upstream default as
        // well.
        if (m_DownstreamNode->m_Kind == kKindPit && !Blank(m_DownstreamNode->m_SurfaceLevelText))
            if (const auto* pit = dynamic_cast<const CPit*>(m_DownstreamNode); pit && pit->m_PitKind == CPit::kOnGrade)
                basic.m_DownstreamInvert = pit->m_SurfaceLevelText;
    }

    // The cross-section page.
    RouteSectionPageData& section = data.m_Section;
    // ApplySheetData copies this group back without looking at the page's changed flag, so a field
    // added there must be filled here too or an edit of another page would overwrite it.
    section.m_ViewDirection = m_SectionReversed;
    section.m_SectionId = m_SectionId;
    section.m_DownstreamAreaShare = m_DownstreamAreaShare;
    section.m_SafeDepthMajor = m_SafeDepthMajor;
    section.m_SafeDepthMinor = m_SafeDepthMinor;
    section.m_SafeDepthVelocity = m_SafeDepthVelocity;
    section.m_SafeDepthMode = m_SafeDepthMode;
    section.m_Slope = m_Slope;

    basic.m_TravelTimeMode = m_TravelTimeMode;
    // A travel time of 0 or less is shown as an empty text.
    basic.m_TravelTime = m_TravelTime > 0.0f ? Format("%G", m_TravelTime) : std::string();

    data.m_Stream = m_StreamFlag ? 1 : 0;
    if (m_StreamFlag) {
        const int type = g_DefaultHydrologicalModel->m_Type;
        // The order of the tests matters: a runoff routing layout of 0 selects RORB even when the
        // default model has type 7.
        if (type == 6 || g_RunoffRoutingLayout == 0)
            m_RoutingMethod = kRoutingRorb;
        else if (type == 7 || g_RunoffRoutingLayout == 2)
            m_RoutingMethod = kRoutingWbnm;
        else {
            AfxMessageBox("Please specify a RORB or WBNM model as the default or alternate hydrological model.  (Click "
                          "on Project / Hydrological Models).  Then you will be able to edit data for this item.");
            return false;
        }
        RouteStreamPageData& stream = data.m_StreamPage;
        stream.m_Model = m_KcMModel;
        stream.m_KcMSource = m_KcMSource;
        stream.m_RoutingMethod = m_RoutingMethod;
        stream.m_ReachLength = m_ReachLength;
        stream.m_LagFactor = m_StreamLagFactor;
        stream.m_ChannelCondition = m_ChannelCondition;
        stream.m_Slope = m_Slope;
        // Source 0 means that the stream follows the default model, so the link is renewed here
        // and the page, filled a few lines above with the old one, is corrected.
        if (m_KcMSource == 0) {
            m_KcMModel = g_DefaultHydrologicalModel;
            stream.m_Model = m_KcMModel;
        }
    } else {
        basic.m_RoutingMethod = m_RoutingMethod;
        basic.m_ReachLength = m_ReachLength;
    }

    data.m_Title = "Overflow Route from ???? to ????";
    if (!m_Name.empty())
        data.m_Title = Format("Overflow Route %s", m_Name.c_str());
    else
        data.m_Title = Format("Overflow Route from %s to %s", m_UpstreamNode->m_Name.c_str(),
                              m_DownstreamNode->m_Name.c_str());

    // The spill page of the upstream node.
    if (upstreamKind == kKindDetentionBasin || upstreamKind == kKindHeadwall) {
        // The page chosen here also steers ApplySheetData, which reads spill values back only from
        // the page named in m_SpillPage.
        data.m_SpillPage = COverflowRouteSheetData::kWeirEquationPage;
        if (m_SpillMode == kSpillNotChosen) m_SpillMode = kSpillWeir;
        RouteSpillPageData& spill = data.m_Spill;
        spill.m_Mode = m_SpillMode;
        // A negative crest length marks a weir that has not been entered; its three texts are then
        // left alone instead of showing the marker.
        if (m_CrestLength >= 0.0f) {
            spill.m_Coefficient = Format("%G", m_WeirCoefficient);
            spill.m_CrestLength = Format("%G", m_CrestLength);
            spill.m_CrestLevel = Format("%G", m_CrestLevel);
        }
        FillTableColumns(m_SpillLevels, m_SpillFlows, spill.m_Levels, spill.m_Flows);
    } else if (upstreamKind == kKindPit && IsSagPit(*m_UpstreamNode)) {
        data.m_SpillPage = COverflowRouteSheetData::kSagWeirPage;
        RouteSagWeirPageData& weir = data.m_SagWeir;
        weir.m_Type = m_SagWeirType;
        for (int i = 0; i < 3; ++i) weir.m_Texts[i] = m_SagWeirTexts[i];
        // The page has a fixed number of rows, so a longer table is shown only up to that number.
        const int rows = std::min(GetSagWeirRowCount(), kRouteTableRows);
        for (int i = 0; i < rows; ++i) {
            weir.m_Depths[static_cast<std::size_t>(i)] = Format("%G", m_SagWeirDepths[static_cast<std::size_t>(i)]);
            weir.m_Flows[static_cast<std::size_t>(i)] = Format("%G", m_SagWeirFlows[static_cast<std::size_t>(i)]);
        }
    }
    // Cleared after all pages are filled, so that a flag found set after the dialog stands for an
    // edit by the user.
    basic.m_Changed = data.m_StreamPage.m_Changed = section.m_Changed = 0;
    data.m_Spill.m_Changed = data.m_SagWeir.m_Changed = 0;
    return true;
}

void COverflowRoute::ApplySheetData(const COverflowRouteSheetData& data)
{
    // The cross-section page (streams have none; their values come back as they were given).
    if (!data.m_Stream) {
        const RouteSectionPageData& section = data.m_Section;
        m_SectionReversed = section.m_ViewDirection;
        m_SectionId = section.m_SectionId;
        m_DownstreamAreaShare = section.m_DownstreamAreaShare;
        m_SafeDepthMajor = section.m_SafeDepthMajor;
        m_SafeDepthMinor = section.m_SafeDepthMinor;
        m_SafeDepthVelocity = section.m_SafeDepthVelocity;
        m_SafeDepthMode = section.m_SafeDepthMode;
        m_Slope = section.m_Slope;
    }

    // The spill page. Only a route whose upstream node showed the page takes its spill from it: the
    // spill of a route from any other node stays as it was.
    if (data.m_SpillPage == COverflowRouteSheetData::kWeirEquationPage) {
        const RouteSpillPageData& spill = data.m_Spill;
        m_SpillMode = spill.m_Mode;
        // Counted from the page and needed by both the crest level and the final resize.
        const int rows = CountFilledRows(spill.m_Levels);
        if (spill.m_Changed) {
            if (spill.m_Mode == kSpillTable) {
                ReadTableColumns(spill.m_Levels, spill.m_Flows, m_SpillLevels, m_SpillFlows);
                // Flows are passed as the x values and levels as the y values, so this finds the
                // level at which the flow is 0. Levels 10 and 10.5 with flows 0 and 1.2 give a
                // crest level of 10.
                m_CrestLevel = InterpolateTable(0.0f, m_SpillFlows.data(), m_SpillLevels.data(), rows);
            } else if (!spill.m_Coefficient.empty()) {
                m_CrestLength = ReadFloat(spill.m_CrestLength);
                m_WeirCoefficient = ReadFloat(spill.m_Coefficient);
                m_CrestLevel = ReadFloat(spill.m_CrestLevel);
            }
        }
        // Runs in every mode and without a change too, so both arrays end up as long as the page's
        // filled rows.
        m_SpillLevels.resize(static_cast<std::size_t>(rows), 0.0f);
        m_SpillFlows.resize(static_cast<std::size_t>(rows), 0.0f);
    }

    if (data.m_Stream) {
        const RouteStreamPageData& stream = data.m_StreamPage;
        m_Comments = stream.m_Notes;
        SetName(stream.m_Name);
        m_ChannelCondition = stream.m_ChannelCondition;
        m_Slope = stream.m_Slope;
        m_ReachLength = stream.m_ReachLength;
        m_KcMModel = stream.m_Model;
        m_KcMSource = stream.m_KcMSource;
        m_StreamLagFactor = stream.m_LagFactor;
        // Overrides the model just taken from the page when the stream follows the default one.
        if (m_KcMSource == 0) m_KcMModel = g_DefaultHydrologicalModel;
    } else {
        const RouteBasicPageData& basic = data.m_Basic;
        m_TravelTimeMode = basic.m_TravelTimeMode;
        m_ReachLength = basic.m_ReachLength;
        // Mode 0 computes the time and ignores the page's text; the other modes take the text as
        // typed.
        m_TravelTime = m_TravelTimeMode == 0 ? ComputeTravelTime() : ReadFloat(basic.m_TravelTime);
        m_Comments = basic.m_Notes;
        SetName(basic.m_Name);
        // The downstream text decides for both levels: if it is empty, an upstream level on the
        // page is dropped too. -9999 lies below the -999 limit by which FillSheetData recognises
        // entered levels.
        if (basic.m_DownstreamInvert.empty()) {
            m_UpstreamInvert = m_DownstreamInvert = -9999.0f;
        } else {
            m_UpstreamInvert = ReadFloat(basic.m_UpstreamInvert);
            m_DownstreamInvert = ReadFloat(basic.m_DownstreamInvert);
        }
        m_RoutingMethod = basic.m_RoutingMethod;
        // The reach length is kept twice, as the text typed and as this number.
        m_Length = ReadFloat(basic.m_ReachLength);
    }

    // Needs both conditions: the page must have been the one shown, and it must have been edited.
    if (data.m_SpillPage == COverflowRouteSheetData::kSagWeirPage && data.m_SagWeir.m_Changed) {
        const RouteSagWeirPageData& weir = data.m_SagWeir;
        m_SagWeirType = weir.m_Type;
        for (int i = 0; i < 3; ++i) m_SagWeirTexts[i] = weir.m_Texts[i];
        // A page without any filled depth row removes the stored table.
        if (CountFilledRows(weir.m_Depths) > 0) ReadTableColumns(weir.m_Depths, weir.m_Flows, m_SagWeirDepths, m_SagWeirFlows);
        else {
            m_SagWeirDepths.clear();
            m_SagWeirFlows.clear();
        }
    }
}

bool COverflowRoute::EditData(CPluvixView* view)
{
    COverflowRouteSheetData data;
    // FillSheetData has already told the user why the route cannot be edited, so nothing more is
    // shown here.
    if (!FillSheetData(data)) return false;
    if (DialogService().RunDialog("COverflowRouteSheet", data) != IDOK) return false;
    const bool changed = data.m_Basic.m_Changed || data.m_StreamPage.m_Changed || data.m_Section.m_Changed ||
                         data.m_Spill.m_Changed || data.m_SagWeir.m_Changed;
    if (!changed) return false;
    // Has to come before ApplySheetData, while the route still holds its old values.
    RecordDataChangeStep(view, this);
    ApplySheetData(data);
    ValidateData();
    // Incomplete data is kept and the edit still counts as a change; the user is only told what to
    // add. A section id of -1 means that no section was chosen, and in other cases the message
    // points to the weir data.
    if (!m_DataComplete) {
        if (m_SectionId == -1)
            AfxMessageBox("Data is incomplete.  You should edit data again, and specify cross section data.");
        else
            AfxMessageBox("Data is incomplete.  You should edit data again, and specify weir data.");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The cross-section page

bool CalculateRouteSlope(COverflowRoute& route, const std::string& upstream, const std::string& downstream,
                         const std::string& reachLength, std::string& slope)
{
    // Works on the texts handed in, not on the route's stored inverts, so levels that have been
    // typed but not yet applied can be used.
    if (Blank(upstream) || Blank(downstream)) {
        AfxMessageBox("Please specify both the upstream and downstream invert levels (on Basic Data tab), then try "
                      "again.");
        return false;
    }
    double length = 0.0;
    // A typed length goes first. Only without one is the length scaled from the drawing, and only
    // if the network came from GIS or background shapes are loaded; a negative scaled length ends
    // the calculation.
    if (!Blank(reachLength)) {
        length = TextToDouble(reachLength);
    } else if (g_NetworkFromGis || !g_BackgroundShapes.IsEmpty()) {
        length = route.GetScaledLength();
        if (length < 0.0) return false;
    } else {
        AfxMessageBox("You need to specify a length for the overflow route (see Basic Data) before PLUVIX can "
                      "calculate the slope.");
        return false;
    }
    AfxMessageBox("The slope will be calculated based on the specified upstream and downstream invert levels and "
                  "length.");
    // A length of 0 would give no slope at all: nothing is written then.
    if (!(length > 0.0)) return false;
    // The slope is a percentage, positive when the route falls: inverts of 10.5 and 10 over 50 m
    // give "1.00", and the reverse gives "-1.00".
    slope = Format("%.2lf", (TextToDouble(upstream) - TextToDouble(downstream)) / length * 100.0);
    return true;
}

// Takes one of three ways, each with its own return: the route's peak results for an unsteady
// ensemble run, the stored levels of the reaches for other full unsteady runs, and otherwise a
// search for the depth at which the section carries the peak flow. Without results, a section or a
// slope text, everything stays empty.
RouteSectionResults ComputeRouteSectionResults(COverflowRoute& route, CCrossSection* section, const std::string& slope,
                                               float safeDepthMajor, float safeDepthMinor, float safeDepthVelocity)
{
    RouteSectionResults r;
    r.m_Heading = "For Major Storms:";
    if (!(g_ResultsAvailable && section && !slope.empty())) {
        r.m_Heading.clear();
        return r;
    }
    const bool minor = g_RunStormSet == 2;
    if (minor) r.m_Heading = "For minor storms";
    double safeDepth = minor ? safeDepthMinor : safeDepthMajor;
    const float safeFlow = route.ComputeSafeFlow(safeDepth, slope, section->m_Id);
    r.m_SafeFlow = Format("Safe flow = %.3f cu.m/s", safeFlow);
    // The heading and the safe flow treat any set other than 2 as major, whereas this limit
    // switches the depth test off for sets other than 1 and 2.
    const float runSafeDepth = SafeDepthOfRun(safeDepthMajor, safeDepthMinor);
    const char* kUnsafe = "  -  UNSAFE";

    if (g_UnsteadyHydraulics && g_EnsembleMode) {
        float flow1 = 0, flow2 = 0, depth = 0, velocity = 0, dv = 0;
        double width = 0;
        route.ComputePeakResults(flow1, flow2, depth, velocity, dv, width);
        // From here the result fields serve as lines of text rather than by name: m_Flow holds the
        // velocity, m_Velocity the depth, m_Depth the width and m_Width the D x V. The unsafe
        // marks below must therefore go to m_Velocity and m_Width.
        r.m_SafeFlow = Format("Maximum flow = %.3f cu.m/s", std::max(flow1, flow2));
        r.m_Flow = Format("Maximum velocity = %.1f m/s", velocity);
        r.m_Velocity = Format("Maximum depth = %.3f m", depth);
        r.m_Depth = Format("Maximum width = %.1lf m", width);
        r.m_Width = Format("Maximum D x V = %.2f sq.m/s", dv);
        r.m_DepthForGraph = depth;
        // The 0.001 keeps rounding from marking a depth that sits on its limit: with a limit of
        // 0.3 m, 0.3005 passes and 0.302 is marked.
        if (depth > runSafeDepth + 0.001f) r.m_Velocity += kUnsafe;
        if (dv > safeDepthVelocity + 0.001f) r.m_Width += kUnsafe;
        return r;
    }

    if (g_UnsteadyHydraulics && !g_LiteHydraulics) {
        // The reach method: the ends and, in later procedures, the interior ends of the reaches.
        const int k = g_RunStormCount > 1 ? g_RunStormCount : 0;
        const float inflow = Peak(route.m_PeakFlow, k, route.m_ResultCount);
        const float outflow = Peak(route.m_PeakOutflow, k, route.m_ResultCount);
        r.m_SafeFlow = Format("Maximum flow = %.3f cu.m/s", std::max(inflow, outflow));
        // With hardly any outflow or no stored levels, the maximum flow is the only figure given.
        if (outflow < 0.001f || !route.m_MaxLevels) return r;
        // At least one reach, since n is a divisor below. The levels are read from index 0 at the
        // upstream end to n at the downstream end, so the array must hold n + 1 entries.
        const int n = std::max(1, route.m_ReachCount);
        const double up = route.m_UpstreamInvert, down = route.m_DownstreamInvert;
        const double bed = section->GetBedLevel();
        // Starts far below zero so that the first point replaces it, even if its depth is
        // negative.
        double maxDepth = -1e30, maxVelocity = 0, maxWidth = 0, maxDV = 0;
        // The depth above the route's invert is set on top of the section's own bed level, as the
        // two can differ in height. Tiny flows or areas count as velocity 0, which avoids a
        // division by almost nothing. Each maximum is kept separately and may come from a
        // different point.
        const auto take = [&](double depth, double flow) {
            const Geometry g = GeometryAt(*section, bed + depth);
            const double velocity = flow < 0.001 || g.Area() < 0.0001 ? 0.0 : flow / g.Area();
            maxDepth = std::max(maxDepth, depth);
            maxVelocity = std::max(maxVelocity, velocity);
            maxWidth = std::max(maxWidth, g.width);
            maxDV = std::max(maxDV, velocity * depth);
        };
        take(route.m_MaxLevels[0] - up, inflow);
        take(route.m_MaxLevels[n] - down, outflow);
        // The interior ends are numbered upwards from the downstream end, hence the index n - e.
        // With 4 reaches and inverts of 12 and 10, e = 1 has an invert of 10.5 and uses level 3.
        // Each step up takes off one reach's part of the catchment flow: a peak of 0.8 with a 50 %
        // share gives 0.1 per reach.
        if (g_ProceduresVersion > 2013.12) {
            const CCatchment* catchment = CatchmentOf(route.m_DownstreamNode);
            const double share =
                catchment ? CatchmentPeak(catchment, k) * route.m_DownstreamAreaShare / 100.0 / n : 0.0;
            for (int e = 1; e < n; ++e) {
                const double invert = down + (up - down) * e / n;
                take(route.m_MaxLevels[n - e] - invert, outflow - e * share);
            }
        }
        r.m_Flow = Format("Maximum velocity = %.1f m/s", maxVelocity);
        r.m_Velocity = Format("Maximum depth = %.3f m", maxDepth);
        r.m_Depth = Format("Maximum width = %.1lf m", maxWidth);
        r.m_Width = Format("Maximum D x V = %.2f sq.m/s", maxDV);
        if (maxDepth > runSafeDepth + 0.001f) r.m_Velocity += kUnsafe;
        if (maxDV > safeDepthVelocity + 0.001f) r.m_Width += kUnsafe;
        return r;
    }

    // The flow method.
    float flow = route.m_RoutePeakFlow;
    // For this model type the flow is put together from the first peak and the downstream
    // catchment's share: 0.5 plus 20 % of 0.2 gives 0.54 m³/s.
    if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4) {
        flow = Peak(route.m_PeakFlow, 0, route.m_ResultCount);
        if (const CCatchment* catchment = CatchmentOf(route.m_DownstreamNode))
            flow += CatchmentPeak(catchment, 0) * route.m_DownstreamAreaShare / 100.0f;
    }
    r.m_Flow = Format("Maximum flow = %.3f cu.m/s", flow);
    // The search needs a flow to look for and a section with two ends.
    if (flow < 0.0001f || section->GetPointCount() < 2) return r;
    const double slopePercent = TextToDouble(slope);
    // The lower of the two section ends is the highest level the section can hold. The trial
    // starts just below it.
    double top = std::min(section->m_UserRL.front(), section->m_UserRL.back());
    double bottom = section->GetBedLevel();
    double trial = top - 0.0001;
    // If the nearly full section carries less than the flow, no depth can solve the problem.
    // Passing this test is what puts the answer between bottom and top.
    if (flow > CapacityAt(*section, GeometryAt(*section, trial), slopePercent)) {
        AfxMessageBox(Format("This channel cannot carry the flow of %.2f cu.m/sec.  You need a larger (or deeper) "
                             "channel.",
                             flow));
        r.m_Flow.clear();
        return r;
    }
    // Halves the range, moving the top down where the capacity exceeds the flow and the bottom up
    // elsewhere. This relies on the capacity growing with the level. A range of 1 m takes about
    // ten halvings, and the last trial, midway in the final range, is within 0.0005 m of the
    // solution.
    while (true) {
        if (CapacityAt(*section, GeometryAt(*section, trial), slopePercent) > flow)
            top = trial;
        else
            bottom = trial;
        trial = (top + bottom) / 2.0;
        if (top - bottom <= 0.001) break;
    }
    // Measured from the section's bed, because the trial is a level.
    const double depth = trial - section->GetBedLevel();
    r.m_DepthForGraph = depth;
    const Geometry g = GeometryAt(*section, trial);
    const double area = g.Area();
    r.m_Depth = Format("Maximum depth = %.3f m", depth);
    r.m_Velocity = Format("Corresponding velocity = %.2f m/s", area > 0.0 ? flow / area : 0.0);
    r.m_Width = Format("Maximum flow width = %.2f m", g.width);
    const double dv = area > 0.0 ? flow * depth / area : 0.0;
    r.m_DepthVelocity = Format("Maximum D x V = %.2f sq.m/sec", dv);
    // In this branch the texts sit in the fields named after them, so the marks go to m_Depth and
    // m_DepthVelocity.
    if (depth > runSafeDepth + 0.001) r.m_Depth += kUnsafe;
    if (dv > safeDepthVelocity) r.m_DepthVelocity += kUnsafe;
    return r;
}
