/*
 * Draws the long section of a single pipe and lists the cross-sections to show for a channel.
 * PreparePipeLongSection has to pass first, because the constructor does not check whether the two
 * surface levels were found. The constructor fixes the frame (lowest level, highest level and the
 * two scale factors) from the geometry and the worst-case results. SelectStorm then swaps the
 * result values through TakeValues and leaves that frame alone, so each storm is drawn to the same
 * scale. Draw changes no member; it turns chainages and levels into drawing units through X and Y.
 */
#include "view/PipeLongSection.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "conveyance/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/DC.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"
#include "view/ResultTables.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands for a result that is missing. It lies far below ordinary levels, so it loses each
// std::max that looks for the highest level.
constexpr double kUnset = -9999.0;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The result entry of the worst case: the slot after the last storm, or 0 after a run of one storm.
int WorstCaseEntry() { return g_RunStormCount > 1 ? g_RunStormCount : 0; }

// A null node or another kind of node gives false. Draw relies on the dynamic_cast made here when
// it later uses a plain static_cast to CPit.
bool IsSagPit(const Node* node)
{
    const auto* pit = node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag;
}

// A logical coordinate from a frame value, truncated as the drawing's integer units are; values far
// outside any area (an unset level) are held to a range the device can take.
int ToLogical(double value)
{
    // NaN has to be caught here, since std::clamp would pass it on and converting it to int is
    // undefined.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e8, 1.0e8));
}

void TextAt(CDC& dc, int x, int y, unsigned align, const std::string& text)
{
    dc.SetTextAlign(align);
    dc.TextOut(x, y, text);
}

void Line(CDC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

} // namespace

// Returns false for a null node or a blank text and then leaves level as the caller had it. A text
// of "0" is a valid level, which is why blankness is tested before the conversion.
bool NodeSurfaceLevel(const Node* node, double& level)
{
    if (!node) return false;
    // A basin's surface is the top of its storage table, read as its surface-level text would hold
    // it; the basin itself is left as it is, so that looking at a long section changes no project.
    const auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(node) : nullptr;
    // A basin whose table is empty falls through to its surface-level text like any other node.
    if (basin && !basin->m_StorageLevels.empty()) {
        level = TextToDouble(basin->TableSurfaceLevelText());
        return true;
    }
    if (IsBlankText(node->m_SurfaceLevelText)) return false;
    level = TextToDouble(node->m_SurfaceLevelText);
    return true;
}

// Compares addresses along the linked list and never reads through pipe, so the question can be
// asked about a pointer whose pipe may have left the network.
bool IsElementOfNetwork(const shapelist* network, const CPipe* pipe)
{
    if (!network || !pipe) return false;
    for (const cadshape* element = network->GetHead(); element; element = element->m_Next)
        if (element == pipe) return true;
    return false;
}

// Without unsteady results, or without a representative section, the views point at the channel's
// own sections and must not outlive them. Otherwise they point at adjusted copies that the
// returned object owns in copies.
ChannelSectionViews BuildChannelSectionViews(CIrregularChannel& channel)
{
    ChannelSectionViews views;
    const bool unsteadyResults = g_UnsteadyHydraulics && g_ResultsAvailable;
    const CCrossSection* representative = unsteadyResults ? channel.GetRepresentativeSection() : nullptr;
    if (!representative) {
        // Before a run a prismatic channel has its sections rebuilt, so the views follow its
        // present dimensions. Once results exist the sections are left as they are.
        if (!g_ResultsAvailable && channel.m_Kind == kKindChannel)
            if (auto* prismatic = dynamic_cast<CChannel*>(&channel)) prismatic->BuildCrossSections();
        for (int i = 0; i < channel.GetSectionCount(); ++i)
            if (CCrossSection* section = channel.GetSection(i)) views.sections.emplace_back(section, section->m_ChannelDistance);
        return views;
    }
    // At least one reach keeps the divisions by n valid. The loop includes both ends, so 4 reaches
    // give 5 views, and m_MaxLevels, when present, must hold n + 1 levels.
    const int n = std::max(1, channel.m_ReachCount);
    const double upstream = channel.m_UpstreamInvert;
    const double fall = channel.m_DownstreamInvert - channel.m_UpstreamInvert;
    for (int i = 0; i <= n; ++i) {
        // Each point's section is the representative one, its bed moved to the invert at the point.
        auto copy = std::make_unique<CCrossSection>(*representative);
        const float bed = copy->GetBedLevel();
        // With inverts 10.0 and 9.0 and 4 reaches, point 1 has its bed at 9.75; a representative
        // bed at 3.0 is therefore shifted by 6.75.
        copy->ShiftLevels(static_cast<float>(upstream + fall * i / n - bed));
        copy->m_PeakWaterLevel = channel.m_MaxLevels ? channel.m_MaxLevels[i] : -9999.0f;
        // The raw pointer is taken before the copy is moved into copies. The section itself stays
        // at the same address on the heap, so the pointer remains valid. The label is the distance
        // in whole metres: point 1 of 4 on a 60 m channel reads "15".
        views.sections.emplace_back(copy.get(), Format("%.0f", static_cast<double>(i) / n * channel.m_Length));
        views.copies.push_back(std::move(copy));
    }
    return views;
}

