#pragma once
// The pipe long section: the profile of one pipe between its two end nodes as the pipe long-section
// window draws it (walls, soffit and invert, the ground along the pipe from its survey points, the
// services crossing it with their clearance zones, the levels and covers at both ends and, with
// results of a run, the hydraulic grade line, the upstream water level, the pond levels of sag pits,
// the peak flow and the velocities), and the checks Conveyance / Long Section makes before it opens
// the window. Everything here is drawn through a device context, so that the window, a screenshot
// and a test's recording draw the same steps.
//
// Drawing frame: the pipe runs from x = 0 to x = 1000 (X(c) = c × 1000 ÷ length for a chainage c
// from the upstream end) and the levels from y = 0 at the lowest level to y = 1000 at the highest
// (Y(z) = (z − lowest) × 1000 ÷ (highest − lowest)). The frame is fixed when the window opens; a
// storm whose levels rise above it draws beyond the top of the area.

#include <memory>
#include <string>
#include <vector>

class CCrossSection;
class CDC;
class CIrregularChannel;
class CPipe;
class Node;
class shapelist;

// The refusals of the command.
inline constexpr const char* kBasinWithoutStorageFormat = "Please enter data for %s before displaying this long section.";
inline constexpr const char* kNoDownstreamSurfaceMessage =
    "Please enter downstream node surface level before displaying this long section";
inline constexpr const char* kNoUpstreamSurfaceMessage =
    "Please enter upstream node surface level before displaying this long section";

// The storm texts of the window.
inline constexpr const char* kWorstCaseMajorStorm = "Worst case major storm";
inline constexpr const char* kWorstCaseMinorStorm = "Worst case minor storm";
inline constexpr const char* kCriticalMajorStorm = "Critical major storm";
inline constexpr const char* kCriticalMinorStorm = "Critical minor storm";

// Steps 1 and 2 of Conveyance / Long Section for a pipe: true when the window may open. Nothing opens
// (false, silently) unless both end nodes exist and the upstream node is a plain node, pit, basin or
// headwall. A detention basin at either end (upstream first) without a storage table is refused with
// kBasinWithoutStorageFormat; otherwise its surface is the top of its table (NodeSurfaceLevel). Then
// a missing surface level is refused, the downstream node's first. Nothing of the pipe or its nodes
// changes. Messages go through the message service.
bool PreparePipeLongSection(CPipe& pipe);

// What the pipe long-section window shows.
class CPipeLongSection {
public:
    // The window's initialisation: title, frame and storm controls, then the values of the selected
    // storm. The pipe must have passed PreparePipeLongSection.
    explicit CPipeLongSection(CPipe& pipe);

    // The storm choice changed: the values of entry k of the per-storm results, k the combo's
    // selection (0 when none, and always 0 under the Rational Method). Under ensembles the combo
    // is empty and the description names the worst-case (critical) entry: that entry is shown.
    // The frame is not recomputed.
    void SelectStorm(int selection);

    // Drawing: the client area of the given size in pixels.
    void Draw(CDC& dc, int clientWidth, int clientHeight) const;

    // The frame's mapping of a chainage from the upstream end and a level into logical units.
    int X(double chainage) const;
    int Y(double level) const;

    // The cover at the ends ("%.2lfm Cover" values, m): surface − invert − pipe, less the wall.
    double UpstreamCover() const;
    double DownstreamCover() const;
    // The first line under the pipe: its length and size.
    std::string LengthAndSizeText() const;
    // The peak-flow line under the pipe (empty without results).
    std::string FlowText() const;

    CPipe* m_Pipe = nullptr;
    std::string m_Title;
    bool m_WithResults = false;
    bool m_Rational = false;        // the default hydrological model is the Rational Method

    // Values of the chosen storm (m, m³/s); -9999 until known.
    double m_UpstreamNodeLevel = -9999.0;
    double m_UpstreamGrade = -9999.0;
    double m_DownstreamGrade = -9999.0;
    double m_PeakFlow = 0.0;
    int m_Entry = 0;                // the result entry shown

    // Frame.
    double m_Length = 0.0;
    double m_Lowest = 0.0;
    double m_Highest = 0.0;
    double m_XFactor = 0.0;
    double m_YFactor = 0.0;

    // Storm controls: the combo (1386) and the description (102).
    bool m_ShowStormCombo = false;
    bool m_ShowDescription = false;
    std::vector<std::string> m_StormNames;
    int m_Selection = -1;
    std::string m_Description;

    // End levels read from the pipe and its nodes.
    double m_UpstreamSurface = 0.0;
    double m_DownstreamSurface = 0.0;
    double m_UpstreamInvert = 0.0;
    double m_DownstreamInvert = 0.0;
    double m_PipeHeight = 0.0;      // internal height, m

private:
    // The value of a result array at the entry; -9999 when the array does not reach it.
    static double EntryOf(const float* values, int count, int entry);
    double CoverAt(double surface, double invert) const;
    void TakeValues(int entry);
};

// True when the pipe is still an element of the network (a window showing it must not outlive it).
bool IsElementOfNetwork(const shapelist* network, const CPipe* pipe);

// The cross sections that Conveyance / Long Section shows for a prismatic or irregular channel, in
// order, each with the chainage text of its window's title. Without results of an unsteady run: the
// channel's own sections (a prismatic channel without results first rebuilds them from its
// dimensions), titled by their chainage texts. After an unsteady run: for each of the n + 1 solution
// points i of the channel's n reaches, a copy of its representative section with its bed moved to
// the invert at that point (the upstream invert plus i × (downstream − upstream invert) ÷ n) and its
// water level the channel's highest level there, titled "%.0f" of i ÷ n × length. A channel without
// a representative section shows its own sections.
struct ChannelSectionViews {
    std::vector<std::unique_ptr<CCrossSection>> copies;   // owns the moved copies
    std::vector<std::pair<CCrossSection*, std::string>> sections;
};
ChannelSectionViews BuildChannelSectionViews(CIrregularChannel& channel);

// The surface level of a node as a long section shows it: the top of a detention basin's storage
// table ("%.3f" of its last level), otherwise the node's surface-level text; false when there is none.
bool NodeSurfaceLevel(const Node* node, double& level);
