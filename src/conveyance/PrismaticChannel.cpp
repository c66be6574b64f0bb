/*
 * Holds an open channel whose section is one trapezoid, given by two side slopes, a base width and
 * a depth. Those numbers are the source for the rest: BuildCrossSections turns them into an
 * upstream and a downstream section, which PrepareForRun renews before the inherited
 * irregular-channel code prepares for a run. The unsteady model takes the trapezoid straight from
 * the same numbers, converted to feet, so a change of shape has to be carried through both routes.
 * Labels, data rows and the saved record read the stored values too, and imported rows are checked
 * as text before use.
 */
#include "conveyance/PrismaticChannel.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/UnsteadyNetworkData.h"
#include "view/Globals.h"

#include <algorithm>
#include <array>
#include <cmath>

// The schema number stays 0; Serialize tells the record layouts apart by g_FileVersion instead.
IMPLEMENT_SERIAL(CChannel, CIrregularChannel, 0)

namespace {

// The unsteady model's section is sized in feet, so metres are divided by these; the second is the
// square of the first.
constexpr float kFoot = 0.3048f;
constexpr float kSquareFoot = 0.09290304f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and copies

CChannel::CChannel() : CChannel(true) {}

// Passing false leaves g_ChannelNameCounter alone, which suits a temporary channel such as the
// ones CPipe::ComputeUpstreamHgl makes for a box profile.
CChannel::CChannel(bool countName) : CIrregularChannel(countName)
{
    ApplyPrismaticDefaults(countName);
}

CChannel::CChannel(CDC* dc, CPoint point) : CIrregularChannel(dc, point, true)
{
    // The defaults advance the counter, so they must come before the name: a counter at 4 here
    // gives "Chnl5".
    ApplyPrismaticDefaults(true);
    SetName(Format("Chnl%d", g_ChannelNameCounter));
}

CChannel::~CChannel() = default;

void CChannel::ApplyPrismaticDefaults(bool countName)
{
    if (countName) ++g_ChannelNameCounter;
    m_Kind = kKindChannel;
    // -1 lies outside the ranges that ValidateImportRow accepts for these four values, so an unset
    // shape differs from a real zero slope or width.
    m_LeftSlope = m_RightSlope = m_BaseWidth = m_Depth = -1.0f;
    m_Sections.clear();
    m_Sections.push_back(std::make_unique<CCrossSection>());
    m_Sections.push_back(std::make_unique<CCrossSection>());
    m_Roofed = 0;
    m_RepresentativeSection = 0;
}

// Copies the sections and the five shape values; a null source leaves this channel unchanged. A
// new shape field must be added here as well, or working copies lose it.
void CChannel::CopyChannelData(const CChannel* source)
{
    if (!source) return;
    CopySectionsFrom(source);
    m_LeftSlope = source->m_LeftSlope;
    m_RightSlope = source->m_RightSlope;
    m_BaseWidth = source->m_BaseWidth;
    m_Depth = source->m_Depth;
    m_Roofed = source->m_Roofed;
}

std::unique_ptr<cadshape> CChannel::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CChannel>();
    copy->CopyChannelData(this);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// The record

void CChannel::Serialize(CArchive& ar)
{
    // Decides whether the peak velocity belongs to the record. Storing and loading both ask, since
    // the fields carry no tags and are matched only by their order.
    const bool results = ChannelRecordsHoldResults();
    if (ar.IsStoring()) {
        CIrregularChannel::Serialize(ar);
        ar << m_LeftSlope << m_RightSlope << m_BaseWidth << m_Depth << m_Roofed;
        if (results) ar << m_PeakVelocity;
        return;
    }
    const double version = VersionNumber(g_FileVersion);
    // Older files hold no sections: the two default ones stay and are rebuilt before use.
    if (version > 2008.07)
        CIrregularChannel::Serialize(ar);
    else
        CConveyance::Serialize(ar);
    m_LeftSlope = ar.ReadFloat();
    m_RightSlope = ar.ReadFloat();
    m_BaseWidth = ar.ReadFloat();
    m_Depth = ar.ReadFloat();
    // A record of version 98.61 or older has no roof value, so nothing may be read for it and the
    // channel loads as open.
    m_Roofed = version > 98.61 ? ar.ReadInt() : 0;
    if (results && version > 2005.14) m_PeakVelocity = ar.ReadDouble();
}

// ---------------------------------------------------------------------------------------------
// Geometry and hydraulics

void CChannel::BuildCrossSections()
{
    // A channel always holds exactly two sections, whatever a damaged record gave it.
    m_Sections.resize(2);
    // resize leaves null entries when it lengthens the list. Only those are replaced; existing
    // sections keep their objects and are refilled below.
    for (auto& section : m_Sections)
        if (!section) section = std::make_unique<CCrossSection>();

    const float x1 = m_LeftSlope, x2 = m_RightSlope, w = m_BaseWidth, d = m_Depth;
    const float inverts[2] = {m_UpstreamInvert, m_DownstreamInvert};
    for (int i = 0; i < 2; ++i) {
        CCrossSection& section = *m_Sections[static_cast<std::size_t>(i)];
        const float invert = inverts[i];
        // Points run from the left bank to the right. Slopes 2 and 3, width 4 and depth 1.5 give
        // offsets 0, 3, 7 and 11.5; zero slopes give the vertical walls of a box.
        section.SetPoints({0.0f, x1 * d, x1 * d + w, x1 * d + w + x2 * d}, {invert + d, invert, invert, invert + d});
        section.m_ChannelDistance = i == 0 ? std::string("0.0") : Format("%g", m_Length);
        section.m_MainN = Format("%g", m_ManningN);
        section.m_BankLevel = invert + d;
        section.m_BedLevel = invert;
        // Without a roof the lid is put far above any real water level, so it never limits the
        // section.
        section.m_LidLevel = m_Roofed ? section.m_BankLevel : 999999.0f;
        // A generated section is saved as it is: its safe values fit its new ground line as they
        // will when the saved record is read back.
        section.MatchSafeDepthsAndWidths();
    }
}

// Manning's equation for the section filled to its banks; a flat or rising bed, or no length or
// roughness, gives 0. Slopes 2 and 3, width 4 and depth 1.5 make an area of 11.625 and a perimeter
// of about 12.10; with n 0.03 and a fall of 1 in 100 the capacity is about 37.7.
float CChannel::ComputeBankfullCapacity() const
{
    const float fall = m_UpstreamInvert - m_DownstreamInvert;
    if (fall <= 0.0f || m_Length <= 0.0f || m_ManningN <= 0.0f) return 0.0f;
    const double x1 = m_LeftSlope, x2 = m_RightSlope, w = m_BaseWidth, d = m_Depth;
    const double area = ((x1 + x2) * d / 2.0 + w) * d;
    const double perimeter = (std::sqrt(x1 * x1 + 1.0) + std::sqrt(x2 * x2 + 1.0)) * d + w;
    if (perimeter <= 0.0) return 0.0f;
    return static_cast<float>(std::pow(area / perimeter, 0.6667) * (1.0 / m_ManningN) * std::sqrt(fall / m_Length) *
                              area);
}

float CChannel::GetBankLevel() { return m_UpstreamInvert + m_Depth; }
float CChannel::GetUpstreamBankLevel() { return m_UpstreamInvert + m_Depth; }
float CChannel::GetDownstreamBankLevel() { return m_DownstreamInvert + m_Depth; }

void CChannel::PrepareForRun(CStorm* storm)
{
    // The sections must be rebuilt first, or the base class would prepare the run on points from
    // an earlier shape, invert or length.
    BuildCrossSections();
    CIrregularChannel::PrepareForRun(storm);
}

// ---------------------------------------------------------------------------------------------
// The unsteady model

void CChannel::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // Goes directly to CConveyance and not through CIrregularChannel, because SetModelSection
    // supplies a trapezoid in place of a surveyed section.
    CConveyance::AddToHydraulicModel(copyIndex, data, counters);
    UnsteadyLinkRecord& link = data.LinkAt(m_ModelIndices.link);
    // A channel leaving a bridge or culvert starts at the structure's outlet node.
    if (m_UpstreamNode && (m_UpstreamNode->m_Kind == kKindBridge || m_UpstreamNode->m_Kind == kKindCulvert)) {
        // A negative secondNode means the structure has no separate outlet node, so its main node
        // is used. If that is negative too, the link keeps the node it already has.
        const int outlet = m_UpstreamNode->m_ModelIndices.secondNode >= 0 ? m_UpstreamNode->m_ModelIndices.secondNode
                                                                           : m_UpstreamNode->m_ModelIndices.node;
        if (outlet >= 0) {
            link.m_UpstreamNode = outlet;
            // The offset is measured from the node's invert, so it must change together with the
            // node: a channel invert of 10.5 on a node at 10.2 gives 0.3.
            link.m_UpstreamOffset = m_UpstreamInvert - data.NodeAt(outlet).m_InvertLevel;
        }
    }
    SetModelSection(m_ModelIndices.link, m_ModelIndices.conduit, m_ModelIndices.transect, data);
    AddReachesToModel(data, counters);
    m_RepresentativeSection = 0;
}