// Tells whether the pipe can be drawn. A missing end node or an unsuitable upstream kind is
// refused silently, the other refusals show a message. The checks stop at the first failure, so a
// pipe with no surface level at either end reports only the downstream one.
bool PreparePipeLongSection(CPipe& pipe)
{
    Node* up = pipe.m_UpstreamNode;
    Node* down = pipe.m_DownstreamNode;
    if (!up || !down) return false;
    const int kind = up->m_Kind;
    // Only the upstream node's kind is restricted; the downstream node may be of any kind.
    if (kind != kKindNode && kind != kKindPit && kind != kKindDetentionBasin && kind != kKindHeadwall) return false;
    for (Node* node : {up, down}) {
        auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(node) : nullptr;
        if (basin && basin->GetStorageRowCount() == 0) {
            AfxMessageBox(Format(kBasinWithoutStorageFormat, basin->GetName().c_str()));
            return false;
        }
    }
    // Only the return values of the two look-ups matter here; the level itself is discarded.
    double level = 0.0;
    if (!NodeSurfaceLevel(down, level)) {
        AfxMessageBox(kNoDownstreamSurfaceMessage);
        return false;
    }
    if (!NodeSurfaceLevel(up, level)) {
        AfxMessageBox(kNoUpstreamSurfaceMessage);
        return false;
    }
    return true;
}

// The order matters: the worst-case values must be taken before the highest level is settled, and
// the scale factors follow from that level. The final SelectStorm then replaces those values with
// the ones for the initial selection.
CPipeLongSection::CPipeLongSection(CPipe& pipe) : m_Pipe(&pipe)
{
    m_WithResults = g_ResultsAvailable != 0;
    // When set, this flag suppresses the storm controls, holds the result entry at 0 and leaves
    // out the pond levels.
    m_Rational = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
    const std::string& name = pipe.GetName();

    // 1. Title.
    if (m_WithResults)
        m_Title = Format(g_EnsembleMode ? "%s - Maximum Flow and HGLs" : "%s - Maximum Flow and HGLs for the Selected Storm",
                         name.c_str());
    else
        m_Title = Format("%s Long Section", name.c_str());

    // 2. Frame.
    m_Length = pipe.m_Length;
    m_UpstreamInvert = pipe.m_UpstreamInvert;
    m_DownstreamInvert = pipe.m_DownstreamInvert;
    // m_Height is already in metres, while m_Diameter is in millimetres: 375 becomes 0.375.
    m_PipeHeight = pipe.m_Shape == CPipe::kShapeRectangular ? pipe.m_Height : pipe.m_Diameter / 1000.0;
    NodeSurfaceLevel(pipe.m_UpstreamNode, m_UpstreamSurface);
    NodeSurfaceLevel(pipe.m_DownstreamNode, m_DownstreamSurface);
    // The lower invert becomes y = 0 in the drawing, and the highest ground or water level becomes
    // y = 1000.
    m_Lowest = std::min(m_UpstreamInvert, m_DownstreamInvert);
    m_Highest = std::max(m_UpstreamSurface, m_DownstreamSurface);
    for (const float level : pipe.m_SurveyLevels) m_Highest = std::max(m_Highest, static_cast<double>(level));
    if (m_WithResults) {
        TakeValues(WorstCaseEntry());
        for (const double level : {m_UpstreamNodeLevel, m_UpstreamGrade, m_DownstreamGrade})
            m_Highest = std::max(m_Highest, level);
    }
    // A pipe without length or fall would give an endless scale: the frame then keeps 1 mm.
    m_XFactor = 1000.0 / std::max(m_Length, 0.001);
    // For a 50 m pipe between levels 10.0 and 12.5 the factors are 20 and 400, so chainage 25
    // falls at x = 500 and level 11.0 at y = 400.
    m_YFactor = 1000.0 / std::max(m_Highest - m_Lowest, 0.001);

    // 3. Storm controls.
    if (m_WithResults && !m_Rational) {
        const bool major = g_RunStormSet == 1;
        // An ensemble run offers no choice of storm, only a fixed description, because SelectStorm
        // always takes the worst-case entry in that mode.
        if (g_EnsembleMode) {
            m_ShowDescription = true;
            if (g_StormSelectionMode == 0)
                m_Description = major ? kCriticalMajorStorm : kCriticalMinorStorm;
            else
                m_Description = major ? kWorstCaseMajorStorm : kWorstCaseMinorStorm;
        } else {
            m_ShowStormCombo = true;
            // The position in this list is used directly as the result entry. A null storm
            // therefore still gets an empty name, which keeps the later storms in step with their
            // results.
            for (const CStorm* storm : g_RunStorms) m_StormNames.push_back(storm ? storm->m_Name : std::string());
            if (m_StormNames.size() > 1) {
                // The worst case goes last, matching its slot after the storms: with 3 storms they
                // are items 0 to 2 and the worst case is item 3, selected at the start. A run of
                // one storm gets no such item.
                m_StormNames.push_back(major ? kWorstCaseMajorStorm : kWorstCaseMinorStorm);
                m_Selection = static_cast<int>(m_StormNames.size()) - 1;
            } else if (m_StormNames.size() == 1) {
                m_Selection = 0;
            }
        }
    }
    SelectStorm(m_Selection);
}

