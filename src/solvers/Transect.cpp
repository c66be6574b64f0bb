/*
 * Turns surveyed stations into the normalised depth tables of an irregular channel. Stations,
 * banks and roughness are written into the record first, because BuildTransectTables reads them
 * all from there; BuildTransectFromCrossSection runs the steps in that order. For each water level
 * the table builder sums area and width segment by segment, collects conveyance per sub-section,
 * and turns the total back into one equivalent radius. The rows are divided by their full-depth or
 * largest values only at the end, once those are known.
 */
#include "solvers/Transect.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "rainfall/Globals.h"
#include "solvers/UnitFactor.h"

#include <algorithm>
#include <cmath>

int AddTransectStation(UnsteadyTransectRecord& transect, float offset, float level)
{
    // The count is also the index of the next free slot, so a full record is left untouched. An
    // out-of-order station is still stored, and an equal offset counts as in order, which lets two
    // stations form a vertical wall.
    const int n = transect.m_PointCount;
    if (n < 0 || n >= UnsteadyTransectRecord::kMaxPoints) return kTransectStationIgnored;
    transect.m_StationOffsets[n] = offset;
    transect.m_StationLevels[n] = level;
    transect.m_PointCount = n + 1;
    return n > 0 && offset < transect.m_StationOffsets[n - 1] ? kTransectStationOutOfOrder : kTransectStationAdded;
}

bool SetTransectRoughness(UnsteadyTransectRecord& transect, float leftN, float rightN, float mainN)
{
    // All three values are tested before any is written, so a rejected set cannot leave the record
    // half changed.
    if (leftN < 0.0f || rightN < 0.0f || mainN < 0.0f) return false;
    if (leftN > 0.0f) transect.m_LeftN = leftN;
    if (rightN > 0.0f) transect.m_RightN = rightN;
    if (mainN > 0.0f) transect.m_MainN = mainN;
    if (transect.m_LeftN == 0.0f) transect.m_LeftN = transect.m_MainN;
    if (transect.m_RightN == 0.0f) transect.m_RightN = transect.m_MainN;
    return true;
}

namespace {

void ClearTables(UnsteadyTransectRecord& t)
{
    t.m_FullDepth = t.m_FullArea = t.m_FullRadius = t.m_MaxWidth = 0.0f;
    std::fill(std::begin(t.m_AreaTable), std::end(t.m_AreaTable), 0.0);
    std::fill(std::begin(t.m_RadiusTable), std::end(t.m_RadiusTable), 0.0);
    std::fill(std::begin(t.m_WidthTable), std::end(t.m_WidthTable), 0.0);
}

// Conveyance 1.486 / n × A × (A / P)^(2/3) of one sub-section; nothing for a sub-section without
// area, wetted perimeter or roughness.
double SubsectionConveyance(double area, double perimeter, double n)
{
    // The negated comparisons also turn away values that are not numbers, which a plain "<= 0"
    // test would let through.
    if (!(area > 0.0) || !(perimeter > 0.0) || !(n > 0.0)) return 0.0;
    return 1.486 / n * area * std::cbrt((area / perimeter) * (area / perimeter));
}

} // namespace

