#pragma once
// The texts of the result tables and of the result copies to the clipboard: an element's time series
// per storm of the last run (storage volumes, hydrographs, water levels, tailwater levels), its peak
// value of every storm, the peak values that Copy Peak Flows, Copy Peak HGLs and Copy Peak Volumes
// put on the clipboard, and the element notes for a spreadsheet. The table window shows these texts;
// here they are only made, so that the harness and the tests read them without a window.
//
// A table command reads the element's per-storm lists: the k-th entry of a list belongs to the k-th
// storm of g_RunStorms and holds g_StepCounts[k] values. A list that holds fewer entries than the run
// has storms (or a peak array shorter than the run) means that these results were not kept: the
// command then says so with kResultsNotSavedMessage and makes nothing.

#include <string>
#include <vector>

class cadshape;
class shapelist;

// "Sorry, these results for %s were not saved." with the element's name.
inline constexpr const char* kResultsNotSavedMessage = "Sorry, these results for %s were not saved.";

// One table as the table window shows it: the caption, the fixed header above the rows and the rows.
struct ResultTable {
    std::string title;
    std::string header;
    std::string body;
    // The peak tables set the tab stops 220, 250 and 295 (dialog units) on both texts.
    bool peakTabStops = false;
};

// The tables of one command, or the message that refused it (then no table).
struct ResultTableSet {
    std::vector<ResultTable> tables;
    std::string message;
};

// The series a table per storm shows.
enum class StormTableKind {
    kStorage,     // a detention basin's stored volume
    kHydrograph,  // a link's or a sub-catchment's flow, with its components
    kWaterLevel,  // a node's water level (HGL)
    kTailwater,   // a node's tailwater (downstream water level)
};

// The suffix of the element's name in the titles of its tables of that kind.
std::string StormTableSuffix(const cadshape& element, StormTableKind kind);

// True when the table of run storm k is shown for the element under the storm mode of the last run
// (every storm without ensembles; with ensembles the element's critical storms as each kind says).
bool IsStormTableShown(const cadshape& element, StormTableKind kind, int k);

// One table per shown storm of the last run, in run order.
ResultTableSet BuildStormTables(const cadshape& element, StormTableKind kind);

// The peak table of the element: one row per storm of the run, ensembles as blocks. waterLevels
// chooses the peak water levels of a node, else the peak flows of a link or sub-catchment.
ResultTableSet BuildPeakTable(const cadshape& element, bool waterLevels);

// The text that Copy to Clipboard of a table window puts on the clipboard: title, header and rows,
// each followed (but the rows) by "\r\n".
std::string TableClipboardText(const ResultTable& table);

// A text for the clipboard, or the message that refused it (then the text is empty).
struct ClipboardCopy {
    std::string text;
    std::string message;
};

// Copy Peak Flows of a link: its peak flow (an overflow route's at the upstream end) of every storm.
ClipboardCopy FormatPeakFlows(const cadshape& element);
// Copy Peak HGLs of a node: its peak water level of every storm (a high-early-discharge basin: the
// main storage level of the storm's largest stored volume).
ClipboardCopy FormatPeakHgls(const cadshape& element);
// The peak water level of a node in entry k of its per-storm results (k = g_RunStormCount after two or
// more storms: the worst case), as Copy Peak HGLs gives it: a high-early-discharge basin's is the
// level of its main storage at the storm's largest stored volume (the worst case: at the largest over
// the storms), not the level of its high-early-discharge storage. False when the results were not
// kept or the entry is outside the run.
bool NodePeakWaterLevel(const cadshape& element, int entry, double& level);
// Copy Peak Volumes of a detention basin: its peak stored volume of every storm.
ClipboardCopy FormatPeakVolumes(const cadshape& element);

// Copy Notes to Spreadsheet: one element's row (name, a tab, then the comment with a tab after each
// line feed, at most 96 of them), and the whole text of every element with notes.
void FormatNoteRow(const cadshape& element, std::string& text);
std::string FormatNotesForSpreadsheet(const shapelist& shapes);