// A null array or an entry outside 0 to count - 1 gives kUnset, so callers need no bounds checks
// of their own.
double CPipeLongSection::EntryOf(const float* values, int count, int entry)
{
    return values && entry >= 0 && entry < count ? values[entry] : kUnset;
}

// Loads the values of one result entry. The node level is reset first, so each early return below
// leaves it unset and not at the previous storm's level.
void CPipeLongSection::TakeValues(int entry)
{
    m_Entry = entry;
    m_UpstreamNodeLevel = kUnset;
    m_UpstreamGrade = EntryOf(m_Pipe->m_MaxUpstreamLevels, m_Pipe->m_ResultCount, entry);
    m_DownstreamGrade = EntryOf(m_Pipe->m_MaxDownstreamLevels, m_Pipe->m_ResultCount, entry);
    const double flow = EntryOf(m_Pipe->m_PeakFlow, m_Pipe->m_ResultCount, entry);
    // A missing flow becomes 0 because it is printed and passed to the velocity calculation,
    // whereas missing levels stay at kUnset.
    m_PeakFlow = flow > kUnset ? flow : 0.0;
    const Node* up = m_Pipe->m_UpstreamNode;
    if (!up) return;
    // A high-early-discharge basin keeps the levels of that storage in its water-level array; the
    // level at the pipe is its main storage's, as the peak tables give it.
    const auto* basin = up->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(up) : nullptr;
    if (basin && basin->m_HighEarlyDischarge) {
        double level = kUnset;
        if (NodePeakWaterLevel(*up, entry, level)) m_UpstreamNodeLevel = level;
        // Returns even when no peak level was found, so that the array of the other storage is
        // never read for such a basin.
        return;
    }
    if (entry >= 0 && entry < static_cast<int>(up->m_HighestLevelPerStorm.size()))
        m_UpstreamNodeLevel = up->m_HighestLevelPerStorm[static_cast<std::size_t>(entry)];
}

// The selection is remembered even without results. A negative one reads entry 0, and the
// m_Rational flag takes precedence over the ensemble mode.
void CPipeLongSection::SelectStorm(int selection)
{
    m_Selection = selection;
    if (!m_WithResults) return;
    int entry = selection < 0 ? 0 : selection;
    if (m_Rational) entry = 0;
    else if (g_EnsembleMode) entry = WorstCaseEntry();
    TakeValues(entry);
}

