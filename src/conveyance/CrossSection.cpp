/*
 * Works out flow geometry and hydraulics for a channel section given as a ground line of points.
 * The user points are extended by a steep or distant wall at each end into working points, and the
 * level-based calculations cut that line at the water level, strip by strip. Areas, perimeters and
 * top width from that cut feed the critical level, Manning flow, main channel velocity and the
 * search for a depth of given width. The working points must be rebuilt whenever the user points
 * change, and the bed level is cached until it is marked unknown. Reading a record depends on
 * global version settings made beforehand, and ends by settling the overbanks and the safe depths
 * and widths.
 */
#include "conveyance/CrossSection.h"

#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CCrossSection, CObject, 0)

namespace {

// Level given to both end walls, far above ordinary ground, so that a strip next to a wall is cut
// at the water level like any other.
constexpr float kWallLevel = 99999.0f;
constexpr double kGravity = 9.8;
// The search for the critical level takes at most this many passes; the last level is used.
constexpr int kMaxCriticalPasses = 51;

// Banks and roughness are held as text. Empty or non-numeric text gives 0, which is why callers
// test for empty banks and for a roughness above 0.
double Number(const std::string& text) { return std::atof(text.c_str()); }

// Rounds by printing and parsing again, so the result is the float nearest to the decimal text:
// 1.2345 to 2 decimals becomes 1.23.
float RoundTo(double value, int decimals)
{
    return static_cast<float>(std::atof(Format("%.*f", decimals, value).c_str()));
}

} // namespace

CCrossSection::CCrossSection() = default;

// Members left out of this list take their header defaults, but the flow correction factor is set
// to empty text, not to the default "1".
CCrossSection::CCrossSection(const CCrossSection& source)
    : CObject(),
      m_LOBPresent(source.m_LOBPresent),
      m_ROBPresent(source.m_ROBPresent),
      m_LidLevel(source.m_LidLevel),
      m_BedLevel(source.m_BedLevel),
      m_BankLevel(source.m_BankLevel),
      m_ContractionCoef(source.m_ContractionCoef),
      m_ExpansionCoef(source.m_ExpansionCoef),
      m_LeftBankX(source.m_LeftBankX),
      m_RightBankX(source.m_RightBankX),
      m_LOBn(source.m_LOBn),
      m_ChannelDistance(source.m_ChannelDistance),
      m_MainN(source.m_MainN),
      m_LOBDistance(source.m_LOBDistance),
      m_ROBDistance(source.m_ROBDistance),
      m_ROBn(source.m_ROBn),
      m_MainN0(source.m_MainN0),
      m_ROBn0(source.m_ROBn0),
      m_LOBn0(source.m_LOBn0),
      m_MainN2(source.m_MainN2),
      m_ROBn2(source.m_ROBn2),
      m_LOBn2(source.m_LOBn2),
      m_FlowCorrectionFactor(),
      m_UserX(source.m_UserX),
      m_UserRL(source.m_UserRL)
{
    // The working points are derived again from the copied user points, so any that the source
    // read from an archive are not carried over.
    BuildWorkingPoints();
}

void CCrossSection::SetPoints(const std::vector<float>& x, const std::vector<float>& rl)
{
    // Unequal lists are cut to the shorter one and anything beyond kMaxPoints is dropped, since
    // Serialize refuses a larger count on reading.
    const std::size_t n = std::min({x.size(), rl.size(), static_cast<std::size_t>(kMaxPoints)});
    m_UserX.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    m_UserRL.assign(rl.begin(), rl.begin() + static_cast<std::ptrdiff_t>(n));
    BuildWorkingPoints();
    // Marks the bed as unknown, so the next GetBedLevel works it out from the new points.
    m_BedLevel = 999999.0f;
}

