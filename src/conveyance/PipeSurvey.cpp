// The pipe's ground survey and service crossings: their order by chainage, plan points and
// chainages, thinning of long imported surveys, the cover over the pipe, the highest ground along it,
// trench quantities and the cover and services report rows.

#include "conveyance/Pipe.h"

#include "app/EntryChecks.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Starting value for the searches for the smallest cover. FindMinimumCover returns it when it
// finds no ground at all, so its callers must test for a cover above 9999 before using the figure.
constexpr float kNoCover = 999999.0f;
// Lower than real ground, so the first level found replaces it; GetHighestSurfaceLevel returns it
// when there is none.
constexpr float kNoGround = -99999.0f;
// A trench deeper than this counts towards the deep length, m.
constexpr double kDeepTrench = 1.2;
// Imported surveys of at least this many points are thinned.
constexpr int kThinningThreshold = 50;
// Line k falls at 0.005 * k, so the twenty lines run from 0.5 % to 10 %.
constexpr int kGradeLines = 20;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// A node's surface level: its text; false for no node or a node without one.
bool SurfaceLevelOf(const Node* node, double& level)
{
    // The null test must come first. On false, level keeps whatever the caller had in it.
    if (!node || IsBlank(node->m_SurfaceLevelText)) return false;
    level = TextToDouble(node->m_SurfaceLevelText);
    return true;
}

bool IsPitOrPlainNode(const Node* node) { return node && (node->m_Kind == kKindPit || node->m_Kind == kKindNode); }

// Sign of the chainage direction: +1 when chainage increases going downstream.
double ChainageSign() { return g_ChainageDownstream ? 1.0 : -1.0; }

// When both end chainages are unset: 0 at the end where chainage starts, the length at the other.
void ApplyDefaultChainages(CPipe& pipe)
{
    // Anything below 1 mm counts as unset, negative values included. Once a length has been filled
    // in at one end, further calls change nothing.
    if (pipe.m_UpstreamChainage >= 0.001f || pipe.m_DownstreamChainage >= 0.001f) return;
    if (g_ChainageDownstream) {
        pipe.m_UpstreamChainage = 0.0f;
        pipe.m_DownstreamChainage = pipe.m_Length;
    } else {
        pipe.m_DownstreamChainage = 0.0f;
        pipe.m_UpstreamChainage = pipe.m_Length;
    }
}

// The far end's chainage follows from the near end's and the length.
void MakeFarChainageConsistent(CPipe& pipe)
{
    // The near end is the one with the lower chainage, and its value is trusted over the stored
    // far one, which is overwritten. With 100 upstream, a length of 50 and chainage rising
    // downstream, the downstream end becomes 150.
    if (g_ChainageDownstream)
        pipe.m_DownstreamChainage = pipe.m_UpstreamChainage + pipe.m_Length;
    else
        pipe.m_UpstreamChainage = pipe.m_DownstreamChainage + pipe.m_Length;
}

// The top of the pipe (obvert plus the wall) at the upstream end.
double UpstreamTop(const CPipe& pipe)
{
    // A box's height is in metres but a circular diameter is in millimetres, as the wall is for
    // both. Invert 10.00 with a 300 mm bore and a 30 mm wall gives 10.33; a 0.6 m high box with a
    // 50 mm wall gives 10.65.
    if (pipe.m_Shape == CPipe::kShapeRectangular)
        return pipe.m_UpstreamInvert + pipe.m_Height + pipe.m_WallThickness / 1000.0;
    return pipe.m_UpstreamInvert + (pipe.m_Diameter + pipe.m_WallThickness) / 1000.0;
}

// The section is the same along the pipe, so its top drops by as much as its invert does.
double DownstreamTop(const CPipe& pipe) { return UpstreamTop(pipe) - (pipe.m_UpstreamInvert - pipe.m_DownstreamInvert); }

// Distance of a chainage from the upstream end, counted in the chainage direction.
double DistanceFromUpstream(const CPipe& pipe, double chainage)
{
    // The sign makes the distance positive inside the pipe in both directions. If chainage rises
    // going upstream and the upstream end is at 100, a point at 80 gives (80 - 100) * -1 = 20 m.
    return (chainage - pipe.m_UpstreamChainage) * ChainageSign();
}

