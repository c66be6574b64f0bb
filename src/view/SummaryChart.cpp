/*
 * Works out everything a bar chart of one peak value per storm needs, apart from the drawing.
 * Build must run first: it reads the peaks, lays the storms out in slots grouped by duration,
 * finds the ensemble medians and lastly fits the axis to the slot values. The titles, colours, bar
 * heights and hit test then answer from that state and change nothing. Horizontal and vertical
 * positions are in plot units, 1000 across and 1000 up, so they do not depend on the window size.
 * Build has to run again after a new run.
 */
#include "view/SummaryChart.h"

#include "analysis/EnsembleStatistics.h"
#include "analysis/Globals.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <cmath>

CSummaryChartModel::CSummaryChartModel(cadshape* element, int mode, float safeValue)
    : m_Element(element), m_Mode(mode), m_SafeValue(safeValue)
{
}

bool CSummaryChartModel::IsNode() const { return m_Element && m_Element->m_IsNode; }

bool CSummaryChartModel::EnsembleMode() const { return g_EnsembleMode && g_StormSelectionMode == 0; }

void CSummaryChartModel::ReadValues()
{
    const int count = g_RunStorms.GetCount();
    // Indexed by run index. A storm without a kept result stays 0, and ComputeAxis leaves such
    // zeros out of the minimum.
    m_Values.assign(static_cast<std::size_t>(count) + 1, 0.0f);
    auto take = [&](const float* values, int available) {
        // Stops at the shorter of the run and the kept results, so neither array is read or
        // written past its end.
        for (int i = 0; i < count && i < available; ++i) m_Values[static_cast<std::size_t>(i)] = values[i];
    };
    auto takeVector = [&](const std::vector<float>& values) { take(values.data(), static_cast<int>(values.size())); };
    if (!m_Element) return;
    if (auto* catchment = m_Element->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(m_Element) : nullptr) {
        takeVector(catchment->m_PeakTotalFlow);
    } else if (auto* node = m_Element->m_IsNode ? dynamic_cast<Node*>(m_Element) : nullptr) {
        takeVector(node->m_HighestLevelPerStorm);
    } else if (auto* link = dynamic_cast<CConveyance*>(m_Element)) {
        const float* values = link->m_PeakFlow;
        if (m_Mode == kSummaryChartDepth) values = link->m_Depth;
        else if (m_Mode == kSummaryChartDxV) values = link->m_DepthVelocity;
        else if (link->m_Kind == kKindOverflowRoute && link->m_LargerPeak) values = link->m_LargerPeak;
        if (values) take(values, link->m_ResultCount);
    }
}

void CSummaryChartModel::Build()
{
    ReadValues();
    const int count = g_RunStorms.GetCount();
    // One slot per storm and 20 more, from which the gaps between groups are taken. 30 storms in 3
    // groups use 32 of 50 slots, each 1000 / 50 = 20 units wide; the rest stay empty at the right.
    m_Slots.assign(static_cast<std::size_t>(count) + 20, SummaryChartSlot());
    for (std::size_t i = 0; i < m_Slots.size(); ++i) m_Slots[i].x = static_cast<float>(i);
    m_Groups.clear();

    // The groups as the storms give them.
    int slot = 0;
    const CStorm* previous = nullptr;
    for (const CStorm* storm : g_RunStorms) {
        if (!storm) continue;
        // Only neighbours are compared, so storms of one duration form one group only when they
        // follow each other in the run.
        if (!previous || storm->m_DurationText != previous->m_DurationText) {
            // The gap comes before the new group, so its slot is not counted in either group and
            // firstSlot points at a real bar.
            if (previous) m_Slots[static_cast<std::size_t>(slot++)].isGap = 1;
            SummaryChartGroup group;
            group.firstSlot = slot;
            m_Groups.push_back(group);
        }
        SummaryChartGroup& group = m_Groups.back();
        SummaryChartSlot& s = m_Slots[static_cast<std::size_t>(slot++)];
        s.storm = storm;
        s.group = static_cast<int>(m_Groups.size()) - 1;
        const int index = storm->m_RunIndex;
        // The value is found by the storm's run index, not by its slot, because the gaps shift the
        // slots.
        s.value = index >= 0 && static_cast<std::size_t>(index) < m_Values.size() ? m_Values[static_cast<std::size_t>(index)] : 0.0f;
        ++group.slotCount;
        if (group.slotCount <= 10) group.durationText = storm->m_DurationText;
        previous = storm;
    }
    m_SlotCount = static_cast<float>(m_Slots.size());
    m_BarWidth = 1000.0f / m_SlotCount;

    // Each group's mean, median and median storm.
    if (EnsembleMode()) {
        for (SummaryChartGroup& group : m_Groups) {
            CSortedEnsembleList list(m_Values.data());
            for (int i = 0; i < group.slotCount; ++i)
                list.InsertSorted(const_cast<CStorm*>(m_Slots[static_cast<std::size_t>(group.firstSlot + i)].storm));
            group.medianStorm = list.GetMedian(group.mean, group.median, group.medianRunIndex);
            list.RemoveAll();
        }
        // Set 1 takes the major critical storm and any other set the minor one. Without a valid
        // one m_CriticalValue is left as it was.
        const CStorm* critical = m_Element ? (g_RunStormSet == 1 ? m_Element->m_CriticalStormMajor : m_Element->m_CriticalStormMinor)
                                           : nullptr;
        if (critical && critical->m_RunIndex >= 0 && static_cast<std::size_t>(critical->m_RunIndex) < m_Values.size())
            m_CriticalValue = m_Values[static_cast<std::size_t>(critical->m_RunIndex)];
    }
    ComputeAxis();
}