// User point i goes to working index i + 1, leaving index 0 and n + 1 for the walls. Loops that
// want ground only therefore run from 1 to n.
void CCrossSection::BuildWorkingPoints()
{
    const std::size_t n = m_UserX.size();
    m_WorkX.assign(n + 2, 0.0f);
    m_WorkRL.assign(n + 2, kWallLevel);
    for (std::size_t i = 0; i < n; ++i) {
        m_WorkX[i + 1] = m_UserX[i];
        m_WorkRL[i + 1] = m_UserRL[i];
    }
    if (n == 0) return;
    // One point has no end slope to extend, so the walls stand far out on either side.
    if (n == 1) {
        m_WorkX[0] = -99999.0f;
        m_WorkX[2] = 99999.0f;
        return;
    }
    // Extends the line from the next point through the end point up to the wall level. For points
    // (5, 5) and (0, 10) at the left end, this gives -5 * 99994 / 5 + 5 = -99989. A level end
    // segment would divide by zero, so it takes the fixed far offset instead.
    auto wall = [](float xNear, float rlNear, float xNext, float rlNext, float flat) {
        if (std::fabs(rlNear - rlNext) < 1e-5f) return flat;
        return (xNear - xNext) * (kWallLevel - rlNext) / (rlNear - rlNext) + xNext;
    };
    m_WorkX[0] = wall(m_UserX[0], m_UserRL[0], m_UserX[1], m_UserRL[1], -99999.0f);
    m_WorkX[n + 1] = wall(m_UserX[n - 1], m_UserRL[n - 1], m_UserX[n - 2], m_UserRL[n - 2], 99999.0f);
}

float CCrossSection::ComputeBedLevel()
{
    float bed = 999999.0f;
    // Leaves out both walls. Writing the bound as i + 1 also keeps an empty list from wrapping the
    // unsigned size. Without user points the result stays at 999999, the mark for unknown.
    for (std::size_t i = 1; i + 1 < m_WorkRL.size(); ++i) bed = std::min(bed, m_WorkRL[i]);
    m_BedLevel = bed;
    return bed;
}

float CCrossSection::GetBedLevel()
{
    // A value above 9998 counts as not yet computed, which covers the 999999 mark.
    if (m_BedLevel > 9998.0f) ComputeBedLevel();
    return m_BedLevel;
}

void CCrossSection::ShiftLevels(float delta)
{
    for (float& rl : m_UserRL) rl += delta;
    // The walls move with the ground, so the end slopes keep their line without a rebuild.
    for (float& rl : m_WorkRL) rl += delta;
    m_BedLevel += delta;
    m_BankLevel += delta;
}

std::string CCrossSection::DescribeForMessages() const
{
    if (!m_Name.empty()) return "cross-section " + m_Name;
    if (!m_ChannelDistance.empty()) return "the cross-section at " + m_ChannelDistance + " m";
    return "a cross-section";
}

// 0 main channel, 1 left overbank, 2 right overbank.
int CCrossSection::SubsectionOf(double xl, double dx) const
{
    // A strip is placed by its left end alone and is not split at a bank, so the division is exact
    // only where a bank falls on a ground point. With the left bank at 5, a strip from 4 to 7 is
    // wholly left overbank, while one starting at 5 is main channel.
    if (!m_LeftBankX.empty() && !m_LOBn.empty() && xl < Number(m_LeftBankX) - 0.001) return 1;
    // A strip starting at the bank itself already counts as right overbank. One no wider than 1 mm
    // does not, so a vertical face at the bank adds its perimeter to the main channel.
    if (!m_RightBankX.empty() && !m_ROBn.empty() && xl > Number(m_RightBankX) - 0.001 && dx > 0.001) return 2;
    return 0;
}