// The top of the pipe at a chainage: it falls from the upstream top at the invert slope.
double TopAt(const CPipe& pipe, double chainage)
{
    // A pipe without length is treated as level, which avoids dividing by zero.
    const double slope = pipe.m_Length > 0.0f ? (pipe.m_UpstreamInvert - pipe.m_DownstreamInvert) / pipe.m_Length : 0.0;
    return UpstreamTop(pipe) - slope * DistanceFromUpstream(pipe, chainage);
}

// The survey point indices from the upstream end to the downstream end.
std::vector<int> SurveyOrder(const CPipe& pipe)
{
    const int n = pipe.GetSurveyPointCount();
    std::vector<int> order(static_cast<std::size_t>(n));
    // Relies on the points being stored by rising chainage, as OrderSurveyDataByChainage arranges;
    // the indices run backwards when chainage rises going upstream.
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = g_ChainageDownstream ? i : n - 1 - i;
    return order;
}

// A detention basin's top storage level raises its surface level.
void RaiseToBasinTop(const Node* node, double& level)
{
    // The cast gives null for a null node as well as for other node types, so callers need no test
    // of their own.
    const auto* basin = dynamic_cast<const CDetentionBasin*>(node);
    if (!basin) return;
    for (const float storage : basin->m_StorageLevels) level = std::max(level, static_cast<double>(storage));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Order and chainages

void CPipe::ParseOldSurveyText(const std::string& text, float& chainage, float& level)
{
    // Only the first 100 characters are read. The copy has to outlive both conversions, because
    // end points into its buffer.
    const std::string head = text.substr(0, 100);
    const char* end = head.c_str();
    chainage = static_cast<float>(TextToDouble(head.c_str(), &end));
    level = static_cast<float>(TextToDouble(end, &end));
}

void CPipe::OrderSurveyDataByChainage()
{
    ApplyDefaultChainages(*this);
    // Points stored from the far end are turned round. Points in no order (the first two falling,
    // the last two rising) stay as they are: turned round they would fall at the start again, and
    // the next opening would turn them back.
    const auto fromTheFarEnd = [](const std::vector<float>& chainages) {
        // Chainages 30, 20, 10 are turned round, while 30, 10, 20 are left alone. With just two
        // points both tests look at the same pair, so 20, 10 is turned round.
        const std::size_t n = chainages.size();
        return n >= 2 && chainages[0] > chainages[1] && !(chainages[n - 1] > chainages[n - 2]);
    };
    if (fromTheFarEnd(m_SurveyChainages)) {
        // Levels are matched to chainages by index, so both lists must be reversed together.
        std::reverse(m_SurveyChainages.begin(), m_SurveyChainages.end());
        std::reverse(m_SurveyLevels.begin(), m_SurveyLevels.end());
    }
    if (fromTheFarEnd(m_ServiceChainages)) {
        // A crossing is spread over three lists at one index; reversing fewer than all three would
        // give crossings each other's levels or heights.
        std::reverse(m_ServiceChainages.begin(), m_ServiceChainages.end());
        std::reverse(m_ServiceLevels.begin(), m_ServiceLevels.end());
        std::reverse(m_ServiceHeights.begin(), m_ServiceHeights.end());
    }
    ApplyDefaultChainages(*this);
}

bool CPipe::ComputeChainageAtPoint(double x, double y, float& chainage) const
{
    // The drawn length can differ from m_Length, so plan distances are scaled. Drawn 40 m for a 50
    // m pipe gives a factor of 1.25, and a point 10 m from the start lies 12.5 m along.
    const double drawn = std::hypot(m_EndX - m_StartX, m_EndY - m_StartY);
    if (drawn <= 0.0) return false;
    const double factor = m_Length / drawn;
    // This is the straight distance from the start, not a projection onto the line, so the point
    // is expected to lie on the drawn pipe.
    const double fromStart = std::hypot(x - m_StartX, y - m_StartY);
    const double along = fromStart * factor;
    // A point at the very start is refused, while the far end has 10 mm of tolerance. On false,
    // chainage is left as it was.
    if (along < 0.01 || along > m_Length + 0.01) return false;
    // With the 40 m drawing above and 100 at the near end, the same point gets 112.5 when chainage
    // rises downstream, and 100 + 30 * 1.25 = 137.5 when it rises upstream.
    chainage = static_cast<float>(g_ChainageDownstream ? m_UpstreamChainage + along
                                                       : m_DownstreamChainage + (drawn - fromStart) * factor);
    return true;
}

bool CPipe::GetPointAtChainage(float chainage, double& x, double& y) const
{
    // The interpolation starts at the end with the lower chainage, so distance and fraction grow
    // from there in either direction.
    const Node* from = g_ChainageDownstream ? m_UpstreamNode : m_DownstreamNode;
    const Node* to = g_ChainageDownstream ? m_DownstreamNode : m_UpstreamNode;
    const double distance =
        static_cast<double>(chainage) - (g_ChainageDownstream ? m_UpstreamChainage : m_DownstreamChainage);
    // A pipe without both nodes has only its drawn ends to go by.
    const double fromX = from ? from->m_X : (g_ChainageDownstream ? m_StartX : m_EndX);
    const double fromY = from ? from->m_Y : (g_ChainageDownstream ? m_StartY : m_EndY);
    const double toX = to ? to->m_X : (g_ChainageDownstream ? m_EndX : m_StartX);
    const double toY = to ? to->m_Y : (g_ChainageDownstream ? m_EndY : m_StartY);
    // Chainage 120 on a 50 m pipe starting at 100 gives a fraction of 0.4.
    const double fraction = m_Length > 0.0f ? distance / m_Length : 0.0;
    x = fromX + fraction * (toX - fromX);
    y = fromY + fraction * (toY - fromY);
    // The point has been written even when the result is false: beyond the ends it is
    // extrapolated, and for a pipe without length it is the end where chainage starts.
    if (m_Length <= 0.0f) return false;
    return distance >= -0.0001 && distance <= m_Length + 0.0001;
}

// ---------------------------------------------------------------------------------------------
// Thinning

void CPipe::ThinSurveyPoints()
{
    const int n = GetSurveyPointCount();
    if (n < kThinningThreshold) return;
    // Without an upstream node this stands in as a very high surface, so the test against it
    // rejects no ordinary ground.
    double surface = 9999.0;
    if (m_UpstreamNode) {
        // A side effect to know about: thinning also refreshes the node's stored surface level.
        m_UpstreamNode->m_SurfaceLevel = m_UpstreamNode->SurfaceLevelForRun();
        surface = m_UpstreamNode->m_SurfaceLevel;
    }

    // The passes below only set marks, so a point survives if any one of them wants it.
    std::vector<char> keep(static_cast<std::size_t>(n), 0);
    auto at = [](const std::vector<float>& values, int i) { return static_cast<double>(values[static_cast<std::size_t>(i)]); };

    // The point that first meets each grade line falling towards it from the upstream end.
    for (int k = 1; k <= kGradeLines; ++k) {
        const double slope = 0.005 * k;
        int control = -1;
        double lowest = 0.0;
        for (int j = 0; j < n - 1; ++j) {
            // The height at which a line of this slope must start upstream to pass through the
            // point; the lowest start marks the controlling point. At 0.02, level 98.0 at 40 m
            // needs 98.8 and level 98.5 at 10 m needs 98.7, so the nearer controls. At 0.005 they
            // need 98.2 and 98.55, so the farther one does.
            const double value = at(m_SurveyLevels, j) + slope * DistanceFromUpstream(*this, at(m_SurveyChainages, j));
            if (control < 0 || value < lowest) {
                control = j;
                lowest = value;
            }
        }
        // If the lowest start is not below the node's surface, a line starting at the surface
        // meets no ground before the last point, so nothing is marked for this slope.
        if (control >= 0 && lowest < surface) keep[static_cast<std::size_t>(control)] = 1;
    }
    // The ends are kept whatever their level, so the thinned survey covers the same stretch of
    // chainage.
    keep.front() = 1;
    keep.back() = 1;
    for (int j = 1; j < n - 1; ++j) {
        const double here = at(m_SurveyLevels, j);
        const double before = at(m_SurveyLevels, j - 1);
        const double after = at(m_SurveyLevels, j + 1);
        // Local low and high points stay, so thinning does not cut off a dip or a crest. Both
        // comparisons are strict: in 10, 12, 12, 10 neither 12 is marked here.
        if ((here < before && here < after) || (here > before && here > after)) keep[static_cast<std::size_t>(j)] = 1;
    }

    std::vector<float> chainages, levels;
    for (int j = 0; j < n; ++j) {
        if (!keep[static_cast<std::size_t>(j)]) continue;
        chainages.push_back(m_SurveyChainages[static_cast<std::size_t>(j)]);
        levels.push_back(m_SurveyLevels[static_cast<std::size_t>(j)]);
    }
    // Both lists are replaced together, in their old order, so each index still names one point.
    m_SurveyChainages = std::move(chainages);
    m_SurveyLevels = std::move(levels);
}

// ---------------------------------------------------------------------------------------------
// Cover and ground

void CPipe::DescribeMinimumCover()
{
    // Cleared first, so a missing surface level at either end leaves an empty text, even when
    // there are survey points.
    m_CoverText.clear();
    double upstreamSurface = 0.0, downstreamSurface = 0.0;
    if (!SurfaceLevelOf(m_UpstreamNode, upstreamSurface) || !SurfaceLevelOf(m_DownstreamNode, downstreamSurface))
        return;

    double smallest = kNoCover;
    for (const int i : SurveyOrder(*this)) {
        const double chainage = m_SurveyChainages[static_cast<std::size_t>(i)];
        const double cover = m_SurveyLevels[static_cast<std::size_t>(i)] - TopAt(*this, chainage);
        // Strictly smaller, so on a tie the first place examined is named: survey points going
        // downstream, then the upstream end, then the downstream end.
        if (cover < smallest) {
            smallest = cover;
            m_CoverText = Format("Min. cover = %.2f m at Chg %G", cover, chainage);
        }
    }
    // The upstream end counts only at a pit or plain node, whereas the downstream end counts for
    // any node kind.
    if (IsPitOrPlainNode(m_UpstreamNode)) {
        const double cover = upstreamSurface - UpstreamTop(*this);
        if (cover < smallest) {
            smallest = cover;
            m_CoverText = Format("Min. cover = %.2f m at upstream end", cover);
        }
    }
    const double downstreamCover = downstreamSurface - DownstreamTop(*this);
    if (downstreamCover < smallest) {
        smallest = downstreamCover;
        m_CoverText = Format("Min. cover = %.2f m at downstream end", downstreamCover);
    }
    if (smallest > 9999.0) m_CoverText.clear();
}

std::string CPipe::FormatUpstreamCover() const
{
    double surface = 0.0;
    // An empty result means there is no figure to show. Here only pits qualify; the downstream
    // counterpart also accepts detention basins.
    if (!m_UpstreamNode || m_UpstreamNode->m_Kind != kKindPit || !SurfaceLevelOf(m_UpstreamNode, surface)) return {};
    return Format("%.2f", surface - UpstreamTop(*this));
}

std::string CPipe::FormatDownstreamCover() const
{
    double surface = 0.0;
    if (!m_DownstreamNode ||
        (m_DownstreamNode->m_Kind != kKindPit && m_DownstreamNode->m_Kind != kKindDetentionBasin) ||
        !SurfaceLevelOf(m_DownstreamNode, surface))
        return {};
    return Format("%.2f", surface - DownstreamTop(*this));
}

float CPipe::FindMinimumCover(float& chainage, float& groundLevel) const
{
    // Differs from DescribeMinimumCover in taking each end on its own and for any node kind, so
    // one missing surface level does not stop the search. If nothing is found, chainage and
    // groundLevel are not written.
    double smallest = kNoCover;
    for (const int i : SurveyOrder(*this)) {
        const double at = m_SurveyChainages[static_cast<std::size_t>(i)];
        const double ground = m_SurveyLevels[static_cast<std::size_t>(i)];
        const double cover = ground - TopAt(*this, at);
        if (cover < smallest) {
            smallest = cover;
            chainage = static_cast<float>(at);
            groundLevel = static_cast<float>(ground);
        }
    }
    double surface = 0.0;
    if (SurfaceLevelOf(m_UpstreamNode, surface) && surface - UpstreamTop(*this) < smallest) {
        smallest = surface - UpstreamTop(*this);
        chainage = m_UpstreamChainage;
        groundLevel = static_cast<float>(surface);
    }
    if (SurfaceLevelOf(m_DownstreamNode, surface) && surface - DownstreamTop(*this) < smallest) {
        smallest = surface - DownstreamTop(*this);
        chainage = m_DownstreamChainage;
        groundLevel = static_cast<float>(surface);
    }
    return static_cast<float>(smallest);
}

float CPipe::GetHighestSurfaceLevel() const
{
    double highest = kNoGround;
    for (const Node* node : {static_cast<const Node*>(m_UpstreamNode), static_cast<const Node*>(m_DownstreamNode)}) {
        double surface = 0.0;
        if (SurfaceLevelOf(node, surface)) highest = std::max(highest, surface);
        // Runs even when the node has no surface level text, so a basin can supply the highest
        // level from its storage levels alone.
        RaiseToBasinTop(node, highest);
    }
    for (const float level : m_SurveyLevels) highest = std::max(highest, static_cast<double>(level));
    return static_cast<float>(highest);
}

// ---------------------------------------------------------------------------------------------
// Trench quantities

float CPipe::ComputeTrenchWidth(const CPipeType& type, const CPipeSize& size) const
{
    const double barrels = std::max(1, m_Barrels);
    // In millimetres for both shapes. Rounding to a thousandth of a millimetre removes the float
    // error of a width held in metres.
    const double across = type.m_Shape == kShapeCircular ? TextToDouble(size.m_NominalSize)
                                                         : std::round(size.m_Width * 1000000.0) / 1000.0;
    // A typed width is for one barrel; each further barrel adds its own size plus 200 mm. Three
    // barrels of 300 with 700 typed need 700 + 2 * 500 = 1700 mm.
    if (!IsBlank(size.m_TrenchWidth))
        return static_cast<float>(TextToDouble(size.m_TrenchWidth) + (barrels - 1.0) * (across + 200.0));
    return static_cast<float>((barrels - 1.0) * (across + 200.0) + type.DefaultTrenchWidth(size));
}

int CPipe::ComputeTrenchQuantities(int typeIndex, int sizeIndex, float upstreamInvert, float downstreamInvert)
{
    // Runs before the early returns, so the far chainage is rewritten even when no trench is
    // measured.
    MakeFarChainageConsistent(*this);
    // Results are cleared before any test, so an early return leaves zeros rather than the figures
    // of a previous run.
    m_TrenchVolume = 0.0f;
    m_TrenchCount = 0;
    m_DeepTrenchLength = 0.0f;
    m_DeepTrenchDepth = 0.0f;

    if (sizeIndex == -1 || m_Length <= 0.0f || !IsPitOrPlainNode(m_UpstreamNode)) return 0;
    ApplyDefaultChainages(*this);
    // GetPipeSize takes the index by reference, so it is given a copy.
    int position = sizeIndex;
    const CPipeSize* size = g_PipeTypeList.GetPipeSize(typeIndex, position, false);
    const CPipeType* type = size ? g_PipeTypeList.GetPipeType(typeIndex) : nullptr;
    // Without a size, or without the ground at both ends, there is no trench to measure.
    double upstreamSurface = 0.0, downstreamSurface = 0.0;
    if (!type || !SurfaceLevelOf(m_UpstreamNode, upstreamSurface) ||
        !SurfaceLevelOf(m_DownstreamNode, downstreamSurface))
        return 0;

    // The trench goes below the invert by the wall thickness and a further 0.05 m: 0.08 m for a 30
    // mm wall.
    const double bedding = size->m_WallThickness / 1000.0 + 0.05;
    const double width = ComputeTrenchWidth(*type, *size) / 1000.0;
    const double up = m_UpstreamChainage;
    const double down = m_DownstreamChainage;
    const double sign = ChainageSign();
    // Uses the inverts passed in, not the pipe's own, so other levels can be tried. The ratio
    // works in both directions: from 100 down to 50, chainage 75 gives -25 / -50 = 0.5. The length
    // test above keeps the divisor from being zero.
    auto depthAt = [&](double chainage, double ground) {
        return ground - (upstreamInvert + (chainage - up) * (downstreamInvert - upstreamInvert) / (down - up)) + bedding;
    };

    // The walk: the upstream end, the survey points between the ends, the downstream end.
    std::vector<std::pair<double, double>> walk{{up, upstreamSurface}};
    for (const int i : SurveyOrder(*this)) {
        const double chainage = m_SurveyChainages[static_cast<std::size_t>(i)];
        // The points come in downstream order, so the first one past the end finishes the walk,
        // whereas points before the start must be skipped one by one. For a pipe from 100 to 150,
        // a point at 95 is skipped, 120 is used and 160 stops the loop.
        if ((chainage - down) * sign > 0.001) break;
        // A point surveyed upstream of the pipe lies outside its trench.
        if ((up - chainage) * sign > 0.001) continue;
        walk.emplace_back(chainage, m_SurveyLevels[static_cast<std::size_t>(i)]);
    }
    walk.emplace_back(down, downstreamSurface);

    double volume = 0.0, deepLength = 0.0, deepSum = 0.0;
    for (std::size_t i = 1; i < walk.size(); ++i) {
        const double h = std::fabs(walk[i].first - walk[i - 1].first);
        const double d1 = depthAt(walk[i - 1].first, walk[i - 1].second);
        const double d2 = depthAt(walk[i].first, walk[i].second);
        // Each step is a trapezium: the mean of its two end depths times length and width.
        volume += width * h * (d1 + d2) / 2.0;
        if (d1 > kDeepTrench && d2 > kDeepTrench) {
            deepLength += h;
            deepSum += (d1 + d2) * h;
        } else if (d1 > kDeepTrench) {
            // Only the part deeper than the limit counts, found by linear interpolation. Depths
            // 2.0 and 1.0 over 10 m give 0.8 / 1.0 * 10 = 8 m. The divisor cannot be zero, since
            // only one depth exceeds the limit.
            const double l = (d1 - kDeepTrench) / (d1 - d2) * h;
            deepLength += l;
            deepSum += (d1 + kDeepTrench) * l;
        } else if (d2 > kDeepTrench) {
            const double l = (d2 - kDeepTrench) / (d2 - d1) * h;
            deepLength += l;
            deepSum += (d2 + kDeepTrench) * l;
        }
    }
    m_TrenchVolume = static_cast<float>(volume);
    m_DeepTrenchLength = static_cast<float>(deepLength);
    // deepSum holds the sum of both end depths times length, hence the half. The 8 m above gives
    // 3.2 * 8 / 8 * 0.5 = 1.6 m. Without a deep part the depth stays 0 and nothing is divided by
    // zero.
    if (deepSum > 0.001) m_DeepTrenchDepth = static_cast<float>(deepSum / deepLength * 0.5);
    return 1;
}

int CPipe::ComputeTrenchQuantitiesForOwnSize()
{
    return ComputeTrenchQuantities(m_TypeIndex, m_SizeIndex, m_UpstreamInvert, m_DownstreamInvert);
}

// ---------------------------------------------------------------------------------------------
// Report rows

void CPipe::FormatCoverReportRow(std::string& text) const
{
    text.clear();
    int position = m_SizeIndex;
    // Incomplete pipe data, an unknown size or an unknown type all end in a null type, and the row
    // stays empty.
    const CPipeSize* size = m_DataComplete ? g_PipeTypeList.GetPipeSize(m_TypeIndex, position, false) : nullptr;
    const CPipeType* type = size ? g_PipeTypeList.GetPipeType(m_TypeIndex) : nullptr;
    if (!type) return;
    float chainage = 0.0f, ground = 0.0f;
    const float cover = FindMinimumCover(chainage, ground);
    if (cover > 9999.0f) return;
    text = Format("%s\t%s\t%g\t%g\t%.2f", m_Name.c_str(), type->m_Name.c_str(), m_Diameter, type->m_MinCover, cover);
    // The 5 mm margin matches the two printed decimals: against 0.6, a cover of 0.596 prints as
    // 0.60 and is not marked, while 0.59 is.
    text += type->m_MinCover - cover > 0.005f ? "\tUnsafe\r\n" : "\r\n";
}

void CPipe::FormatServicesReportRow(std::string& text) const
{
    text.clear();
    // The shortest list sets the count, so unequal lists cannot be read past their end.
    const std::size_t count = std::min({m_ServiceChainages.size(), m_ServiceLevels.size(), m_ServiceHeights.size()});
    if (count == 0) return;
    text = Format("%s\t%g\t%g\t%g", m_Name.c_str(), m_ServiceChainages[0], m_ServiceLevels[0], m_ServiceHeights[0]);
    // Further crossings extend the same row by three columns each, so there is one row per pipe.
    for (std::size_t k = 1; k < count; ++k)
        text += Format("\t%g\t%g\t%g", m_ServiceChainages[k], m_ServiceLevels[k], m_ServiceHeights[k]);
    text += "\r\n";
}