void CSummaryChartModel::ComputeAxis()
{
    const bool node = IsNode();
    // A node's level may be negative, so its search starts from far outside; the other values
    // start from a range of 0 to 0.01.
    double maximum = node ? -999999.0 : 0.01;
    double minimum = node ? 999999.0 : 0.0;
    for (const SummaryChartSlot& slot : m_Slots) {
        maximum = std::max(maximum, static_cast<double>(slot.value));
        // A zero stands for no result here; counting it would pull the axis of a node at level 20
        // down to 0.
        if (slot.value != 0.0f) minimum = std::min(minimum, static_cast<double>(slot.value));
    }
    double top = 0.0, bottom = 0.0, step = 0.2;
    // Equal values, or none at all, would give no range to divide, so the axis gets a height of 1
    // with five steps of 0.2.
    if (maximum - minimum < 1e-4) {
        top = maximum;
        bottom = maximum - 1.0;
    } else {
        // The axis starts from 0 when the smallest value is less than half the range: 2 to 8 does
        // (3 > 2), 20.3 to 21.5 does not.
        const double base = minimum >= 0.0 && (maximum - minimum) * 0.5 > minimum ? 0.0 : minimum;
        // Aims at about five steps and rounds the step down to 1, 2 or 5 times a power of ten. For
        // 20.3 to 21.5, s is 0.24, scaled to 2.4 with power 0.1, so the step is 0.2 and the axis
        // runs from 20.2 to 21.6.
        double s = (maximum - minimum) / 5.0;
        double power = 1.0;
        while (s > 10.0) {
            s /= 10.0;
            power *= 10.0;
        }
        while (s <= 1.0) {
            s *= 10.0;
            power /= 10.0;
        }
        const double nice = s >= 5.0 ? 5.0 : s >= 2.0 ? 2.0 : 1.0;
        step = nice * power;
        // The cast cuts towards zero, so 0.9999 is added only where that is the wrong way: for a
        // positive top and a negative bottom. Being just under 1, it leaves a value that lies
        // exactly on a step where it is.
        top = maximum > 0.0 ? static_cast<int>(maximum / step + 0.9999) * step : static_cast<int>(maximum / step) * step;
        bottom = base >= 0.0 ? static_cast<int>(base / step) * step : static_cast<int>(base / step - 0.9999) * step;
    }
    m_AxisTop = static_cast<float>(top);
    m_AxisBottom = static_cast<float>(bottom);
    m_AxisStep = static_cast<float>(step);
    m_Scale = top - bottom != 0.0 ? static_cast<float>(1000.0 / (top - bottom)) : 1000.0f;
}

int CSummaryChartModel::AxisDivisions() const
{
    // The small addition keeps a quotient such as 6.99999, a rounding result, from being cut to 6.
    return m_AxisStep > 0.0f ? static_cast<int>((m_AxisTop - m_AxisBottom) / m_AxisStep + 1e-4f) : 0;
}