// The transect index is ignored, since a trapezoid is described by its parameters alone. Lengths
// and areas are converted, while side slopes are ratios and stay as they are. Slopes 2 and 3,
// width 4 and depth 1.5 give a full depth of 4.92 ft and a full area of 125.1 square feet.
void CChannel::SetModelSection(int linkIndex, int conduitIndex, int, UnsteadyNetworkData& data)
{
    UnsteadyCrossSection& section = data.LinkAt(linkIndex).m_Section;
    const float x1 = m_LeftSlope, x2 = m_RightSlope, w = m_BaseWidth, d = m_Depth;
    // The length of both sloping sides for one unit of depth; slopes 2 and 3 give about 5.40.
    const float sideFactor = std::sqrt(x2 * x2 + 1.0f) + std::sqrt(x1 * x1 + 1.0f);
    const float topWidth = (x1 + x2) * d + w;
    const float area = (topWidth + w) * d * 0.5f;
    const float perimeter = sideFactor * d + w;
    const float radius = perimeter > 0.0f ? area / perimeter : 0.0f;

    section.m_Shape = 5;
    section.m_TransectIndex = -1;
    section.m_Transect = nullptr;
    section.m_FullDepth = d / kFoot;
    section.m_MaxWidth = topWidth / kFoot;
    section.m_FullArea = area / kSquareFoot;
    section.m_FullRadius = radius / kFoot;
    // p1 bottom width, p3 side-slope term (area = (p3 y + p1) y), p4 perimeter term (perimeter =
    // p4 y + p1); p2 is not used by a trapezoid.
    section.m_ShapeParameters[0] = std::max(1e-4f, w / kFoot);
    section.m_ShapeParameters[1] = 0.0f;
    section.m_ShapeParameters[2] = (x1 + x2) / 2.0f;
    section.m_ShapeParameters[3] = sideFactor;
    section.m_FullSectionFactor = std::pow(section.m_FullRadius, 2.0f / 3.0f) * section.m_FullArea;
    // In an open trapezoid area and hydraulic radius both grow with depth, so the full depth also
    // gives the largest factor.
    section.m_MaxSectionFactor = section.m_FullSectionFactor;
    data.ConduitAt(conduitIndex).m_Roughness = m_ManningN;
}

