/*
 * Turns a temporal-pattern CSV and a design-depths CSV, each chosen by the user in a file dialog,
 * into storms. ImportEnsembleStorms reads the patterns first and asks for the depths only once
 * they have passed; both go into local variables, and a reader that refuses its file shows the
 * message itself and returns false. Each depth is then paired with the patterns of equal duration
 * whose category fits its AEP, and AddEnsembleStorm makes one storm of each pair. The shared
 * globals change only after every storm is built. ConfirmEnsembleImport is not called from here,
 * so the caller has to ask it beforehand.
 */
#include "rainfall/EnsembleImport.h"

#include "app/EntryChecks.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/ImportText.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

std::vector<TemporalPattern> g_TemporalPatterns;

namespace {

// Looked for anywhere in the first line, so text before or after it is accepted, but the space
// after each comma has to match.
constexpr const char* kPatternHeader = "EventID, Duration, TimeStep, Region, AEP, Increments";
constexpr const char* kNotPatternFile = "This is not a valid Rainfall Pattern File.";
constexpr const char* kArealPattern =
    "  It looks like an areal pattern.  You should be importing a temporal pattern file.";
constexpr const char* kNotDepthsFile = "This is not a valid BOM depths-table csv file";
constexpr const char* kIntensitiesFile =
    "It appears this file contains intensities (mm/h).  You need to set units to mm before downloading the csv "
    "file.  Please try again.";
constexpr const char* kAepsMissing =
    "Some AEP data not found.  The BOM CSV file must now contain all design rainfalls from 12EY to 1 in 2000 "
    "(please click the second button on the BOM site).  Please download \"all design rainfalls CSV\" and try "
    "again.";

constexpr const char* kFewCellsFault = "has fewer cells than a pattern needs";
constexpr const char* kBadStepFault = "gives a duration or time step that is not above 0";
constexpr const char* kRepeatedRowFault = "repeats the duration of an earlier row";

// The longest first cell and heading line the depths text keeps (bytes).
constexpr std::size_t kMaxTableCellLength = 499;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

double CellNumber(std::string_view cell) { return TextToDouble(std::string(cell)); }

// A number of minutes cut to whole minutes, held within the range of an int.
int WholeMinutes(double minutes)
{
    // Converting NaN or a value outside the range of an int is undefined behaviour, so those cases
    // are settled before the cast. Inside the range the fraction is dropped: 7.9 gives 7.
    if (std::isnan(minutes)) return 0;
    if (minutes >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (minutes <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(minutes);
}

// Positions in kAepLabels.
int LabelIndex(std::string_view label)
{
    // The position found here also indexes labelSeen and hasPatternStorm, so those arrays have to
    // keep kAepLabelCount entries.
    for (int i = 0; i < kAepLabelCount; ++i)
        if (label == kAepLabels[i]) return i;
    return -1;
}

// True for the duration cell of a depths row that the import uses.
bool IsUsedDurationCell(std::string_view cell)
{
    static constexpr const char* kDurations[] = {"5",    "10",   "15",   "20",   "25",   "30",   "45",   "60",
                                                 "120",  "180",  "360",  "540",  "720",  "1080", "1440", "1800",
                                                 "2160", "2880", "4320", "5760", "7200", "8640", "10080"};
    // Compared as text and not as a number, so a cell of "60.0" is not taken for 60 and its row is
    // passed over.
    for (const char* duration : kDurations)
        if (cell == duration) return true;
    return Contains(cell, "90") || Contains(cell, "270");
}

std::string CommasToTabs(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '\t');
    return text;
}

// The storms of a list that the list owns until they are handed on.
struct OwnedStorms {
    CSafePtrList<CStorm> list;
    OwnedStorms() = default;
    // A copy would hold the same pointers, and both destructors would then delete the same storms.
    OwnedStorms(const OwnedStorms&) = delete;
    OwnedStorms& operator=(const OwnedStorms&) = delete;
    // Deletes only what is still in the list, so storms moved to another list beforehand live on.
    ~OwnedStorms() { list.DeleteAllAndClear(); }
};

// ---------------------------------------------------------------------------------------------
// Pattern file

bool Refuse(const std::string& message)
{
    // The false returned below lets a reader show its message and stop in a single return
    // statement.
    AfxMessageBox(message, MB_OK);
    return false;
}

// Reads one pattern line into a pattern; false (after the message) when the line is damaged. Blank
// lines give no pattern and are passed over.
bool ReadPatternLine(const CImportTextFile& file, std::string_view line, std::vector<TemporalPattern>& patterns)
{
    if (IsBlankCell(line)) return true;
    const std::vector<std::string_view> cells = SplitAtCommas(line);
    const std::size_t filled = CountFilledCells(cells);
    // Five leading cells and at least one increment make six. This also keeps cells[0] to cells[5]
    // in range for the code below.
    if (filled < 6) return Refuse(DamagedLineMessage(file.Path(), file.LineNumber(), kFewCellsFault));
    // The count serves as an end position: a blank cell before it refuses the line, while cells
    // from it on are not looked at.
    for (std::size_t i = 0; i < filled; ++i) {
        if (IsBlankCell(cells[i]))
            return Refuse(DamagedLineMessage(file.Path(), file.LineNumber(), kEmptyCellFault));
    }

    TemporalPattern pattern;
    pattern.m_EventId = ImportedText(cells[0]);
    pattern.m_Duration = CellNumber(cells[1]);
    pattern.m_TimeStep = CellNumber(cells[2]);
    pattern.m_Region = ImportedText(cells[3]);
    pattern.m_AepCategory = ToLowerAscii(ImportedText(TrimCell(cells[4])));
    // Written as !(x > 0.0) so that NaN, which fails the comparison, is refused together with zero
    // and negative values. Infinity would pass that test, hence isfinite. AddEnsembleStorm divides
    // by the time step and relies on it being above 0.
    if (!(pattern.m_Duration > 0.0) || !(pattern.m_TimeStep > 0.0) || !std::isfinite(pattern.m_Duration) ||
        !std::isfinite(pattern.m_TimeStep))
        return Refuse(DamagedLineMessage(file.Path(), file.LineNumber(), kBadStepFault));

    // Increments start at cell 5, so 11 filled cells give 6 of them. The end is at most 1005, and
    // cells past it are dropped without a message, though the loop above has already checked them
    // for blanks. As filled is at least 6, last - 5 cannot fall below 1.
    const std::size_t last = std::min<std::size_t>(filled, 5 + kMaxPatternIncrements);
    pattern.m_Increments.reserve(last - 5);
    for (std::size_t i = 5; i < last; ++i) pattern.m_Increments.push_back(CellNumber(cells[i]));
    pattern.m_IncrementCount = static_cast<int>(pattern.m_Increments.size());
    patterns.push_back(std::move(pattern));
    return true;
}

// Reads the whole pattern file; false (after the message) when it is refused.
bool ReadPatternFile(const std::string& path, std::vector<TemporalPattern>& patterns)
{
    CImportTextFile file(path);
    std::string line;
    const CImportTextFile::ReadResult first = file.ReadLine(line);
    if (first == CImportTextFile::ReadResult::TooLong)
        return Refuse(DamagedLineMessage(path, file.LineNumber(), kLongLineFault));
    // A file that yields no first line is refused here too, with the same message as one whose
    // heading is wrong.
    if (first != CImportTextFile::ReadResult::Line || !Contains(line, kPatternHeader)) {
        std::string message = kNotPatternFile;
        if (Contains(line, "Area")) message += kArealPattern;
        return Refuse(message);
    }

    for (;;) {
        const CImportTextFile::ReadResult read = file.ReadLine(line);
        // A file with nothing after its heading is accepted and leaves patterns empty. The import
        // then makes no pattern storms and ends as Incomplete.
        if (read == CImportTextFile::ReadResult::End) return true;
        if (read == CImportTextFile::ReadResult::TooLong)
            return Refuse(DamagedLineMessage(path, file.LineNumber(), kLongLineFault));
        if (!ReadPatternLine(file, line, patterns)) return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Depths file

struct DepthsRow {
    double duration = 0.0;
    std::vector<std::pair<int, double>> depths; // (position in kAepLabels, depth in mm), in column order
};

struct DepthsTable {
    std::string text; // becomes g_IfdDepthsTable
    std::vector<DepthsRow> rows;
};

// Reads the whole depths file; false (after the message) when it is refused.
bool ReadDepthsFile(const std::string& path, DepthsTable& table)
{
    CImportTextFile file(path);
    if (!file.IsOpen()) return Refuse(kNotDepthsFile);
    std::string line;

    // Heading lines up to the header row. Each keeps its line feed in the text, then "\r\n" follows.
    for (;;) {
        const CImportTextFile::ReadResult read = file.ReadLine(line);
        if (read == CImportTextFile::ReadResult::End) return Refuse(kNotDepthsFile);
        if (read == CImportTextFile::ReadResult::TooLong)
            return Refuse(DamagedLineMessage(path, file.LineNumber(), kLongLineFault));
        // Tested before "mm/h", so the unit is looked for only in the lines above the header row.
        if (Contains(line, "Duration,Duration")) break;
        if (Contains(line, "mm/h")) return Refuse(kIntensitiesFile);
        std::string asRead = line;
        if (file.LineHadLineFeed()) asRead += '\n';
        // The line feed counts towards the limit: a line of 498 bytes keeps it, while one of 499
        // or more loses it and is cut to 499 bytes.
        asRead.resize(std::min(asRead.size(), kMaxTableCellLength));
        // The extra tab moves these headings one column to the right in the stored table.
        if (Contains(line, "AEP") || Contains(line, "Exceedance")) table.text += '\t';
        table.text += ImportedText(CommasToTabs(std::move(asRead)));
        table.text += "\r\n";
    }

    // The header row: after the first cell the cells are numbered 1, 2, ... and a cell may name an
    // AEP. A label names the first column that passes its test only.
    std::vector<int> labelOfColumn;
    std::array<bool, kAepLabelCount> labelSeen{};
    {
        // The cells are views into line, which the next ReadLine overwrites. Only the label
        // positions in labelOfColumn outlive this block.
        const std::vector<std::string_view> cells = SplitAtCommas(line);
        // -1 marks a column without an AEP. Column 0 always keeps it, because the loop starts at
        // 1.
        labelOfColumn.assign(cells.size(), -1);
        for (std::size_t column = 1; column < cells.size(); ++column) {
            const char* label = AepOfDepthsHeaderCell(cells[column]);
            if (!label) continue;
            // Relies on AepOfDepthsHeaderCell returning only texts held in kAepLabels, as the
            // index is used directly below.
            const int index = LabelIndex(label);
            if (labelSeen[index]) continue;
            labelSeen[index] = true;
            labelOfColumn[column] = index;
        }
    }

    // Data rows: the first cell, the duration in minutes, then the depths numbered in step with the
    // header from 2 on. A duration may have one row only: a repeated row would repeat every storm of
    // its duration.
    std::vector<double> durationsRead;
    for (;;) {
        const CImportTextFile::ReadResult read = file.ReadLine(line);
        if (read == CImportTextFile::ReadResult::End) return true;
        if (read == CImportTextFile::ReadResult::TooLong)
            return Refuse(DamagedLineMessage(path, file.LineNumber(), kLongLineFault));
        const std::vector<std::string_view> cells = SplitAtCommas(line);
        // Rows of other durations, and lines too short to have a duration cell, are passed over
        // without a message, so they reach neither the rows nor the stored text.
        if (cells.size() < 2 || !IsUsedDurationCell(cells[1])) continue;

        const std::size_t filled = CountFilledCells(cells);
        DepthsRow row;
        row.duration = CellNumber(cells[1]);
        // The parsed numbers are compared, not the texts, so "90" followed by "90.0" counts as a
        // repeat.
        if (std::find(durationsRead.begin(), durationsRead.end(), row.duration) != durationsRead.end())
            return Refuse(DamagedLineMessage(path, file.LineNumber(), kRepeatedRowFault));
        durationsRead.push_back(row.duration);
        for (std::size_t column = 2; column < labelOfColumn.size(); ++column) {
            if (labelOfColumn[column] < 0) continue;
            // Only a column that names an AEP must hold a value; blanks elsewhere do not refuse
            // the file. The test against filled comes first so that a row shorter than the header
            // is not read past its end.
            if (column >= filled || IsBlankCell(cells[column]))
                return Refuse(DamagedLineMessage(path, file.LineNumber(), kEmptyCellFault));
            row.depths.emplace_back(labelOfColumn[column], CellNumber(cells[column]));
        }

        table.text += ImportedText(cells[0].substr(0, kMaxTableCellLength));
        table.text += '\t';
        table.text += ImportedText(cells[1]);
        table.text += "\t\t";
        // The stored text takes every cell up to the last filled one, including columns without an
        // AEP, whereas row.depths holds the labelled ones only.
        for (std::size_t column = 2; column < filled; ++column) {
            table.text += ImportedText(cells[column]);
            table.text += '\t';
        }
        table.text += "\r\n";
        table.rows.push_back(std::move(row));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::string FormatDurationText(int minutes)
{
    // CEnsembleStormEditor selects and compares storms by this text, so a change of format has to
    // apply to all storms alike. For example, 60 gives "1 hour" and 270 gives "4.5 hour".
    if (minutes < 60) return Format("%d min", minutes);
    return Format("%g hour", static_cast<double>(minutes) / 60.0);
}

bool PatternServesAep(const std::string& category, const std::string& aep)
{
    const std::string lower = ToLowerAscii(category);
    // The three groups split the 18 labels without overlap: 10 here, 2 for the middle group and 6
    // for the rest. A pattern file that lacks a whole group therefore leaves its labels without
    // pattern storms.
    if (lower == "frequent") return aep == "50%" || aep == "20%" || Contains(aep, "EY");
    if (lower == "intermediate" || lower == "middle") return aep == "10%" || aep == "5%";
    return aep == "2%" || aep == "1%" || Contains(aep, "1 in");
}

CStorm* AddEnsembleStorm(const TemporalPattern* pattern, const std::string& aep, int& stormCounter, double depth,
                         double burstDuration, CSafePtrList<CStorm>& list)
{
    // Leaves before anything is touched, so the list and the counter stay as they were. The
    // negated test catches NaN as well.
    if (pattern && !(pattern->m_TimeStep > 0.0)) return nullptr;
    // The smaller of the stored count and the real vector size is used, with a negative count
    // taken as 0, so the loop below cannot read past m_Increments.
    const std::size_t periods =
        pattern ? std::min<std::size_t>(pattern->m_Increments.size(),
                                         static_cast<std::size_t>(std::max(0, pattern->m_IncrementCount)))
                : 1;
    const double step = pattern ? pattern->m_TimeStep : 5.0;
    const float stormDuration = pattern ? static_cast<float>(static_cast<double>(periods) * step) : 5.0f;

    // The pattern holds every period of the storm and a trailing zero, whatever the step.
    auto storm = std::make_unique<CStorm>(stormDuration, static_cast<float>(step));
    // The extra value is the one CEnsembleStormEditor::NextPeriod reaches when it steps one period
    // past the last.
    if (storm->m_Pattern.size() < periods + 1) storm->m_Pattern.resize(periods + 1, 0.0f);

    const int minutes = WholeMinutes(burstDuration);
    storm->m_DurationMinutes = minutes;
    storm->m_Duration = stormDuration;
    storm->m_PatternStep = static_cast<float>(step);
    // One fifth of the pattern step: a 5-minute pattern is computed in 1-minute steps.
    storm->m_ComputationStep = static_cast<float>(step / 5.0);
    storm->m_Amc = 3.0f;
    storm->m_PreburstDepth = 0.0f;
    storm->m_Aep = aep;
    storm->m_DurationText = FormatDurationText(minutes);
    storm->m_Name = Format("%s AEP, %s burst, Storm %d", aep.c_str(), storm->m_DurationText.c_str(), stormCounter);
    // The name above uses the counter before it advances. An eleventh storm of the same AEP and
    // burst is therefore called "Storm 1" again.
    stormCounter = stormCounter >= 10 ? 1 : stormCounter + 1;

    if (pattern) {
        // The percentage gives the depth of one period, and 60 / step makes it an hourly rate.
        // With a depth of 20 mm, an increment of 25 and a step of 5 minutes, 5 mm fall in 5
        // minutes, which is 60 mm/h.
        for (std::size_t i = 0; i < periods; ++i)
            storm->m_Pattern[i] = static_cast<float>(depth * pattern->m_Increments[i] / 100.0 * 60.0 / step);
        // Averaged over the burst duration of the depths row, not over stormDuration: 20 mm in a
        // 30-minute burst gives 40 mm/h. The caller has to pass a burstDuration other than 0.
        storm->m_AverageIntensity = static_cast<float>(depth / (burstDuration / 60.0));
    } else {
        // 8 mm in the single 5-minute block gives 96 mm/h, which is also the average because there
        // is no other period.
        storm->m_Pattern[0] = static_cast<float>(depth * 60.0 / 5.0);
        storm->m_AverageIntensity = storm->m_Pattern[0];
    }

    // Taken before release() empties the unique_ptr. The list owns the storm from then on, and the
    // pointer returned is only for looking at it.
    CStorm* made = storm.get();
    list.AddTail(storm.release());
    return made;
}

bool ConfirmEnsembleImport()
{
    std::string text =
        "You will need two CSV files relevant to your site:\n\n a) The Unzipped Increments Temporal Pattern file\n"
        "     (available from the ARR Data Hub) and\n b) The IFD (2016) rainfall depth file\n"
        "     (available from the BOM website).";
    text += "\n\nHint:\n- On the BOM site there are 4 icons above the map.  Clicking on the second icon will "
            "download the CSV file containing all AEP depths.";
    // g_EnsembleStormList has to point to a list by now, even if that list is empty.
    text += g_EnsembleStormList->IsEmpty() ? "\n\nAre you ready to proceed?"
                                           : "\n\nWARNING: Existing storms will be deleted. Are you ready to proceed?";
    return AfxMessageBox(text, MB_YESNO) == IDYES;
}

EnsembleImportResult ImportEnsembleStorms()
{
    FileChoice patternChoice;
    patternChoice.title = "Please select ARR2019 Increments Temporal Pattern File";
    patternChoice.filter = "*.csv";
    patternChoice.defaultExtension = "csv";
    const std::optional<std::string> patternPath = FileDialogService().ChooseFile(patternChoice);
    if (!patternPath) return EnsembleImportResult::Cancelled;
    std::vector<TemporalPattern> patterns;
    if (!ReadPatternFile(*patternPath, patterns)) return EnsembleImportResult::Refused;

    FileChoice depthsChoice;
    depthsChoice.title = "Please select BOM depths-table file";
    depthsChoice.filter = "*.csv";
    depthsChoice.defaultExtension = "csv";
    const std::optional<std::string> depthsPath = FileDialogService().ChooseFile(depthsChoice);
    if (!depthsPath) return EnsembleImportResult::Cancelled;
    DepthsTable table;
    if (!ReadDepthsFile(*depthsPath, table)) return EnsembleImportResult::Refused;

    // Every depth of a standard duration with every pattern of that duration that serves its AEP; a
    // 5-minute depth also gives one single-block storm.
    OwnedStorms made;
    // Marked by pattern storms only; a single-block storm does not count towards an AEP being
    // complete.
    std::array<bool, kAepLabelCount> hasPatternStorm{};
    for (const DepthsRow& row : table.rows) {
        for (const auto& [label, depth] : row.depths) {
            const std::string aep = kAepLabels[label];
            int counter = 1;
            // The block storm has its own numbering: the counter goes back to 1 afterwards, so the
            // pattern storms of the same depth also start at "Storm 1".
            if (row.duration == 5.0) AddEnsembleStorm(nullptr, aep, counter, depth, row.duration, made.list);
            counter = 1;
            for (const TemporalPattern& pattern : patterns) {
                // Exact comparison of doubles works here because both numbers are parsed from cell
                // text by the same CellNumber, and whole minutes have an exact double value.
                if (pattern.m_Duration != row.duration || !PatternServesAep(pattern.m_AepCategory, aep)) continue;
                if (AddEnsembleStorm(&pattern, aep, counter, depth, row.duration, made.list))
                    hasPatternStorm[label] = true;
            }
        }
    }

    // Both files passed: the new storms, patterns and depths table replace the old.
    CSafePtrList<CStorm>& inUse = *g_EnsembleStormList;
    // Pointers to the old storms held elsewhere become invalid here. The list object itself stays
    // and is refilled from head to tail, which keeps the order of creation. The loop leaves
    // made.list empty, so its destructor deletes none of the storms handed over.
    inUse.DeleteAllAndClear();
    while (!made.list.IsEmpty()) inUse.AddTail(made.list.RemoveHead());
    g_TemporalPatterns = std::move(patterns);
    g_IfdDepthsTable = std::move(table.text);

    // Checked after the replacement, so Incomplete means that the new storms are already in use.
    if (std::find(hasPatternStorm.begin(), hasPatternStorm.end(), false) != hasPatternStorm.end()) {
        AfxMessageBox(kAepsMissing, MB_OK);
        return EnsembleImportResult::Incomplete;
    }
    return EnsembleImportResult::Complete;
}