// Cuts each ground segment at the water level and adds the wet part to one of three subsections.
// Every output is zeroed first, so a section with no ground below the level gives zeros.
void CCrossSection::ComputeSubsectionGeometry(double level, double& mainArea, double& lobArea, double& robArea,
                                              double& mainPerimeter, double& lobPerimeter,
                                              double& robPerimeter, double& topWidth) const
{
    mainArea = lobArea = robArea = mainPerimeter = lobPerimeter = robPerimeter = topWidth = 0.0;
    // Water cannot stand higher than the lid, so the area stops growing there.
    const double L = std::min(level, static_cast<double>(m_LidLevel));
    const bool aboveLid = level > m_LidLevel;
    double leftEdge = 0.0;
    for (std::size_t i = 1; i < m_WorkX.size(); ++i) {
        double xl = m_WorkX[i - 1], zl = m_WorkRL[i - 1];
        double xr = m_WorkX[i], zr = m_WorkRL[i];
        if (zl > L && zr > L) continue;
        // The left end is dry: move it along the segment to the water's edge and remember where
        // this stretch of surface begins. The right end is at or below the level here, so the
        // divisor is above zero.
        if (zl > L) {
            xl = xl + (xr - xl) * (zl - L) / (zl - zr);
            zl = L;
            leftEdge = xl;
        }
        // The ground comes out of the water, which closes the surface stretch. Widths are summed
        // per stretch, so dry ground standing between two pools is not counted.
        if (zr > L) {
            xr = xl + (xr - xl) * (L - zl) / (zr - zl);
            zr = L;
            topWidth += xr - leftEdge;
        }
        const double dx = xr - xl;
        const double dz = zl - zr;
        const double dl = L - zl;
        // A strip that starts exactly at the surface is not cut above, so its left edge is taken
        // here. This must follow the width sum, because a segment rising from the surface closes
        // the earlier stretch with the old edge.
        if (std::fabs(dl) < 1e-5) leftEdge = xl;
        // A trapezium written as left depth times width plus the triangle of the bed's fall. With
        // depths 1 and 3 over a width of 4, dl is 1 and dz is 2, giving 4 + 4 = 8.
        const double area = dx * dl + dx * dz / 2.0;
        const double perimeter = std::sqrt(dx * dx + dz * dz);
        switch (SubsectionOf(xl, dx)) {
        case 1: lobArea += area; lobPerimeter += perimeter; break;
        case 2: robArea += area; robPerimeter += perimeter; break;
        default: mainArea += area; mainPerimeter += perimeter; break;
        }
    }
    // Above the lid the section runs full: the lid's underside becomes wetted perimeter of the
    // main channel and no free surface is left. Callers see this as a top width of 0.
    if (aboveLid) {
        mainPerimeter += topWidth;
        topWidth = 0.0;
    }
}