bool BuildTransectTables(UnsteadyTransectRecord& t)
{
    constexpr int kRows = UnsteadyTransectRecord::kTableSize;
    t.m_TableSize = kRows;
    // Set ahead of the early returns, and ClearTables does not touch it, so it holds the main
    // channel's n even when the build returns false.
    t.m_MainChannelN = t.m_MainN;
    ClearTables(t);
    const int n = std::min(t.m_PointCount, static_cast<int>(UnsteadyTransectRecord::kMaxPoints));
    if (n < 3) return false;
    const float* x = t.m_StationOffsets;
    const float* z = t.m_StationLevels;

    // The two end stations are left out of the search; the three-station minimum above keeps this
    // range from being empty. With ends at 10 and 8 and an interior low of 3, the full depth is 8
    // - 3 = 5.
    const double bed = *std::min_element(z + 1, z + n - 1);
    const double fullDepth = std::min(static_cast<double>(z[0]), static_cast<double>(z[n - 1])) - bed;
    if (!(fullDepth > 0.0)) return false;
    const double step = fullDepth / (kRows - 1);

    const float leftBank = t.m_LeftBankStation;
    const float rightBank = t.m_RightBankStation;
    const double leftN = t.m_LeftN, rightN = t.m_RightN, mainN = t.m_MainN;
    // A bank station ends a sub-section where the roughness changes across it, unless the station is
    // the foot of a vertical wall on the bank's outer side.
    const auto endsAtBank = [&](int k) {
        if (x[k] == leftBank && leftN != mainN && x[k - 1] != x[k]) return true;
        if (x[k] == rightBank && rightN != mainN && !(k + 1 < n && x[k + 1] == x[k])) return true;
        return false;
    };

    double* area = t.m_AreaTable;
    double* radius = t.m_RadiusTable;
    double* width = t.m_WidthTable;
    // Row 0 is the dry bed and keeps the zeros from ClearTables.
    for (int i = 1; i < kRows; ++i) {
        const double water = bed + i * step;
        double rowArea = 0.0, rowWidth = 0.0, conveyance = 0.0;
        double subArea = 0.0, subPerimeter = 0.0;
        for (int k = 1; k < n; ++k) {
            const double z1 = z[k - 1], z2 = z[k];
            const double lower = std::min(z1, z2), upper = std::max(z1, z2);
            // Skipping a dry segment cannot leave a sub-section open: its left station is at or
            // above the water, so the segment before it has already closed the sum.
            if (!(lower < water)) continue;
            const double d = std::fabs(static_cast<double>(x[k]) - x[k - 1]);
            const double rise = upper - lower;
            const double wetted = std::sqrt(rise * rise + d * d);
            double a = 0.0, w = 0.0, p = 0.0;
            if (water >= upper) {
                // Mean depth times width: water at 3 over ends at 1 and 2, 4 apart, gives (6 - 3)
                // * 4 / 2 = 6.
                a = (2.0 * water - z1 - z2) * d / 2.0;
                w = d;
                p = wetted;
            } else {
                // Only the wet triangle counts, its sides scaled by f and its area by f squared. A
                // rise of 2 over 4 with water 1 above the low end gives f = 0.5, area 1 and width
                // 2. The rise cannot be 0 here, since the water lies strictly between the two
                // levels.
                const double f = (water - lower) / rise;
                a = rise * d / 2.0 * f * f;
                w = d * f;
                p = wetted * f;
            }
            rowArea += a;
            rowWidth += w;
            subArea += a;
            subPerimeter += p;
            // A sub-section ends where the ground reaches the water, at the last station or at a
            // bank with a change of roughness. Its n comes from the position of the segment that
            // closes it.
            if (z2 >= water || k == n - 1 || endsAtBank(k)) {
                const double subN = x[k - 1] < leftBank ? leftN : x[k] > rightBank ? rightN : mainN;
                conveyance += SubsectionConveyance(subArea, subPerimeter, subN);
                subArea = subPerimeter = 0.0;
            }
        }
        if (rowArea > 0.0) {
            area[i] = rowArea;
            width[i] = rowWidth;
            // Manning's equation solved for the radius with the main channel's n, so that this
            // single n and radius stand for the summed conveyance of differently rough parts.
            radius[i] = std::pow(conveyance * mainN / 1.49 / rowArea, 1.5);
        } else {
            // A row without area, as when the wet segments are all vertical, repeats the row below
            // and avoids a division by 0.
            area[i] = area[i - 1];
            width[i] = width[i - 1];
            radius[i] = radius[i - 1];
        }
    }

    const double fullArea = area[kRows - 1];
    const double fullRadius = radius[kRows - 1];
    const double maxWidth = *std::max_element(width, width + kRows);
    // Reached when the stations have depth but no width, for example all at one offset.
    if (!(fullArea > 0.0)) {
        ClearTables(t);
        return false;
    }
    for (int i = 1; i < kRows; ++i) {
        area[i] /= fullArea;
        radius[i] = fullRadius > 0.0 ? radius[i] / fullRadius : 0.0;
        width[i] = maxWidth > 0.0 ? width[i] / maxWidth : 0.0;
    }
    t.m_FullDepth = static_cast<float>(fullDepth);
    t.m_FullArea = static_cast<float>(fullArea);
    t.m_FullRadius = static_cast<float>(fullRadius);
    t.m_MaxWidth = static_cast<float>(maxWidth);
    return true;
}

bool BuildTransectFromCrossSection(UnsteadyTransectRecord& transect, const CCrossSection& section)
{
    const float length = GetUnitFactor(3);
    const std::vector<float>& offsets = section.m_UserX;
    const std::vector<float>& levels = section.m_UserRL;
    const std::size_t count = std::min(offsets.size(), levels.size());

    // 1. Banks: a blank bank is the first or last point.
    const float firstOffset = count > 0 ? offsets.front() : 0.0f;
    const float lastOffset = count > 0 ? offsets[count - 1] : 0.0f;
    const float left = section.m_LeftBankX.empty() ? firstOffset : static_cast<float>(TextToDouble(section.m_LeftBankX));
    const float right =
        section.m_RightBankX.empty() ? lastOffset : static_cast<float>(TextToDouble(section.m_RightBankX));
    // Banks and stations are divided by the same float factor, so a bank equal to a station's
    // offset in metres stays equal in feet; endsAtBank compares them exactly.
    transect.m_LeftBankStation = left / length;
    transect.m_RightBankStation = right / length;

    // 2. Stations, from scratch.
    transect.m_PointCount = 0;
    for (std::size_t i = 0; i < count; ++i) AddTransectStation(transect, offsets[i] / length, levels[i] / length);

    // 3. Roughness, corrected by the section's flow correction factor under the current procedures. A
    // factor of 0 (or text that reads as 0) corrects nothing rather than making every n infinite.
    double leftN = TextToDouble(section.m_LOBn);
    double rightN = TextToDouble(section.m_ROBn);
    double mainN = TextToDouble(section.m_MainN);
    // Dividing n raises it for a factor below 1: 0.03 with a factor of 0.5 becomes 0.06.
    if ((g_ProceduresVersion > 2014.09 || g_EnsembleMode == 1) && !section.m_FlowCorrectionFactor.empty()) {
        const double divisor = TextToDouble(section.m_FlowCorrectionFactor);
        if (divisor != 0.0) {
            leftN /= divisor;
            rightN /= divisor;
            mainN /= divisor;
        }
    }
    SetTransectRoughness(transect, static_cast<float>(leftN), static_cast<float>(rightN), static_cast<float>(mainN));

    // 4. Tables.
    return BuildTransectTables(transect);
}
