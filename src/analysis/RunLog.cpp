// The run log of an analysis run: the warnings of the run written as one RTF document.

#include "analysis/RunLog.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// Lists of names in container order, separated by ", ", escaped for the log.
struct NameList {
    std::string text;
    int count = 0;
    void Add(const std::string& name)
    {
        // The count is tested before it is raised, so the first name gets no separator: adding "A"
        // and then "B" gives "A, B".
        if (count++ > 0) text += ", ";
        text += EscapeRichText(name);
    }
    // Goes by the count and not the text, so a list whose only element has an empty name still
    // counts as filled and its section is still written.
    bool Empty() const { return count == 0; }
};

// Decodes one UTF-8 character at text[i] and moves i past it; a byte that starts no valid sequence
// becomes U+FFFD.
unsigned DecodeUtf8(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = byte(i);
    // The number of continuation bytes that the lead byte announces: 0xC3 gives 1, 0xE2 gives 2,
    // 0xF0 gives 3. ASCII and a stray continuation byte (0x80 to 0xBF) both give 0; the next two
    // tests tell them apart.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    // Catches a stray continuation byte and a sequence cut off by the end of the text, so the loop
    // below cannot read past the end. Only one byte is skipped, so decoding starts afresh at the
    // byte after it.
    if (extra == 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
    // bytes. For "é" (C3 A9) that leaves 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    unsigned code = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned next = byte(i + static_cast<std::size_t>(k));
        // A continuation byte has 10 as its top two bits. If another byte turns up, only the lead
        // byte is given up, so a valid character that follows a broken sequence is kept.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

// RTF's \uN takes a signed 16-bit number; '?' is the character shown by readers without Unicode.
std::string UnicodeControl(unsigned unit)
{
    // Units above 32767 wrap to negative numbers: U+FFFD is 65533 and is written as -3, while
    // U+00E9 stays 233.
    const int n = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
    return Format("\\u%d?", n);
}

// The highest level of a section's ground line that water stands in without spilling: the lower of
// its two end points.
float SectionTopLevel(const CCrossSection& section)
{
    // Without ground line points there is no front or back to read, so the bank level stands in
    // for the spill level.
    if (section.m_UserRL.empty()) return section.m_BankLevel;
    return std::min(section.m_UserRL.front(), section.m_UserRL.back());
}

// A missing node reads as -9999, which is so low that the "level above the top" tests of the
// channel check fail instead of reporting a spill.
float PeakLevelOf(const Node* node)
{
    return node ? node->m_HighestLevel : -9999.0f;
}

// The level the channel check takes at a channel's upstream node: the node's peak level of the
// run, except for a bridge, culvert or basin, whose peak level of the first run storm is taken.
float UpstreamChannelLevel(const Node* node)
{
    if (!node) return -9999.0f;
    // The front entry belongs to the first run storm; an empty list gives the same -9999 as a
    // missing node.
    if (node->m_Kind == kKindBridge || node->m_Kind == kKindCulvert || node->m_Kind == kKindDetentionBasin)
        return node->m_HighestLevelPerStorm.empty() ? -9999.0f : node->m_HighestLevelPerStorm.front();
    return node->m_HighestLevel;
}

// True only when the element really casts to CPit, which is what lets the callers use a plain
// static_cast to CPit after it.
bool IsSagPit(const cadshape* e)
{
    const auto* pit = e->m_Kind == kKindPit ? dynamic_cast<const CPit*>(e) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag;
}

// An index outside the list gives -9999. The callers ask whether a depth is greater than a limit,
// so a missing entry raises no warning.
float EntryOf(const std::vector<float>& values, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)]
                                                                         : -9999.0f;
}

bool FullUnsteady() { return g_UnsteadyHydraulics == 1 && g_LiteHydraulics == 0; }

