/*
 * Keeps a table of pairs in the order added and answers interpolated, stepped and storage queries
 * on it. AddEntry does the preparation: it sums the volume below each entry and notes whether x
 * and volume have kept rising. The queries use those two flags to choose between bisection and a
 * walk from the start, so entries must enter through AddEntry. The cursor serves only the walk by
 * GetFirstEntry and GetNextEntry.
 */
#include "solvers/LookupTable.h"

#include "app/Numeric.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

// The value at x on the line through two entries; the mean of their y when their x coincide.
double InterpolateEntries(const CLookupTable::Entry& a, const CLookupTable::Entry& b, double x)
{
    const double dx = b.x - a.x;
    if (std::fabs(dx) < 1e-20) return (a.y + b.y) / 2.0;
    return a.y + (x - a.x) * (b.y - a.y) / dx;
}

} // namespace

void CLookupTable::Init()
{
    // The entries' memory stays with the table for the entries that follow; DeleteEntries releases it.
    m_Id = 0;
    m_Entries.clear();
    m_Cursor = -1;
    m_XRising = true;
    m_VolumeRising = true;
    std::fill(std::begin(m_Bounds), std::end(m_Bounds), 0.0f);
}

int CLookupTable::AddEntry(double x, double y)
{
    Entry entry;
    entry.x = x;
    entry.y = y;
    if (!m_Entries.empty()) {
        const Entry& last = m_Entries.back();
        const double segment = ComputeFrustumVolume(last.y, y, x - last.x);
        // A running sum: segments of volume 5 and 7 give the three entries 0, 5 and 12. The first
        // entry keeps 0.
        entry.volumeBelow = last.volumeBelow + segment;
        if (x < last.x) m_XRising = false;
        // Written as a negation so that a volume that is not a number also clears the flag. Once
        // cleared, a flag stays so until the table is emptied.
        if (!(segment >= 0.0)) m_VolumeRising = false;
    }
    try {
        m_Entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void CLookupTable::DeleteEntries()
{
    // Swapping with an empty temporary frees the memory, which clear alone would not do. Unlike
    // Init, this leaves the id and bounds as they are.
    std::vector<Entry>().swap(m_Entries);
    m_Cursor = -1;
    m_XRising = true;
    m_VolumeRising = true;
}

int CLookupTable::GetFirstEntry(double& x, double& y)
{
    if (m_Entries.empty()) {
        m_Cursor = -1;
        x = y = 0.0;
        return 0;
    }
    m_Cursor = 0;
    x = m_Entries[0].x;
    y = m_Entries[0].y;
    return 1;
}

int CLookupTable::GetNextEntry(double& x, double& y)
{
    // Without a successful GetFirstEntry the cursor is -1 and the walk does not start. At the end
    // it stays on the last entry.
    if (m_Cursor < 0 || m_Cursor + 1 >= GetEntryCount()) return 0;
    ++m_Cursor;
    x = m_Entries[static_cast<std::size_t>(m_Cursor)].x;
    y = m_Entries[static_cast<std::size_t>(m_Cursor)].y;
    return 1;
}

double CLookupTable::Lookup(double x) const
{
    const int n = GetEntryCount();
    if (n == 0) return 0.0;
    if (x <= m_Entries[0].x) return m_Entries[0].y;
    // The first entry at or beyond x.
    int i = 1;
    // Entry 0 is already ruled out, so both searches start at 1 and entry i - 1 exists. For (0,
    // 0), (2, 10), (4, 30) and x = 3, i is 2 and the result 10 + 1 x 20 / 2 = 20.
    if (m_XRising) {
        i = static_cast<int>(std::lower_bound(m_Entries.begin() + 1, m_Entries.end(), x,
                                              [](const Entry& e, double v) { return e.x < v; }) -
                             m_Entries.begin());
    } else {
        while (i < n && x > m_Entries[static_cast<std::size_t>(i)].x) ++i;
    }
    if (i >= n) return m_Entries.back().y;
    return InterpolateEntries(m_Entries[static_cast<std::size_t>(i - 1)], m_Entries[static_cast<std::size_t>(i)], x);
}

int CLookupTable::FindSegmentAbove(double x) const
{
    // The table must not be empty, as the search starts one past the first entry; the callers test
    // for that.
    const int n = GetEntryCount();
    if (m_XRising)
        return static_cast<int>(std::upper_bound(m_Entries.begin() + 1, m_Entries.end(), x,
                                                 [](double v, const Entry& e) { return v < e.x; }) -
                                m_Entries.begin());
    int i = 1;
    while (i < n && x >= m_Entries[static_cast<std::size_t>(i)].x) ++i;
    return i;
}

double CLookupTable::StepLookup(double x) const
{
    const int n = GetEntryCount();
    if (n == 0) return 0.0;
    if (x < m_Entries[0].x) return m_Entries[0].y;
    // An x equal to an entry's moves on to the next one: with (0, 0), (2, 10), (4, 30), x = 2
    // gives 30 here but 10 from Lookup.
    const int i = FindSegmentAbove(x);
    return i >= n ? m_Entries.back().y : m_Entries[static_cast<std::size_t>(i)].y;
}

// The height is measured from the segment's lower entry and may exceed the segment's own height
// when the last one is extended.
double CLookupTable::PartialVolume(int segment, double height) const
{
    const Entry& a = m_Entries[static_cast<std::size_t>(segment - 1)];
    const Entry& b = m_Entries[static_cast<std::size_t>(segment)];
    // Equal areas, or two entries at one depth, make a prism of the upper area.
    return ComputeSquareFrustumVolume(a.y, b.y, b.x - a.x, height);
}

double CLookupTable::DepthInSegment(int segment, double volume) const
{
    const Entry& a = m_Entries[static_cast<std::size_t>(segment - 1)];
    const Entry& b = m_Entries[static_cast<std::size_t>(segment)];
    return ComputeSquareFrustumDepth(a.y, b.y, b.x - a.x, volume);
}

double CLookupTable::GetVolumeForDepth(double depth) const
{
    const int n = GetEntryCount();
    if (n == 0 || depth <= m_Entries[0].x) return 0.0;
    // A table of one entry has no segment to extend: a prism of its area.
    if (n == 1) return (depth - m_Entries[0].x) * m_Entries[0].y;
    // With depths 0, 2, 4 and volumes below of 0, 5, 12, depth 3 gives 5 plus the lowest 1 of
    // segment 2. Depth 5 is past the end and gives 5 plus segment 2 extended to a height of 3.
    int i = FindSegmentAbove(depth);
    if (i >= n) {
        // At the last depth the whole table; beyond it the last segment's frustum extended.
        if (depth == m_Entries.back().x) return m_Entries.back().volumeBelow;
        i = n - 1;
    }
    const Entry& base = m_Entries[static_cast<std::size_t>(i - 1)];
    return base.volumeBelow + PartialVolume(i, depth - base.x);
}

double CLookupTable::GetDepthForVolume(double volume) const
{
    const int n = GetEntryCount();
    if (n == 0) return 0.0;
    const Entry& first = m_Entries[0];
    if (volume < 1e-4) return first.x;
    // A single entry acts as a prism; an area of zero can't hold the volume, so the first depth is
    // returned instead of dividing by it.
    if (n == 1) return first.y > 0.0 ? first.x + volume / first.y : first.x;
    // The first segment whose whole volume would pass the volume sought.
    int i = 1;
    // Bisection needs volumes that never fall. With volumes below of 0, 5, 12, a volume of 6
    // selects segment 2 and leaves 1 to place above its lower entry.
    if (m_VolumeRising) {
        i = static_cast<int>(std::upper_bound(m_Entries.begin() + 1, m_Entries.end(), volume,
                                              [](double v, const Entry& e) { return v < e.volumeBelow; }) -
                             m_Entries.begin());
    } else {
        while (i < n && !(m_Entries[static_cast<std::size_t>(i)].volumeBelow > volume)) ++i;
    }
    if (i >= n) i = n - 1;   // beyond the last segment its shape is extended
    const Entry& base = m_Entries[static_cast<std::size_t>(i - 1)];
    return base.x + DepthInSegment(i, volume - base.volumeBelow);
}

void CLookupTable::CheckIncreasing(std::string& message) const
{
    // The message is only ever set, not cleared, so text from an earlier check stays when this
    // table passes.
    for (std::size_t i = 1; i < m_Entries.size(); ++i) {
        const auto drop = static_cast<float>(m_Entries[i - 1].x - m_Entries[i].x);
        if (drop > 0.001f)
            message = "ERROR: There was a problem with a table having non-increasing values in the left column.  "
                      "If you can't find and fix it please contact Merelane.";
    }
}