std::string CSummaryChartModel::Title() const
{
    const std::string name = m_Element ? m_Element->GetName() : std::string();
    // IsNode is true only with an element, so it can be used here. It is asked before the mode,
    // which therefore has no effect for a node.
    if (IsNode())
        return Format(m_Element->m_Kind == kKindPit ? "Maximum HGL in %s for each storm" : "Maximum HGL at %s for each storm",
                      name.c_str());
    if (m_Mode == kSummaryChartDepth) return Format("Maximum depth in %s for each storm", name.c_str());
    if (m_Mode == kSummaryChartDxV) return Format("Maximum VxD in %s for each storm", name.c_str());
    return Format("Maximum flow in %s for each storm", name.c_str());
}

std::string CSummaryChartModel::YAxisTitle() const
{
    if (IsNode()) return "Peak HGL (m)";
    if (m_Mode == kSummaryChartDepth) return "Peak Depth (m)";
    if (m_Mode == kSummaryChartDxV) return "Peak VxD (sq.m/s)";
    return "Peak Flow (cu.m/s)";
}

std::string CSummaryChartModel::HoverText(int slot) const
{
    // A gap or spare slot has no storm and gives an empty text, as does a slot outside the chart.
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_Slots.size() || !m_Slots[static_cast<std::size_t>(slot)].storm)
        return std::string();
    const SummaryChartSlot& s = m_Slots[static_cast<std::size_t>(slot)];
    const char* name = s.storm->m_Name.c_str();
    const double value = static_cast<double>(s.value);
    if (IsNode()) return Format(" %s,  HGLmax = %.2f m", name, value);
    if (m_Mode == kSummaryChartDepth) return Format(" %s,  Dmax = %.3f m", name, value);
    if (m_Mode == kSummaryChartDxV) return Format(" %s,  VxDmax = %.3f sq.m/s", name, value);
    return Format(" %s,  Qmax = %.3f cu.m/s", name, value);
}

float CSummaryChartModel::BarTop(int slot) const
{
    // The slot is not checked, so the caller must pass a valid one. With the axis from 20.2 to
    // 21.6 a level of 20.9 gives 500; a value below the axis gives a negative height.
    return (m_Slots[static_cast<std::size_t>(slot)].value - m_AxisBottom) * m_Scale;
}

int CSummaryChartModel::SlotAt(int cx, int cy, int width, int height) const
{
    if (width <= 0 || height <= 0 || m_Slots.empty()) return -1;
    // The window counts as 1260 by 1350 units, with the plot's left edge at 200 and its base at
    // 1200, y turned upwards. In a window of 630 by 675 the point (200, 350) becomes x = 200, y =
    // 500, which is slot 10 when bars are 20 wide.
    const int x = static_cast<int>(1260.0 * cx / width) - 200;
    const int y = 1200 - static_cast<int>(1350.0 * cy / height);
    if (x < 0 || x > 999 || y < 0 || y >= 1000) return -1;
    const int slot = static_cast<int>(static_cast<float>(x) / m_BarWidth);
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_Slots.size()) return -1;
    // A point above the bar belongs to no slot, so only the bar itself responds.
    if (static_cast<float>(y) > BarTop(slot)) return -1;
    return slot;
}

COLORREF CSummaryChartModel::BarColour(int slot) const
{
    const SummaryChartSlot& s = m_Slots[static_cast<std::size_t>(slot)];
    if (!EnsembleMode() || s.group < 0 || static_cast<std::size_t>(s.group) >= m_Groups.size()) return kSummaryBlue;
    const SummaryChartGroup& group = m_Groups[static_cast<std::size_t>(s.group)];
    const bool median = s.storm && group.medianStorm == s.storm;
    // Comparing floats for equality works because both numbers are copies of entries in m_Values.
    // Red is tested first, as the critical storm's bar would otherwise turn pink like the other
    // medians.
    if (median && s.value == m_CriticalValue) return kSummaryRed;
    if (median && g_EnsembleResultKind == 0) return kSummaryPink;
    return kSummaryBlue;
}

float CSummaryChartModel::GroupStart(int group) const
{
    return static_cast<float>(m_Groups[static_cast<std::size_t>(group)].firstSlot) * m_BarWidth;
}

float CSummaryChartModel::GroupEnd(int group) const
{
    const SummaryChartGroup& g = m_Groups[static_cast<std::size_t>(group)];
    // The right edge of the last bar, without the gap: with bars of 20 a first group of 10 ends at
    // 200 and the next starts at 220.
    return static_cast<float>(g.firstSlot + g.slotCount) * m_BarWidth;
}