// A storage whose peak water level of the run lies above its table: a sag pit with a pond table
// (full unsteady model) by more than 0.01 m, a detention basin whose peak volume exceeds the volume
// at its highest table level.
bool StorageAboveTable(const cadshape* e, int w)
{
    if (IsSagPit(e) && FullUnsteady()) {
        const auto* pit = static_cast<const CPit*>(e);
        // Must come before max_element, whose result could not be dereferenced for an empty table.
        if (!pit->m_HasPondTable || pit->m_PondElevations.empty()) return false;
        const float highest = *std::max_element(pit->m_PondElevations.begin(), pit->m_PondElevations.end());
        // The ponding depth counts from the pit's surface level, the table holds elevations, so
        // the two are added first. With a surface at 50.0 and a depth of 1.2 the water is at 51.2,
        // which is above a table ending at 51.0. A missing depth of -9999 keeps the sum far below.
        return pit->m_SurfaceLevel + EntryOf(pit->m_PeakPondingDepth, w) > highest + 0.01f;
    }
    const auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(e) : nullptr;
    // A basin is judged by volume and not by level, and w plays no part. The last storage level is
    // taken as the highest one, so this relies on the table being in rising order.
    return basin && !basin->m_StorageLevels.empty() &&
           basin->m_PeakVolume > basin->VolumeAtLevel(basin->m_StorageLevels.back(), 0);
}

// The local time of now as the header shows it; a field that cannot be read is 0.
RunLogClock Now()
{
    RunLogClock clock;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // When the time cannot be had, the clock keeps its zeros and the header reads 00:00:00 on
    // 0/0/0. On success the month, which tm counts from 0, and the year, which it counts from
    // 1900, are shifted to calendar values.
    if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local)) {
        clock.hour = local.tm_hour;
        clock.minute = local.tm_min;
        clock.second = local.tm_sec;
        clock.day = local.tm_mday;
        clock.month = local.tm_mon + 1;
        clock.year = local.tm_year + 1900;
    }
    return clock;
}

// A node without a valid water level whose incoming links end at different inverts: the message
// for it, else empty.
std::string ConvergenceMessage(const Node& node)
{
    const float peak = PeakLevelOf(&node);
    // Only peaks of 9999 and above or -99999.9 and below count as no solution. The -9999 used
    // elsewhere in this code for a missing value lies between these limits and gives no message.
    if (!(peak >= 9999.0f || peak <= -99999.9f) || node.m_IncomingLinks.IsEmpty()) return std::string();
    bool first = true;
    float reference = 0.0f;
    bool differ = false;
    for (CConveyance* link : node.m_IncomingLinks) {
        // Overflow routes take part in the comparison only in the full unsteady model; in the
        // other models the remaining links alone decide.
        if (!link || (!FullUnsteady() && link->m_Kind == kKindOverflowRoute)) continue;
        // The first link that counts sets the reference and the later ones are compared with it,
        // not with each other. Inverts of 10.000, 10.008 and 9.992 therefore pass as equal,
        // although the outer two are 0.016 apart.
        if (first) {
            reference = link->m_DownstreamInvert;
            first = false;
        } else if (std::fabs(link->m_DownstreamInvert - reference) > 0.01f) {
            differ = true;
        }
    }
    // A node with an invalid level but matching inverts gets no message, since the text names
    // differing inverts as the possible cause.
    if (!differ) return std::string();
    return Format("PLUVIX failed to converge to a solution at %s.  This may be due to different incoming invert "
                  "levels.  You could try making them the same.",
                  node.GetName().c_str());
}

// The red notice of a run whose runoff exceeds its rainfall.
constexpr const char* kSuspectRunoffNotice =
    "The runoff volume of the largest sub-catchment exceeds the rainfall that fell on it.  These results are "
    "suspect: do not rely on them.  Check the hydrological model, the storms and the sub-catchment data.";

} // namespace

// The colour table starts with an empty default entry, so \cf1 is black and \cf2 is red; the
// bodies built below depend on these numbers. The body goes in as it is, so its names must have
// been escaped before.
std::string FrameRunLog(const std::string& body)
{
    return "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}" + body + "\n\\par }";
}

// Works through the text byte by byte for ASCII and by whole characters above it, where DecodeUtf8
// moves the index. Each branch must move i forward, or the loop would not end.
std::string EscapeRichText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            // Line breaks and tabs in a name also end up here, for example a line feed as \'0a, so
            // they are not passed on as raw control bytes.
            out += Format("\\'%02x", c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            const unsigned code = DecodeUtf8(text, i);
            if (code > 0xFFFF) {
                const unsigned v = code - 0x10000;
                out += UnicodeControl(0xD800 + (v >> 10));
                out += UnicodeControl(0xDC00 + (v & 0x3FF));
            } else {
                out += UnicodeControl(code);
            }
        }
    }
    return out;
}