// Finds the level at which Q²T / (gA³) equals 1, T being the top width and A the wet area. It
// first picks a starting level between two ground points, then steps towards the answer. No ground
// points gives 0 and a negligible flow gives the bed level.
double CCrossSection::FindCriticalLevel(float flow)
{
    const std::size_t count = m_WorkRL.size();
    if (count < 3) return 0.0;
    if (m_BedLevel > 999998.0f) ComputeBedLevel();
    if (flow < 0.001f) return m_BedLevel;
    const double q = flow;
    std::size_t m = 1;
    float lowest = 999999.0f;
    for (std::size_t i = 1; i + 1 < count; ++i) {
        if (m_WorkRL[i] < lowest) {
            lowest = m_WorkRL[i];
            m = i;
        }
    }
    const double bed = lowest;
    // A dry section returns a huge value, so it counts as lying below the critical level.
    auto froude2 = [&](double y, double& area, double& width) {
        double a1, a2, a3, p1, p2, p3;
        ComputeSubsectionGeometry(y, a1, a2, a3, p1, p2, p3, width);
        area = a1 + a2 + a3;
        return area > 0.0 ? q * q * width / (kGravity * area * area * area) : 1e30;
    };
    std::size_t stop = 1;
    // Walks down the left side from the first point to the bed until the flow at a point's level
    // is supercritical. The critical level then lies between that point and the one before. Levels
    // with no free surface are passed over.
    for (std::size_t i = 1; i < m; ++i) {
        stop = i;
        double area, width;
        const double f2 = froude2(m_WorkRL[i], area, width);
        if (width >= 0.001 && f2 > 1.0) break;
        stop = i + 1;
    }
    // With left side levels 10, 8 and 5, and values of 0.2 at 10 and 1.6 at 8, stop is 2 and the
    // search starts at 9. If the first point is already supercritical, the start is 0.3 above it.
    double y = (stop <= 1) ? m_WorkRL[1] + 0.3 : (m_WorkRL[stop - 1] + m_WorkRL[stop]) / 2.0;
    double factor = 1.0;
    double previous = 0.0;
    int signChanges = 0;
    bool settled = false;
    for (int pass = 1; pass <= kMaxCriticalPasses; ++pass) {
        double area, width;
        const double f2 = froude2(y, area, width);
        // No free surface means no width to divide by, so the present level is accepted.
        if (width < 0.001) {
            settled = true;
            break;
        }
        // The area that would be critical at the present width; the difference from the actual
        // area, divided by the width, is the step. For a width of 4, depth 1 and flow 8, it is
        // about 2.97 against 4, a step of -0.26, which lands on the critical depth of 0.74.
        const double ac = std::pow(q * q * width / kGravity, 0.333333);
        const double d = (ac - area) / width;
        // A change of direction means the level was overshot. From the second one on, each halves
        // the step factor, which damps swinging between two levels.
        if (pass > 1 && d * previous < 0.0) {
            ++signChanges;
            if (signChanges >= 2) factor /= 2.0;
        }
        const double s = std::clamp(d * factor, -1.0, 1.0);
        previous = s;
        // A downward step may not take away more than four fifths of the depth, which keeps the
        // level above the bed. With the bed at 5 and the level at 6, a step of -1 stops at 5.2,
        // and the search goes on without testing for the end.
        const double floor = bed + (y - bed) / 5.0;
        if (y + s < floor) {
            y = floor;
            continue;
        }
        y += s;
        if (std::fabs(f2 - 1.0) <= 0.01 || std::fabs(s) <= 0.0005) {
            settled = true;
            break;
        }
    }
    if (!settled)
        ShowMessageOnce(Format("The critical level of %s was not found in %d passes; the last estimate is used.",
                               DescribeForMessages().c_str(), kMaxCriticalPasses));
    return y;
}

float CCrossSection::TopWidthAtDepth(float depth)
{
    double a1, a2, a3, p1, p2, p3, width;
    ComputeSubsectionGeometry(static_cast<double>(GetBedLevel()) + depth, a1, a2, a3, p1, p2, p3, width);
    return RoundTo(width, 2);
}

// Halves the range between the bed and the first user point, relying on the width growing with the
// level. The result is a depth above the bed, and a width too large to be reached tends to the
// depth at that first point.
double CCrossSection::FindDepthForTopWidth(double width)
{
    if (m_UserRL.empty()) return 0.0;
    const double bed = GetBedLevel();
    double lo = bed;
    double hi = m_UserRL.front();
    double mid = (lo + hi) / 2.0;
    // Halving reaches a millimetre well within this many passes wherever two levels a millimetre
    // apart can still be told apart; at levels of about 1e13 m and more they cannot, and the halving
    // would go on for ever.
    constexpr int kMaxPasses = 200;
    for (int pass = 0; hi - lo > 0.001; ++pass) {
        if (pass == kMaxPasses) {
            AfxMessageBox(Format("The depth for the flood width %g m of cross-section %s was not found in %d passes.",
                                 width, m_Name.c_str(), kMaxPasses));
            break;
        }
        double a1, a2, a3, p1, p2, p3, w;
        ComputeSubsectionGeometry(mid, a1, a2, a3, p1, p2, p3, w);
        // For a V with 1 in 1 sides, bed 5 and first point 10, a width of 4 is sought: level 7.5
        // gives 5, so the top comes down; level 6.25 gives 2.5, so the bottom goes up; the range
        // closes on level 7, depth 2.
        if (w > width) hi = mid;
        else lo = mid;
        mid = (lo + hi) / 2.0;
    }
    return std::min(static_cast<double>(m_UserRL.front()), mid) - bed;
}