int CPipeLongSection::X(double chainage) const { return ToLogical(chainage * m_XFactor); }

int CPipeLongSection::Y(double level) const { return ToLogical((level - m_Lowest) * m_YFactor); }

// One wall thickness is taken off, that above the pipe, since the invert is on the inside. With
// surface 12.5, invert 10.0, diameter 375 and wall 35 the cover is 2.5 - 0.41 = 2.09 m. A
// rectangular pipe's height is in metres, so only its wall is divided by 1000.
double CPipeLongSection::CoverAt(double surface, double invert) const
{
    const CPipe& p = *m_Pipe;
    if (p.m_Shape == CPipe::kShapeRectangular) return surface - invert - p.m_Height - p.m_WallThickness / 1000.0;
    return surface - invert - (p.m_WallThickness + p.m_Diameter) / 1000.0;
}

double CPipeLongSection::UpstreamCover() const { return CoverAt(m_UpstreamSurface, m_UpstreamInvert); }

double CPipeLongSection::DownstreamCover() const { return CoverAt(m_DownstreamSurface, m_DownstreamInvert); }

std::string CPipeLongSection::LengthAndSizeText() const
{
    const CPipe& pipe = *m_Pipe;
    if (pipe.m_Shape == CPipe::kShapeRectangular)
        return Format("Length = %.1lf metres,  Width x Height = %g x %gm", m_Length, static_cast<double>(pipe.m_Width),
                      static_cast<double>(pipe.m_Height));
    // The size of the pipe's type; a pipe without one shows the internal diameter it was given, and
    // one without any diameter only its length.
    std::string size = FormatPipeSizeText(pipe.GetPipeType(), pipe.m_SizeIndex);
    if (IsBlankText(size) && pipe.m_Diameter > 0.0f) size = Format("%g", static_cast<double>(pipe.m_Diameter));
    if (IsBlankText(size)) return Format("Length = %g metres", m_Length);
    return Format("Length = %g metres,  Diameter = %s mm", m_Length, size.c_str());
}

std::string CPipeLongSection::FlowText() const
{
    if (!m_WithResults) return std::string();
    const double upSoffit = m_UpstreamInvert + m_PipeHeight;
    const double downSoffit = m_DownstreamInvert + m_PipeHeight;
    // A grade above the soffit means a full pipe, so the depth is capped at the pipe height:
    // invert 10.0, height 0.375 and grade 10.9 give 0.375, not 0.9.
    const double upDepth = std::min(m_UpstreamGrade, upSoffit) - m_UpstreamInvert;
    const double downDepth = std::min(m_DownstreamGrade, downSoffit) - m_DownstreamInvert;
    const float flow = static_cast<float>(m_PeakFlow);
    const double upVelocity = m_Pipe->ComputeVelocityAtDepth(flow, static_cast<float>(upDepth));
    // Depths that differ by more than 1 mm give a range of velocities. A pipe full at both ends
    // has equal depths and shows a single value.
    if (std::fabs(upDepth - downDepth) > 0.001) {
        const double downVelocity = m_Pipe->ComputeVelocityAtDepth(flow, static_cast<float>(downDepth));
        return Format("Qmax = %.3lf cu.m/s,  Vmax = %.2f to %.2f m/s", m_PeakFlow, upVelocity, downVelocity);
    }
    return Format("Qmax = %.3lf cu.m/s,  Vmax = %.2f m/s", m_PeakFlow, upVelocity);
}