// ---------------------------------------------------------------------------------------------
// Label, data row and imported rows

void CChannel::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    // The question marks remain for incomplete data, where the caller's colour is also kept, and
    // for a label mode not listed below.
    line1 = "?????";
    line2.clear();
    if (!m_DataComplete) return;
    colour = RGB(96, 223, 15);
    // The displayed storm must lie inside the result array before m_PeakFlow is indexed.
    const bool results = g_ResultsAvailable && m_PeakFlow && g_DisplayedStormIndex >= 0 &&
                         g_DisplayedStormIndex < m_ResultCount;
    switch (g_ChannelLabelMode) {
    case 1:
        if (results) {
            colour = RGB(255, 255, 0);
            const double flow = m_PeakFlow[g_DisplayedStormIndex];
            line1 = Format("%.3g", flow);
            // Three significant digits can come out long or with an exponent: 1234 gives
            // "1.23e+03" and is written again as "1234.000", while 12.3 stays as it is.
            if (line1.size() > 5) line1 = Format("%.3f", flow);
            break;
        }
        // Without results the flow mode shows the name, as mode 0 does.
        [[fallthrough]];
    case 0:
        colour = RGB(255, 255, 255);
        line1.clear();
        FormatLabelName(line1, line2, colour);
        break;
    case 2:
        line1 = Format("%g", m_Length);
        break;
    case 3:
        line1 = m_Length > 0.0f ? Format("%.3g%%", (m_UpstreamInvert - m_DownstreamInvert) / m_Length * 100.0)
                                : std::string();
        break;
    case 4:
        line1 = Format("%.2fm", m_UpstreamInvert);
        line2 = Format("%.2fm", m_DownstreamInvert);
        break;
    case 5:
        line1.clear();
        break;
    default:
        break;
    }
}