// Sums Manning's formula over the subsections, each with its own hydraulic radius and roughness.
// The slope must not be negative, as its square root is taken.
double CCrossSection::ComputeManningFlow(double level, double slope) const
{
    double a[3], p[3], width;
    ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], width);
    // The order main, left, right must match that of the geometry outputs, as one index serves
    // both.
    const std::string* n[3] = {&m_MainN, &m_LOBn, &m_ROBn};
    double flow = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double ni = Number(*n[i]);
        // A dry subsection or one without a roughness carries nothing. An area of 4, perimeter 6,
        // n of 0.03 and slope of 0.01 give about 10.2.
        if (p[i] > 0.0 && ni > 0.0) flow += a[i] * std::pow(a[i] / p[i], 2.0 / 3.0) * std::sqrt(slope) / ni;
    }
    return flow;
}

// Sums K³/A² over single strips, K being the conveyance. As K/A is proportional to a strip's
// velocity, each term weighs its flow by the velocity squared. Strips are cut as in
// ComputeSubsectionGeometry, but the lid plays no part.
double CCrossSection::ComputeStripEnergySum(double level) const
{
    double sum = 0.0;
    const double L = level;
    for (std::size_t i = 1; i < m_WorkX.size(); ++i) {
        double xl = m_WorkX[i - 1], zl = m_WorkRL[i - 1];
        double xr = m_WorkX[i], zr = m_WorkRL[i];
        if (zl > L && zr > L) continue;
        if (zl > L) {
            xl = xl + (xr - xl) * (zl - L) / (zl - zr);
            zl = L;
        }
        if (zr > L) {
            xr = xl + (xr - xl) * (L - zl) / (zr - zl);
            zr = L;
        }
        const double dx = xr - xl;
        const double dz = zl - zr;
        const double area = dx * (L - zl) + dx * dz / 2.0;
        const double perimeter = std::sqrt(dx * dx + dz * dz);
        const std::string* n = &m_MainN;
        if (!m_LeftBankX.empty() && xl < Number(m_LeftBankX) - 0.001) n = &m_LOBn;
        else if (!m_RightBankX.empty() && xl > Number(m_RightBankX) + 0.001) n = &m_ROBn;
        const double roughness = Number(*n);
        // Slivers and strips without a roughness are left out, which also guards the divisions. A
        // strip with area 2, perimeter 2 and n of 0.05 has a K of 40 and adds 64000 / 4 = 16000.
        if (area > 0.0001 && perimeter > 0.0 && roughness > 0.0) {
            const double k = area * std::pow(area / perimeter, 0.6667) / roughness;
            sum += k * k * k / (area * area);
        }
    }
    return sum;
}

// Shares the flow by conveyance and divides the main channel's share by its area. Conveyances of
// 60, 20 and 20 with a flow of 10 and a main area of 3 give 6 / 3 = 2.
float CCrossSection::ComputeMainChannelVelocity(double level, double flow) const
{
    double a[3], p[3], width;
    ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], width);
    const std::string* n[3] = {&m_MainN, &m_LOBn, &m_ROBn};
    double k[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double ni = Number(*n[i]);
        if (a[i] > 0.0 && p[i] > 0.0 && ni > 0.0) k[i] = a[i] * std::pow(a[i] / p[i], 2.0 / 3.0) / ni;
    }
    const double total = k[0] + k[1] + k[2];
    // Covers a dry main channel and a section without any usable roughness, where the shares would
    // divide by zero.
    if (total < 1e-5 || a[0] <= 0.0) return 0.0f;
    return static_cast<float>(flow * k[0] / total / a[0]);
}