void CPipeLongSection::Draw(CDC& dc, int clientWidth, int clientHeight) const
{
    const CPipe& pipe = *m_Pipe;
    // The saved state brings back the caller's mapping, colours and text alignment at the end.
    const int saved = dc.SaveDC();

    // 1. White area, levels upwards.
    dc.FillSolidRect(0, 0, clientWidth, clientHeight, RGB(255, 255, 255));
    dc.SetMapMode(MM_ANISOTROPIC);
    // The extents take effect only in a mapping mode that allows them, so they follow SetMapMode.
    // The area is 1700 by 2000 units with its origin 350 from the left and 500 from the bottom: x
    // runs from -350 to 1350 and y from -500 to 1500. This leaves margins for the labels around
    // the 1000-unit frame.
    dc.SetWindowExt(1700, 2000);
    // The negative height turns the y axis upwards, so higher levels are drawn higher.
    dc.SetViewportExt(clientWidth, -clientHeight);
    dc.SetViewportOrg(static_cast<int>(clientWidth * 350.0 / 1700.0), static_cast<int>(clientHeight * 1500.0 / 2000.0));
    dc.SetBkMode(TRANSPARENT);
    const double h = m_PipeHeight;
    const int xEnd = X(m_Length);

    // 2. Pens and fonts.
    CPen thick(PS_SOLID, 12, kBlack);
    CPen thin(PS_SOLID, 1, kBlack);
    CPen blue(PS_SOLID, 1, kBlue);
    CFont down;
    // The angles are in tenths of a degree: 2700 makes the text run down the page.
    down.CreateFont(80, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    CFont level;
    level.CreateFont(80, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");

    // 3. Walls, soffit and invert.
    CPen* oldPen = dc.SelectObject(&thick);
    // One continuous line runs down the upstream wall, along the soffit and up the downstream
    // wall. The walls stop at the soffit, which leaves the pipe's ends open; the invert is a
    // separate line.
    dc.MoveTo(0, Y(m_UpstreamSurface));
    dc.LineTo(0, Y(m_UpstreamInvert + h));
    dc.LineTo(xEnd, Y(m_DownstreamInvert + h));
    dc.LineTo(xEnd, Y(m_DownstreamSurface));
    Line(dc, 0, Y(m_UpstreamInvert), xEnd, Y(m_DownstreamInvert));

    // 4. Node names.
    CFont* oldFont = dc.SelectObject(&level);
    dc.SetTextColor(kBlack);
    const std::string upName = pipe.m_UpstreamNode ? pipe.m_UpstreamNode->GetName() : std::string();
    const std::string downName = pipe.m_DownstreamNode ? pipe.m_DownstreamNode->GetName() : std::string();
    TextAt(dc, -20, Y(m_UpstreamInvert) - 100, TA_RIGHT | TA_TOP, upName);
    TextAt(dc, xEnd + 20, Y(m_DownstreamInvert) - 100, TA_LEFT | TA_TOP, downName);

    // 5. Ground surface.
    const double start = pipe.m_UpstreamChainage;
    // Makes sign * (chainage - start) the distance from the upstream end in either direction of
    // chainage. With start 100, a point at 120 lies 20 m along when chainages grow downstream, and
    // one at 80 lies 20 m along when they grow upstream.
    const double sign = g_ChainageDownstream ? 1.0 : -1.0;
    dc.SelectObject(&thin);
    const auto surveyCount = static_cast<std::size_t>(pipe.GetSurveyPointCount());
    if (g_ChainageDownstream) {
        dc.MoveTo(0, Y(m_UpstreamSurface));
        for (std::size_t i = 0; i < surveyCount; ++i)
            dc.LineTo(X(pipe.m_SurveyChainages[i] - start), Y(pipe.m_SurveyLevels[i]));
        dc.LineTo(xEnd, Y(m_DownstreamSurface));
    } else {
        // Points are joined in stored order. Where chainages grow upstream, the lowest ones lie at
        // the downstream end, so the line starts there; starting upstream would make it double
        // back.
        dc.MoveTo(xEnd, Y(m_DownstreamSurface));
        for (std::size_t i = 0; i < surveyCount; ++i)
            dc.LineTo(X(start - pipe.m_SurveyChainages[i]), Y(pipe.m_SurveyLevels[i]));
        dc.LineTo(0, Y(m_UpstreamSurface));
    }

    // 6. Services and their clearance zones.
    {
        CPen yellowPen(PS_SOLID, 1, kYellow);
        CBrush yellowBrush(kYellow);
        CPen redPen(PS_SOLID, 1, kRed);
        CBrush redBrush(kRed);
        CBrush* oldBrush = dc.SelectObject(&yellowBrush);
        const double clearance = g_MinServiceClearance;
        for (std::size_t i = 0; i < static_cast<std::size_t>(pipe.GetServiceCount()); ++i) {
            const int x = X(sign * (pipe.m_ServiceChainages[i] - start));
            const double z = pipe.m_ServiceLevels[i];
            const double s = pipe.m_ServiceHeights[i];
            dc.SelectObject(&yellowPen);
            dc.SelectObject(&yellowBrush);
            // The service level is the underside. With level 11.0, height 0.3 and clearance 0.2
            // the yellow zones span 10.8 to 11.0 and 11.3 to 11.5, and the red body fills 11.0 to
            // 11.3. The width is a fixed 20 units, not to scale.
            dc.Rectangle(x - 10, Y(z), x + 10, Y(z - clearance));
            dc.Rectangle(x - 10, Y(z + s), x + 10, Y(z + s + clearance));
            dc.SelectObject(&redPen);
            dc.SelectObject(&redBrush);
            dc.Rectangle(x - 10, Y(z), x + 10, Y(z + s));
        }
        // The block's pens and brushes are destroyed at its closing brace, so they must be out of
        // the device context by then.
        dc.SelectObject(oldBrush);
        dc.SelectObject(&thin);
    }

    const double upSoffit = pipe.GetUpstreamObvert();
    const double downSoffit = pipe.GetDownstreamObvert();

    // 7. Grade line and pond levels.
    if (m_WithResults) {
        dc.SelectObject(&blue);
        dc.SetTextColor(kBlue);
        const int yGrade = Y(m_UpstreamGrade);
        // True when the node's water stands above the soffit but the pipe itself does not run full
        // at its entry, as with soffit 10.375, node level 10.9 and grade 10.3. The line then drops
        // from the soffit to the grade within the first 10 units.
        const bool entryDrop = m_UpstreamGrade < upSoffit && upSoffit < m_UpstreamNodeLevel;
        if (entryDrop) {
            Line(dc, 0, Y(upSoffit), 10, yGrade);
            Line(dc, 10, yGrade, xEnd, Y(m_DownstreamGrade));
            Line(dc, 20, yGrade, 140, yGrade);
            TextAt(dc, 20, yGrade, TA_LEFT | TA_BOTTOM, Format("%.3lf", m_UpstreamGrade));
        } else {
            Line(dc, 0, yGrade, xEnd, Y(m_DownstreamGrade));
            Line(dc, 10, yGrade, 130, yGrade);
            TextAt(dc, 10, yGrade, TA_LEFT | TA_BOTTOM, Format("%.3lf", m_UpstreamGrade));
        }
        if (!m_Rational) {
            // Pond levels come from the worst case whichever storm is selected.
            const int worst = WorstCaseEntry();
            const Node* ends[2] = {pipe.m_UpstreamNode, pipe.m_DownstreamNode};
            for (int end = 0; end < 2; ++end) {
                if (!IsSagPit(ends[end])) continue;
                const auto* pit = static_cast<const CPit*>(ends[end]);
                // An entry beyond the array counts as no ponding, and the label then shows the
                // surface level itself. A depth of 0.15 over a surface at 12.5 reads 12.650.
                const double depth = worst < static_cast<int>(pit->m_PeakPondingDepth.size())
                                         ? pit->m_PeakPondingDepth[static_cast<std::size_t>(worst)]
                                         : 0.0;
                const double s = pit->m_SurfaceLevel;
                TextAt(dc, end == 0 ? 0 : xEnd + 300, Y(s) + 400, TA_RIGHT | TA_TOP, Format("Pond RL %.3lf", depth + s));
            }
        }
    }

    // 8. Left side: water level, soffit, surface and invert at the upstream end.
    const bool upLevelAbove = m_UpstreamNodeLevel > upSoffit;
    if (m_WithResults) {
        const int y = Y(m_UpstreamNodeLevel);
        dc.SelectObject(&blue);
        dc.SetTextColor(kBlue);
        Line(dc, -10, y, -270, y);
        // The higher of the water level and the soffit has its text above its line and the lower
        // has it below, so the two labels stay apart even when the lines nearly meet.
        TextAt(dc, -160, y, TA_RIGHT | (upLevelAbove ? TA_BOTTOM : TA_TOP), Format("%.3lf", m_UpstreamNodeLevel));
    }
    dc.SelectObject(&thin);
    dc.SetTextColor(kBlack);
    {
        const int y = Y(upSoffit);
        Line(dc, -10, y, -270, y);
        TextAt(dc, -160, y, TA_RIGHT | (upLevelAbove ? TA_TOP : TA_BOTTOM), Format("%.3f", upSoffit));
    }
    Line(dc, -130, Y(m_UpstreamSurface), -10, Y(m_UpstreamSurface));
    TextAt(dc, -10, Y(m_UpstreamSurface), TA_RIGHT | TA_BOTTOM, Format("%.3lf", m_UpstreamSurface));
    Line(dc, -130, Y(m_UpstreamInvert), -10, Y(m_UpstreamInvert));
    TextAt(dc, -10, Y(m_UpstreamInvert), TA_RIGHT | TA_TOP, Format("%.3f", m_UpstreamInvert));

    // 9. Right side, mirrored at the downstream end.
    const bool downLevelAbove = m_DownstreamGrade > downSoffit;
    // The level on this side is the pipe's own downstream grade, whereas the left side shows the
    // water level of the node.
    if (m_WithResults) {
        const int y = Y(m_DownstreamGrade);
        dc.SelectObject(&blue);
        dc.SetTextColor(kBlue);
        Line(dc, xEnd + 10, y, xEnd + 270, y);
        TextAt(dc, xEnd + 160, y, TA_LEFT | (downLevelAbove ? TA_BOTTOM : TA_TOP), Format("%.3lf", m_DownstreamGrade));
    }
    dc.SelectObject(&thin);
    dc.SetTextColor(kBlack);
    {
        const int y = Y(downSoffit);
        Line(dc, xEnd + 10, y, xEnd + 270, y);
        TextAt(dc, xEnd + 160, y, TA_LEFT | (downLevelAbove ? TA_TOP : TA_BOTTOM), Format("%.3f", downSoffit));
    }
    Line(dc, xEnd + 10, Y(m_DownstreamSurface), xEnd + 130, Y(m_DownstreamSurface));
    TextAt(dc, xEnd + 10, Y(m_DownstreamSurface), TA_LEFT | TA_BOTTOM, Format("%.3lf", m_DownstreamSurface));
    Line(dc, xEnd + 10, Y(m_DownstreamInvert), xEnd + 130, Y(m_DownstreamInvert));
    TextAt(dc, xEnd + 10, Y(m_DownstreamInvert), TA_LEFT | TA_TOP, Format("%.3f", m_DownstreamInvert));

    // 10. Length, size, slope and flow under the pipe.
    const int xMiddle = X(m_Length / 2.0);
    const unsigned centred = TA_CENTER | TA_BOTTOM;
    // These lines sit below y = 0, the lowest invert. Steps of 100 units keep the 80-unit text
    // from touching.
    TextAt(dc, xMiddle, -150, centred, LengthAndSizeText());
    // Positive when the pipe falls downstream: inverts 10.0 and 9.5 over 50 m give 1.00%. A pipe
    // without length shows 0.
    const double slope = m_Length > 0.0 ? (m_UpstreamInvert - m_DownstreamInvert) / m_Length * 100.0 : 0.0;
    TextAt(dc, xMiddle, -250, centred, Format("Pipe Slope = %.2lf%%", slope));
    if (m_WithResults) {
        dc.SetTextColor(kBlue);
        TextAt(dc, xMiddle, -350, centred, FlowText());
        dc.SetTextColor(kBlack);
    }

    // 11. Covers, written down the page.
    dc.SelectObject(&down);
    TextAt(dc, 5, Y(m_UpstreamSurface) + 20, TA_LEFT | TA_TOP, Format("%.2lfm Cover", UpstreamCover()));
    TextAt(dc, xEnd, Y(m_DownstreamSurface) + 20, TA_LEFT | TA_BOTTOM, Format("%.2lfm Cover", DownstreamCover()));
    float coverChainage = 0.0f;
    float coverGround = 0.0f;
    const float cover = pipe.FindMinimumCover(coverChainage, coverGround);
    // A minimum at either end is skipped, because the covers there are already written; a value of
    // 999998 or more also draws nothing.
    if (cover < 999998.0f && coverChainage != pipe.m_UpstreamChainage && coverChainage != pipe.m_DownstreamChainage) {
        const int x = X(sign * (coverChainage - start));
        TextAt(dc, x + 25, Y(coverGround) + 50, TA_LEFT | TA_BOTTOM, Format("%.2fm Cover", static_cast<double>(cover)));
    }

    // The local fonts and pens must be deselected before their destructors run, since GDI objects
    // should not be deleted while selected in a device context.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.RestoreDC(saved);
}