void CChannel::FormatDataRow(std::string& row, int withoutNames)
{
    const char* up = m_UpstreamNode ? m_UpstreamNode->GetName().c_str() : nullptr;
    const char* down = m_DownstreamNode ? m_DownstreamNode->GetName().c_str() : nullptr;
    // An incomplete channel lists only its name and known nodes. A downstream node on its own
    // keeps an empty column before it, so it stays in the third column.
    if (!m_DataComplete) {
        if (up && down)
            row = Format("%s\t%s\t%s\r\n", m_Name.c_str(), up, down);
        else if (up)
            row = Format("%s\t%s\r\n", m_Name.c_str(), up);
        else if (down)
            row = Format("%s\t\t%s\r\n", m_Name.c_str(), down);
        else
            row = Format("%s\r\n", m_Name.c_str());
        return;
    }
    // With withoutNames set, the values are appended to whatever the caller already has in row;
    // otherwise row is replaced.
    if (!withoutNames) row = Format("%s\t%s\t%s\t", m_Name.c_str(), up ? up : "", down ? down : "");
    const double slope = m_Length > 0.0f ? (m_UpstreamInvert - m_DownstreamInvert) / m_Length * 100.0 : 0.0;
    // The column order matches the cells that ValidateImportRow checks: length in 4, inverts in 5
    // and 6, base width in 8, depth in 12.
    row += Format("Prismatic\t%g\t%g\t%g\t%.2f\t%g\t%g\t%g\t%g\t%g\t%s\r\n", m_Length, m_UpstreamInvert,
                  m_DownstreamInvert, slope, m_BaseWidth, m_LeftSlope, m_RightSlope, m_ManningN, m_Depth,
                  m_Roofed ? "Yes" : "No");
}

bool CChannel::ValidateImportRow(const ImportRow& row, std::string& report)
{
    report = Format("%s", row.Cell(0).c_str());
    static constexpr int kRequired[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    // A failure here returns before the range checks, so they run only on rows that passed this
    // test.
    if (!CheckRequiredFields(report, row, kRequired)) return false;

    struct Range {
        int cell;
        const char* minText;
        const char* maxText;
    };
    static constexpr Range kRanges[] = {{4, "1", "99999"},  {5, "-999.0", "20000"}, {6, "-999.0", "20000"},
                                        {8, "0", "999"},    {9, "0", "99"},         {10, "0", "99"},
                                        {11, "0.01", "0.15"}, {12, "0.1", "99"}};
    bool ok = true;
    for (const Range& range : kRanges) {
        const std::string& value = row.Cell(range.cell);
        if (value.empty()) continue;
        if (!CheckNumberTextInRange(value, nullptr, range.minText, range.maxText, true, false)) {
            report += "\t?? " + value + " ??";
            ok = false;
        }
    }
    report += "\r\n";
    return ok;
}