void CCrossSection::FindWaterEdges(double level, double& leftX, double& rightX) const
{
    // This value also means not found, so a caller must test for it before using the left edge.
    leftX = -9999.0;
    const std::size_t n = m_UserX.size();
    if (m_WorkX.size() != n + 2) return;
    for (std::size_t i = 1; i <= n; ++i) {
        const double x1 = m_WorkX[i], z1 = m_WorkRL[i], x2 = m_WorkX[i + 1], z2 = m_WorkRL[i + 1];
        auto at = [&] { return z1 == z2 ? x1 : x1 + (x2 - x1) * (level - z1) / (z2 - z1); };
        // The first falling segment fixes the left edge, while each later rising segment
        // overwrites the right one. With several pools the two edges therefore span the ground
        // between them.
        if (leftX < -999.0 && z1 >= level && level >= z2 && z1 > z2) leftX = at();
        if (z1 < z2 && z1 <= level && level <= z2) rightX = at();
    }
}

double CCrossSection::GetWaterDepthAtOffset(double level, double x) const
{
    for (std::size_t i = 1; i < m_WorkX.size(); ++i) {
        // The half-open test gives a shared point to one segment only, and no x can match a
        // vertical one, so the division below never meets a zero width.
        if (m_WorkX[i - 1] <= x && x < m_WorkX[i]) {
            const double t = (x - m_WorkX[i - 1]) / (m_WorkX[i] - m_WorkX[i - 1]);
            const double ground = m_WorkRL[i - 1] + t * (m_WorkRL[i] - m_WorkRL[i - 1]);
            return std::max(0.0, level - ground);
        }
    }
    return 0.0;
}

void CCrossSection::GetFloodWidthsAtDepth(double depth, double& leftWidth, double& rightWidth)
{
    leftWidth = rightWidth = 0.0;
    if (depth < 0.001 || m_WorkX.size() < 3) return;
    const float bed = GetBedLevel();
    const double level = bed + depth;
    double leftEdge = m_WorkX.front();
    double bedX = 0.0;
    bool lowestMet = false;
    for (std::size_t i = 1; i < m_WorkX.size(); ++i) {
        const double x1 = m_WorkX[i - 1], z1 = m_WorkRL[i - 1], x2 = m_WorkX[i], z2 = m_WorkRL[i];
        if (!lowestMet) {
            // A later crossing replaces an earlier one, leaving the edge nearest the lowest point.
            if (z2 <= level && z1 > level) leftEdge = x1 + (x2 - x1) * (z1 - level) / (z1 - z2);
            // Exact comparison is meant, since ComputeBedLevel takes the bed from one of these
            // points. If no point matches, both widths stay 0.
            if (m_WorkRL[i] == bed) {
                bedX = x2;
                // On a flat bed the widths are measured from the middle of its first segment: bed
                // points at 4 and 8 give 6.
                if (i + 1 < m_WorkX.size() && m_WorkRL[i + 1] == bed) bedX = (x2 + m_WorkX[i + 1]) / 2.0;
                leftWidth = bedX - leftEdge;
                lowestMet = true;
            }
            continue;
        }
        // The first rise through the level past the lowest point ends the search, so water beyond
        // it is not counted.
        if (z2 > level && z1 < level) {
            rightWidth = x1 + (x2 - x1) * (level - z1) / (z2 - z1) - bedX;
            return;
        }
    }
}

bool CCrossSection::IsSymmetric() const
{
    const int n = GetPointCount();
    if (n % 2 == 0 || n < 3) return false;
    const int m = (n + 2) / 2; // the middle user point, counted from 1
    auto X = [&](int j) { return static_cast<double>(m_UserX[static_cast<std::size_t>(j - 1)]); };
    auto RL = [&](int j) { return m_UserRL[static_cast<std::size_t>(j - 1)]; };
    // The crown must stand at least 0.01 above both neighbours.
    if (!(RL(m) >= RL(m - 1) + 0.01f && RL(m) >= RL(m + 1) + 0.01f)) return false;
    for (int j = 1; j <= m - 1; ++j) {
        // Pairs points mirrored about the middle: with 5 points m is 3, so 1 goes with 5 and 2
        // with 4. Levels must match exactly, offsets to 0.01.
        const int k = 2 * m - j;
        if (RL(j) != RL(k) || std::fabs(X(m) - (X(j) + X(k)) / 2.0) > 0.01) return false;
    }
    return true;
}