std::string RunLogProjectTitle(const std::string& documentTitle)
{
    // The added suffix guarantees that a "-" is found. "Creek" becomes "Creek " with its trailing
    // space, and "Creek-East" is cut to "Creek".
    const std::string caption = documentTitle + " - PLUVIX";
    return caption.substr(0, caption.find('-'));
}

// Returns 0 not only when the volumes agree but also whenever they cannot be compared: under the
// Rational Method, without sub-catchments, or without a usable critical storm or pattern. A 1
// makes WriteRunLog replace the whole log by the notice.
int CheckRunoffVolume()
{
    if (RationalMethodRun() || !g_ShapeList) return 0;
    CCatchment* largest = nullptr;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr;
        // The strict comparison keeps the first of several sub-catchments that share the largest
        // area.
        if (catchment && (!largest || catchment->m_Area > largest->m_Area)) largest = catchment;
    }
    if (!largest) return 0;
    const int c = largest->m_CriticalStormIndex;
    const CStorm* storm = GetRunStorm(c);
    if (!storm || c < 0 || c >= largest->m_StormSeries.GetCount()) return 0;
    const StoredSeries flowValues(largest->m_StormSeries.GetAt(largest->m_StormSeries.FindIndex(c)));
    const float* flows = flowValues.Values();
    const int steps = StepCountOf(c);
    float runoff = 0.0f;
    // Adds up flow times step length, with 60 turning the storage step from minutes into seconds:
    // a flow of 0.5 over a step of 5 adds 150. Without flow values the runoff stays 0.
    for (int i = 0; flows && i < steps; ++i) runoff += flows[i] * 60.0f * storm->m_StorageStep;
    // Has to precede the division by the pattern step below.
    if (storm->m_PatternStep <= 0.0f) return 0;
    // The cast drops a part step at the end: a duration of 25 with a pattern step of 10 gives 2
    // steps. A storm shorter than one step gives 0 and ends the check, which also protects the
    // division by n.
    const int n = static_cast<int>(storm->m_Duration / storm->m_PatternStep);
    if (n <= 0) return 0;
    float p = 0.0f;
    // Bounded by both the step count and the stored pattern. Steps beyond a short pattern add
    // nothing but still count in the mean, since the sum is divided by n.
    for (int k = 0; k < n && static_cast<std::size_t>(k) < storm->m_Pattern.size(); ++k)
        p += storm->m_Pattern[static_cast<std::size_t>(k)];
    // p / n is the mean of the pattern, and duration / 60 is the storm in hours. With a mean of
    // 40, a duration of 30, an area of 2 and both factors at 1, the rainfall is 40 * 0.5 * 2 * 10
    // = 400.
    const float rainfall = g_ClimateChangeFactor * p * largest->m_RainfallFactor / static_cast<float>(n) *
                           (storm->m_Duration / 60.0f) * largest->m_Area * 10.0f;
    // The small constant keeps rounding from tripping the check when the rainfall is close to 0.
    // For a rainfall of 400 the runoff must exceed 440.001.
    return runoff > rainfall * 1.1f + 0.001f ? 1 : 0;
}

std::string TrialLimitText(const std::vector<long long>& trialLimitSteps)
{
    if (trialLimitSteps.empty()) return std::string();
    const std::string head = "Sub-steps of the unsteady hydraulic model that reached its limit of 15 trials: ";
    const int count = static_cast<int>(trialLimitSteps.size());
    // Falls back to a number counted from 1 when the storm is not found, so index 0 reads "Storm
    // 1". The name is escaped here, so the finished text can go into the log as it is.
    auto nameOf = [](int k) {
        const CStorm* storm = GetRunStorm(k);
        return EscapeRichText(storm ? storm->m_Name : Format("Storm %d", k + 1));
    };
    // Up to and including 20 storms, each is listed by name, those with 0 sub-steps too.
    if (count > 20) {
        // Many storms (an ensemble run): the total, and the storm with the most.
        long long total = 0;
        int most = 0;
        for (int k = 0; k < count; ++k) {
            total += trialLimitSteps[static_cast<std::size_t>(k)];
            // Starting from storm 0 and replacing it only on a larger count names the earliest
            // storm when several tie.
            if (trialLimitSteps[static_cast<std::size_t>(k)] > trialLimitSteps[static_cast<std::size_t>(most)]) most = k;
        }
        std::string text = head + Format("%lld in %d storms", total, count);
        // With a total of 0 no storm stands out, so the part naming one is left out.
        if (total > 0)
            text += Format(", most (%lld) in ", trialLimitSteps[static_cast<std::size_t>(most)]) + nameOf(most);
        return text + ".";
    }
    std::string text = head;
    for (int k = 0; k < count; ++k)
        text += (k > 0 ? ", " : "") + Format("%lld in ", trialLimitSteps[static_cast<std::size_t>(k)]) + nameOf(k);
    return text + ".";
}