// When the ground right of the right bank is lower than that left of it, the right part is taken
// as the channel and the former main part becomes the left overbank.
void CCrossSection::ReassignOverbanks()
{
    if (!m_ROBPresent || m_UserX.empty()) return;
    // The half millimetre puts a ground point at the bank itself on the right side.
    const double r = Number(m_RightBankX) - 0.0005;
    float leftMin = 9999.0f, rightMin = 9999.0f;
    for (std::size_t i = 0; i < m_UserX.size(); ++i) {
        if (m_UserX[i] < r) leftMin = std::min(leftMin, m_UserRL[i]);
        if (m_UserX[i] > r) rightMin = std::min(rightMin, m_UserRL[i]);
    }
    if (leftMin > rightMin) {
        m_LOBPresent = 1;
        m_ROBPresent = 0;
        // The order matters: the main roughness and the right bank offset must each be handed on
        // before they are overwritten.
        m_LOBn = m_MainN;
        m_MainN = m_ROBn;
        m_LeftBankX = m_RightBankX;
        m_RightBankX = Format("%g", static_cast<double>(m_UserX.back()));
    }
}

// Writing uses only the newest layout; reading accepts older ones by testing each later field. The
// two field orders must stay in step.
void CCrossSection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const int n = GetPointCount();
        ar << static_cast<std::int32_t>(n);
        for (int i = 0; i < n; ++i) ar << m_UserX[static_cast<std::size_t>(i)] << m_UserRL[static_cast<std::size_t>(i)];
        ar << m_BedLevel << m_BankLevel << m_ContractionCoef << m_ExpansionCoef;
        ar << m_LeftBankX << m_RightBankX << m_LOBDistance << m_LOBn << m_ChannelDistance << m_MainN
           << m_ROBDistance << m_ROBn;
        if (n > 0) {
            // Exactly n + 2 pairs must follow, because the reader takes that many without a count
            // of their own.
            if (m_WorkX.size() != static_cast<std::size_t>(n) + 2) BuildWorkingPoints();
            for (std::size_t i = 0; i < m_WorkX.size(); ++i) ar << m_WorkX[i] << m_WorkRL[i];
        }
        ar << m_LidLevel << m_Name << static_cast<std::int32_t>(m_Id) << m_FlowCorrectionFactor;
        ar << m_SafeDepthMajor << m_SafeDepthMinor << m_SafeDepthVelocity;
        ar << static_cast<std::int32_t>(m_LOBPresent) << static_cast<std::int32_t>(m_ROBPresent);
        ar << m_SafeWidthMajor << m_SafeWidthMinor << static_cast<std::int32_t>(m_SafeByWidth);
        return;
    }

    // These globals describe the archive being read and must be set before the call, as the data
    // base reader does with its format.
    const bool projectForm = g_SerializingProjectFile != 0;
    const double version = VersionNumber(g_FileVersion);
    const int format = g_DataBaseFormat;
    // The same field entered project files and data base files at different points, so each is
    // tested against its own threshold.
    auto present = [&](double versionAfter, int formatAfter) {
        return projectForm ? version > versionAfter : format > formatAfter;
    };

    const std::int32_t n = ar.ReadInt();
    if (n < 0 || n > kMaxPoints) {
        ar.ThrowError(CArchiveException::generic, Format("a cross-section with %d points", static_cast<int>(n)));
    }
    // Each point takes two 4-byte floats; checking the count first avoids filling lists for data
    // that is not there.
    ar.CheckCount(static_cast<std::uint64_t>(n), 8);
    m_UserX.assign(static_cast<std::size_t>(n), 0.0f);
    m_UserRL.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::size_t i = 0; i < m_UserX.size(); ++i) ar >> m_UserX[i] >> m_UserRL[i];
    ar >> m_BedLevel;
    if (version > 1.15 || format > 11) ar >> m_BankLevel;
    ar >> m_ContractionCoef >> m_ExpansionCoef;
    ar >> m_LeftBankX >> m_RightBankX >> m_LOBDistance >> m_LOBn >> m_ChannelDistance >> m_MainN >> m_ROBDistance >>
        m_ROBn;
    m_WorkX.clear();
    m_WorkRL.clear();
    if (n > 0) {
        ar.CheckCount(static_cast<std::uint64_t>(n) + 2, 8);
        m_WorkX.assign(static_cast<std::size_t>(n) + 2, 0.0f);
        m_WorkRL.assign(static_cast<std::size_t>(n) + 2, 0.0f);
        for (std::size_t i = 0; i < m_WorkX.size(); ++i) ar >> m_WorkX[i] >> m_WorkRL[i];
    }
    if (present(98.61, 11)) ar >> m_LidLevel;
    if (present(2000.18, 11)) {
        ar >> m_Name;
        if (projectForm) {
            if (m_Name.size() > 199) m_Name.resize(199);
            while (!m_Name.empty() && m_Name.back() == ' ') m_Name.pop_back();
        }
    }
    if (present(2000.19, 11)) {
        std::int32_t id;
        ar >> id;
        m_Id = id;
    } else {
        m_Id = -1;
    }
    if (present(2000.24, 12)) ar >> m_FlowCorrectionFactor;
    if (present(2001, 13)) ar >> m_SafeDepthMajor >> m_SafeDepthMinor >> m_SafeDepthVelocity;
    const bool flagsStored = present(2010.06, 19);
    bool widthsStored = false;
    if (flagsStored) {
        std::int32_t lob, rob;
        ar >> lob >> rob;
        m_LOBPresent = lob;
        m_ROBPresent = rob;
        widthsStored = present(2016.13, 20);
        if (widthsStored) {
            std::int32_t byWidth;
            ar >> m_SafeWidthMajor >> m_SafeWidthMinor >> byWidth;
            m_SafeByWidth = byWidth;
        }
    }

    const float firstX = n > 0 ? m_WorkX[1] : 0.0f;
    const float lastX = n > 0 ? m_WorkX[static_cast<std::size_t>(n)] : 0.0f;
    // Older records lack the flags, so an overbank exists only if its bank lies more than 1 mm
    // inside the ground line. With ground from 0 to 20 and banks at 5 and 20, there is a left
    // overbank but no right one.
    if (!flagsStored) {
        m_LOBPresent = 1;
        m_ROBPresent = 1;
        if (n == 0 || m_LeftBankX.empty() || !(firstX + 0.001 < Number(m_LeftBankX))) m_LOBPresent = 0;
        const bool rightInside = n > 0 && !m_RightBankX.empty() && Number(m_RightBankX) < lastX - 0.001;
        if (!rightInside) m_ROBPresent = 0;
        if (!projectForm && rightInside) ReassignOverbanks();
    }
    // An overbank without a roughness is dropped even if its stored flag says otherwise.
    if (m_ROBn.empty()) m_ROBPresent = 0;
    if (m_LOBn.empty()) m_LOBPresent = 0;
    if (projectForm && !m_LOBPresent) ReassignOverbanks();

    if (!projectForm || version > 2010.06) {
        // Without stored widths the depths are the given values, so the flag is cleared before
        // matching derives the widths from them.
        if (!widthsStored) m_SafeByWidth = 0;
        MatchSafeDepthsAndWidths();
    }
}

void CCrossSection::MatchSafeDepthsAndWidths()
{
    if (GetPointCount() == 0) return;
    // Only one pair is the given data and the other is overwritten, so an edit to the derived pair
    // is lost at the next call.
    if (m_SafeByWidth == 0) {
        m_SafeWidthMajor = RoundTo(TopWidthAtDepth(m_SafeDepthMajor), 2);
        m_SafeWidthMinor = RoundTo(TopWidthAtDepth(m_SafeDepthMinor), 2);
    } else {
        m_SafeDepthMajor = RoundTo(FindDepthForTopWidth(m_SafeWidthMajor), 3);
        m_SafeDepthMinor = RoundTo(FindDepthForTopWidth(m_SafeWidthMinor), 3);
    }
}