void WriteRunLog(const std::string& projectTitle, const std::vector<long long>& trialLimitSteps)
{
    WriteRunLog(projectTitle, Now(), trialLimitSteps);
}

void WriteRunLog(const std::string& projectTitle, const RunLogClock& clock, const std::vector<long long>& trialLimitSteps)
{
    // Returns before either global is touched, so the earlier log and header survive a run without
    // results.
    if (!g_ResultsAvailable || !g_ShapeList) return;
    const std::string time = Format("%02d:%02d:%02d", clock.hour, clock.minute, clock.second);

    // Suspect runoff makes the other warnings pointless, so the notice becomes the whole log and
    // the function ends before the element walks. The message boxes of the first walk do not
    // appear either.
    if (CheckRunoffVolume()) {
        const std::string body = std::string("\\line \\cf2 ") + kSuspectRunoffNotice + "\\line \\line \\cf1 ";
        g_RunLog2 = Format("Run Log for %s run at %s on %d/%d/%d", projectTitle.c_str(), time.c_str(), clock.day,
                           clock.month, clock.year);
        g_RunLog = FrameRunLog(body);
        ShowRichReportDialog(g_RunLog, std::string(g_RunLog2), std::string());
        return;
    }

    std::string body;
    // Index into a pit's peak ponding depths. A single storm uses entry 0; with several, the entry
    // just after those of the storms is read, for example entry 3 for 3 storms (0 to 2).
    const int w = g_RunStormCount > 1 ? g_RunStormCount : 0;
    const bool basic = g_UnsteadyHydraulics == 0;
    const bool lite = g_UnsteadyHydraulics == 1 && g_LiteHydraulics == 1;

    // First walk: convergence, minor-storm sag pits and storages. A node without a solution is
    // reported and the log goes on, so that no later warning is lost.
    std::string convergence;
    // Only the first node without a solution opens a message box; the log still takes the message
    // of each one.
    bool convergenceShown = false;
    NameList minorPits;
    NameList storages;
    std::string storageNames;  // the same names as they are, for the message box
    bool basinInStorages = false;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (e->m_IsNode) {
            if (const auto* node = dynamic_cast<const Node*>(e)) {
                const std::string message = ConvergenceMessage(*node);
                if (!message.empty()) {
                    // The box shows the message as plain text, whereas the log needs the escaped
                    // form two lines down.
                    if (!convergenceShown) AfxMessageBox(message);
                    convergenceShown = true;
                    convergence += "\\line \\line \\cf2 " + EscapeRichText(message) + "\\cf1 ";
                }
            }
        }
        if (IsSagPit(e)) {
            const auto* pit = static_cast<const CPit*>(e);
            const float peakDepth = EntryOf(pit->m_PeakPondingDepth, w);
            // Applies to storm set 2 only. The pit is named when its safe depth lies below both
            // its full depth and its peak depth: safe 0.15, full 0.30 and peak 0.20 warns, while a
            // safe depth equal to the full depth does not.
            if (g_RunStormSet == 2 && pit->m_MinorSafeDepth < pit->m_FullDepth && pit->m_MinorSafeDepth < peakDepth)
                minorPits.Add(pit->GetName());
        }
        if (StorageAboveTable(e, w)) {
            storages.Add(e->GetName());
            // Add has already raised the count, so above 1 means that a name is there before this
            // one. Swapping the two statements would lose the first separator.
            storageNames += (storages.count > 1 ? ", " : "") + e->GetName();
            if (e->m_Kind == kKindDetentionBasin) basinInStorages = true;
        }
    }
    body += convergence;

    // Section A, storages.
    if (!storages.Empty()) {
        body += "\\line \\line ";
        body += "The maximum water level in these storages exceeds the maximum elevation you specified:  " +
                storages.text +
                ".  \nPLUVIX has extrapolated the Elevation vs Storage table to a higher Elevation.  \\cf2 Please "
                "provide accurate values for higher elevations.\\cf1 \\line ";
        std::string box = "The maximum water level in these storages exceeds the maximum elevation you specified:  " +
                          storageNames +
                          ".  \nPLUVIX has extrapolated the Elevation vs Storage table to a higher Elevation.  Please "
                          "provide accurate values for higher elevations.";
        // The note about roofs goes into the message box only, not into the log, and only when at
        // least one of the storages is a basin.
        if (basinInStorages)
            box += "\n\nNOTE:  PLUVIX does not assume any roof on detention basins.  If you have a roof you should "
                   "check that the water level never reaches the roof.  If it does the basin is useless - you need a "
                   "bigger basin and/or a bigger outlet capacity.";
        AfxMessageBox(box);
    }

    // Section B, water lost.
    std::string lost;
    int lostCount = 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        bool pitLost = false;
        bool headwallLost = false;
        if (const auto* pit = e->m_Kind == kKindPit ? dynamic_cast<const CPit*>(e) : nullptr) pitLost = pit->m_WaterLost != 0;
        if (const auto* headwall = e->m_Kind == kKindHeadwall ? dynamic_cast<const CHeadwall*>(e) : nullptr)
            headwallLost = headwall->m_CapacityExceeded != 0;
        if (!pitLost && !headwallLost) continue;
        const std::string name = EscapeRichText(e->GetName());
        if (lostCount == 0)
            lost = pitLost ? "Water was lost from the system at: " + name : "Water was lost from the system at:re " + name;
        else
            lost += ", " + name;
        ++lostCount;
    }
    if (lostCount > 0) {
        // This section opens without a line break of its own but closes with two. Section C
        // likewise starts with no break, so the closing ones keep the two apart.
        body += lost;
        body += lostCount == 1 ? ".  \\cf2 If this water re-enters the system further downstream you should draw an "
                                 "overflow route from this location.\\line \\line \\cf1 "
                               : ".  \\cf2 If this water re-enters the system further downstream you should draw an "
                                 "overflow route from these locations.\\line \\line \\cf1 ";
    }

    // Third walk.
    int routes = 0;
    // Counts all pits, named or not: section C is written whenever there is at least one, because
    // it also states that no pit had trouble. The count of routes does the same for the "Flows
    // were safe" line of section F.
    int pits = 0;
    NameList spilledRoutes, uphill, unsafeRoutes, channels, pondPits, upwelling, freeboard;
    std::string outlets;
    int outletCount = 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind == kKindOverflowRoute) {
            auto* route = dynamic_cast<COverflowRoute*>(e);
            if (!route) continue;
            ++routes;
            if (FullUnsteady()) {
                if (CCrossSection* section = route->FindCrossSection()) {
                    // Only the depth of the section is used, set on the route's own invert at each
                    // end. A top of 12.5 over a bed of 12.0 gives 0.5, so a downstream invert of
                    // 10.0 is exceeded above 10.5.
                    const float depth = SectionTopLevel(*section) - section->GetBedLevel();
                    const int n = route->m_ReachCount;
                    // The peak levels run from entry 0 at the upstream end to entry n at the
                    // downstream end, so n reaches hold n + 1 values.
                    if (route->m_MaxLevels && n >= 0) {
                        const float last = route->m_MaxLevels[n];
                        const float first = route->m_MaxLevels[0];
                        if (last > route->m_DownstreamInvert + depth || first > route->m_UpstreamInvert + depth)
                            spilledRoutes.Add(route->GetName());
                    }
                }
            }
            if (route->m_CarriedUphill) uphill.Add(route->GetName());
            if (route->m_Unsafe && route->m_RoutingMethod < 6) unsafeRoutes.Add(route->GetName());
        } else if (e->m_Kind == kKindNode) {
            const auto* node = dynamic_cast<const Node*>(e);
            if (node && node->m_SurfaceOverflow) {
                // Each name brings its own leading space because the sentence in section E stops
                // at "from" without one.
                outlets += (outletCount++ ? ", " : "") + std::string(" ") + EscapeRichText(node->GetName());
            }
        } else if (e->m_Kind == kKindChannel || e->m_Kind == kKindIrregularChannel) {
            auto* channel = dynamic_cast<CIrregularChannel*>(e);
            // Leaves channels without sections out, so that the section indexes 0 and count - 1
            // below are valid.
            if (!channel || channel->GetSectionCount() == 0) continue;
            const float downstreamLevel = PeakLevelOf(channel->m_DownstreamNode);
            const float upstreamLevel = UpstreamChannelLevel(channel->m_UpstreamNode);
            if (basic) {
                const CCrossSection* first = channel->GetSection(0);
                // Sections are taken in flow order: the last is held against the downstream node's
                // level and the first against the upstream one. Their own levels are compared
                // directly, with 0.001 to absorb rounding.
                const CCrossSection* last = channel->GetSection(channel->GetSectionCount() - 1);
                if ((last && downstreamLevel > SectionTopLevel(*last) + 0.001f) ||
                    (first && upstreamLevel > SectionTopLevel(*first) + 0.001f))
                    channels.Add(channel->GetName());
            } else {
                // The unsteady models work with one section for the whole channel; the first one
                // serves when no representative section is given.
                CCrossSection* section = channel->GetRepresentativeSection();
                if (!section) section = channel->GetSection(0);
                if (!section) continue;
                const float depth = SectionTopLevel(*section) - section->GetBedLevel();
                // The section's depth is set on the invert at each end, as for the overflow
                // routes. A level exactly at the top already counts as spilled here, unlike in the
                // basic model's test.
                if (downstreamLevel >= channel->m_DownstreamInvert + depth ||
                    upstreamLevel >= channel->m_UpstreamInvert + depth)
                    channels.Add(channel->GetName());
            }
        } else if (e->m_Kind == kKindPit) {
            const auto* pit = dynamic_cast<const CPit*>(e);
            if (!pit) continue;
            ++pits;
            // Uses the depth of the displayed storm, not the entry w that the first walk reads,
            // and applies to storm set 1 only.
            if (g_RunStormSet == 1 && pit->m_PitKind == CPit::kSag &&
                EntryOf(pit->m_PeakPondingDepth, g_DisplayedStormIndex) > pit->m_MajorSafeDepth)
                pondPits.Add(pit->GetName());
            // A pit goes into one of the two lists at most, with upwelling taking precedence.
            // Section C relies on this when it speaks of "a further" number of pits.
            if (pit->m_SurfaceOverflow)
                upwelling.Add(pit->GetName());
            else if (pit->m_CapacityLimited)
                freeboard.Add(pit->GetName());
        }
    }

    // Section C, pits.
    if (pits > 0) {
        const int u = upwelling.count;
        const int f = freeboard.count;
        const int k = pondPits.count;
        std::string text;
        // Above 20 pits the names give way to the count, so exactly 20 are still listed. The
        // freeboard and pond lists follow the same limit.
        if (u > 20)
            text = Format("Upwelling occurred at %d pits.", u);
        else if (u == 0)
            text = "No water upwelling from any pit.";
        else
            text = "Upwelling occurred at: " + upwelling.text;
        std::string freeboardText;
        if (f > 20)
            freeboardText = u == 0 ? Format("Freeboard was inadequate at %d pits.", f)
                                   : Format("Freeboard was inadequate at a further %d pits.", f);
        else if (f == 0) {
            // Adequate freeboard is claimed only when no pit upwelled either; with upwelling and
            // an empty freeboard list nothing is said about freeboard.
            if (u == 0) text += " Freeboard was adequate at all pits.";
        } else
            freeboardText = Format("Freeboard was less than %gm at ", static_cast<double>(g_MinPitFreeboard)) + freeboard.text;
        std::string pondText;
        // The third walk fills the pond list whatever the model, so the lite model is excluded
        // here.
        if (g_RunStormSet == 1 && !lite) {
            if (k > 20)
                pondText = Format("Pond depth was unsafe at %d sag pits.", k);
            else if (k > 0)
                pondText = "The maximum pond depth in these sag pits is unsafe: " + pondPits.text;
        }
        // The break is added together with the sentence, so an empty part leaves no blank line in
        // the log.
        if (!freeboardText.empty()) text += "\\line " + freeboardText;
        if (!pondText.empty()) text += "\\line " + pondText;
        body += text;
    }

    // Section D, channels.
    if (!channels.Empty()) {
        body += "\\line \\line ";
        // In the basic model the wording is milder and only asks for data at higher levels; the
        // unsteady models tell the reader not to rely on the results.
        body += basic ? "Channels " + channels.text +
                            " spilled. The cross section data was extrapolated to a higher level.  \\cf2 Please "
                            "specify data for higher levels at cross sections.\\cf1 "
                      : "Channels " + channels.text +
                            " spilled. \\cf2 You cannot rely on these results.  You really MUST specify data for "
                            "higher levels at the cross sections.\\cf1 \\line ";
    }

    // Section E, node outlets.
    if (outletCount > 0) {
        body += "\\line \\line ";
        body += "The outlet pipe from" + outlets +
                " cannot carry the incoming flow.  Water spilled out at the node surface level and was lost from the "
                "system.  You can look at the incoming and outgoing link hydrographs to see how much water was lost." +
                std::string("   Hint:  Using larger pipes downstream, or increasing the surface level, may reduce the "
                            "spillage.");
    }

    // Section F, overflow routes.
    if (spilledRoutes.Empty()) {
        // Unsafe routes are listed only when none has spilled, and the all-clear needs at least
        // one route, so a model without routes gets no line here.
        if (!unsafeRoutes.Empty())
            body += "\\line The maximum flow in these overflow routes is unsafe: " + unsafeRoutes.text;
        else if (routes > 0)
            body += "\\line Flows were safe in all overflow routes.";
    } else {
        body += "\\line \\line ";
        body += "Peak water levels spilled in these Overflow Routes: " + spilledRoutes.text +
                " spilled.  \\cf2 You cannot rely on these results.  You really MUST specify data for higher levels "
                "for these cross sections.\\cf1 ";
    }

    // Section G, minor-storm sag pits.
    if (!minorPits.Empty()) body += "\\line These sag pits have unsafe water levels for minor storms: " + minorPits.text;

    // Section H, uphill routes.
    if (!uphill.Empty()) {
        body += "\\line \\line ";
        body += "These overflow routes carried water uphill (adding energy): " + uphill.text +
                ".\\cf2   These results may be invalid.  This is likely due to either incorrect surface levels "
                "specified at pits or high downstream tailwater levels which the Lite Hydraulic model cannot handle.  "
                "Analysing the latter requires solving the full unsteady flow equations in overflow routes using the "
                "Full Unsteady Hydraulic model (Formerly Premium Hydraulic model).\\cf1 ";
    }

    // The unsteady engine's sub-steps that it accepted at its trial limit, unconverged.
    if (!basic) {
        // The names in this text are already escaped; escaping it again would show the backslashes
        // to the reader.
        const std::string trialLimit = TrialLimitText(trialLimitSteps);
        if (!trialLimit.empty()) body += "\\line \\line " + trialLimit;
    }

    // Section I, hint.
    if (!g_DefaultHydrologicalModel || g_DefaultHydrologicalModel->m_Type != 1)
        body += "\\line \\line To see more detailed results select the Edit/Copy Results to Spreadsheet menu item, and "
                "paste them into a spreadsheet.";

    // With nothing to report, the globals keep the previous log and header and no dialog opens.
    // This has to stand before the header is set, or a new header would sit on an old log.
    if (body.empty()) return;
    g_RunLog2 = Format("Run Log for %s run at %s on %d/%d/%d using version %s", projectTitle.c_str(), time.c_str(),
                       clock.day, clock.month, clock.year, g_ResultsVersion.c_str());
    // Any red text in the body brings the closing warning. A new section that should trigger it
    // has to use \cf2; sections written in black only, such as the pit section, do not.
    if (body.find("\\cf2") != std::string::npos) body += "\\line \\line \\cf2 IGNORE THESE WARNINGS AT YOUR OWN PERIL.\\cf1";
    g_RunLog = FrameRunLog(body);
    ShowRichReportDialog(g_RunLog, std::string(g_RunLog2), std::string());
}
