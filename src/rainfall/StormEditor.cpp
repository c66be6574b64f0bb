/*
 * Keeps the project's storm list and the storm editor's fields in step. ShowStorm copies a storm
 * and its first period into the fields, ApplyValues writes the fields back, and the navigation
 * methods move between periods and storms. Outlet levels, run slots and catchment choices refer to
 * storms by position, so adding a storm also adds outlet entries and DeleteStormAt renumbers what
 * follows. Run slots count from 0 with -1 for unused, while catchment choices and m_StormNumber
 * count from 1. Open must run first, since it fills an empty list and sets the count and the
 * current storm.
 */
#include "rainfall/StormEditor.h"

#include "app/EntryChecks.h"
#include "app/TextRoutines.h"
#include "hydrology/Catchment.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/Storm.h"
#include "rainfall/SyntheticStorm.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The plain nodes without an outgoing link: the outlets, whose tailwater lists follow the storms.
template <class Action>
void ForEachOutletNode(Action action)
{
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindNode) continue;
        auto* node = dynamic_cast<Node*>(e);
        if (node && !node->m_OutgoingLink) action(*node);
    }
}

// The next pointer is read after the action returns, so an action must not delete the shape it is
// given.
template <class Action>
void ForEachCatchment(Action action)
{
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (e->m_Kind != kKindCatchment) continue;
        if (auto* catchment = dynamic_cast<CCatchment*>(e)) action(*catchment);
    }
}

// Accepts both "\n" and "\r\n" line ends. A text ending in a line end yields a last empty line:
// "a\r\nb\n" gives "a", "b" and "". An empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Empty cells are kept so that column numbers stay true: "1,,3" gives three cells. Quotes have no
// special meaning.
std::vector<std::string> SplitCommas(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return cells;
}

void ShowError(const char* text) { AfxMessageBox(text, MB_OK, "Error"); }

} // namespace

// Counts from 1, so 0 can mean that the storm is not in the list.
int StormPosition(const CSafePtrList<CStorm>& list, const CStorm* storm)
{
    int position = 1;
    for (CStorm* s : list) {
        if (s == storm) return position;
        ++position;
    }
    return 0;
}

// Adds one heap-allocated level at the tail for each outlet node, matching a storm added at the
// tail of the list. Call it once for each storm added, or the positions drift apart.
void AddStormOutletEntries()
{
    ForEachOutletNode([](Node& node) {
        (g_EnsembleMode ? node.m_EnsembleOutletLevels : node.m_OutletLevels).AddTail(new float(-999.0f));
    });
}

// Takes a position counted from 1 and frees the storm, so the caller must drop its own pointers to
// it. A position without a storm changes nothing.
void DeleteStormAt(int p)
{
    POSITION at = g_StormList.FindIndex(p - 1);
    if (!at) return;
    ForEachOutletNode([p](Node& node) {
        // The entry is freed before it leaves the list, because the list holds plain pointers to
        // floats made with new. An outlet with a shorter list is skipped.
        if (POSITION entry = node.m_OutletLevels.FindIndex(p - 1)) {
            delete node.m_OutletLevels.GetAt(entry);
            node.m_OutletLevels.RemoveAt(entry);
        }
    });
    CStorm* storm = g_StormList.GetAt(at);
    g_StormList.RemoveAt(at);
    delete storm;
    // Slots count from 0. Deleting storm 3 turns slot value 2 into -1 and 4 into 3, while 1 stays.
    // Unused slots hold -1, which is below p - 1 and so is left alone.
    for (int* slots : {g_MajorStorms, g_MinorStorms}) {
        for (int i = 0; i < kRunStormChoices; ++i) {
            if (slots[i] == p - 1)
                slots[i] = -1;
            else if (slots[i] > p - 1)
                --slots[i];
        }
    }
    ForEachCatchment([p](CCatchment& catchment) {
        for (auto* choices : {&catchment.m_MinorStormChoice, &catchment.m_MajorStormChoice}) {
            for (int& choice : *choices) {
                // Choices count from 1, so here the comparison is with p itself: deleting storm 3
                // turns choice 3 into 0 and 5 into 4.
                if (choice == p)
                    choice = 0;
                else if (choice > p)
                    --choice;
            }
        }
    });
}

// Reads the pasted table in either of two layouts, told apart by a phrase in the text: polynomial
// coefficients by ARI, or intensities by duration and ARI. A failure returns -1 and fills the
// error text; success leaves that text untouched.
double GetBomIntensity(double hours, int ari, std::string& error)
{
    const std::string& table = g_BomPolynomialTable;
    const std::vector<std::string> lines = SplitLines(table);
    // Matches the start of a line. The keys end in a comma so that "1," does not find the row
    // beginning "10,".
    auto findLine = [&lines](const std::string& key) -> const std::string* {
        for (const std::string& line : lines)
            if (line.compare(0, key.size(), key) == 0) return &line;
        return nullptr;
    };
    if (table.find("coefficient A") != std::string::npos) {
        const std::string key = Format("%d,", ari);
        const std::string* line = findLine(key);
        if (!line) {
            error = Format("ERROR: Could not find %s in the BOM data.", key.c_str());
            return -1.0;
        }
        const std::vector<std::string> cells = SplitCommas(*line);
        double c[7] = {};
        // Cell 0 is the ARI, so the coefficients sit in cells 1 to 7; cells missing at the end
        // count as zero.
        for (int i = 0; i < 7; ++i)
            c[i] = static_cast<std::size_t>(i + 1) < cells.size() ? TextToDouble(cells[static_cast<std::size_t>(i + 1)]) : 0.0;
        // The polynomial is in the natural logarithm of the duration in hours and gives the
        // logarithm of the intensity. At 1 hour x is 0, so the result is e to the power c[0].
        const double x = std::log(hours);
        double exponent = 0.0;
        // Horner's scheme, from the highest power down: c[0] + c[1]x + ... + c[6]x^6.
        for (int i = 6; i >= 0; --i) exponent = exponent * x + c[i];
        return std::pow(2.71828183, exponent);
    }
    if (table.find("DURATION") != std::string::npos) {
        const std::vector<std::string> header = SplitCommas(lines.empty() ? std::string() : lines.front());
        // Column 0 holds the durations, so 0 can stand for "not found" and also keeps the loop
        // running until the first match.
        std::size_t column = 0;
        for (std::size_t i = 1; i < header.size() && column == 0; ++i) {
            std::string digits;
            // Takes up to three leading digits, so "100years" gives 100 and "1Year" gives 1. A
            // heading that does not begin with a digit is passed over.
            for (char ch : header[i]) {
                if (ch < '0' || ch > '9' || digits.size() == 3) break;
                digits += ch;
            }
            if (!digits.empty() && std::atoi(digits.c_str()) == ari) column = i;
        }
        if (column == 0) {
            error = ari == 1 ? std::string("Error:  Could not find 1 Year in the BOM data.")
                             : Format("Error: Could not find %d years in the BOM data", ari);
            return -1.0;
        }
        std::string key;
        // The key must be spelt as the row label is: 5 minutes gives "5Mins,", 1 hour "1Hr," and
        // 90 minutes "1.5Hrs,". Rounding with %.0f removes the error of converting minutes to
        // hours and back.
        if (hours < 0.999)
            key = Format("%.0fMins,", hours * 60.0);
        else if (hours < 1.1)
            key = Format("%gHr,", hours);
        else
            key = Format("%gHrs,", hours);
        const std::string* line = findLine(key);
        if (!line) {
            error = Format("ERROR: Could not find %s in the BOM data.  You should try copying the table of "
                           "coefficients from the BOM website.",
                           key.c_str());
            return -1.0;
        }
        const std::vector<std::string> cells = SplitCommas(*line);
        return column < cells.size() ? TextToDouble(cells[column]) : 0.0;
    }
    error = kBomNotRecognisable;
    return -1.0;
}

// Periods count from 1. A null storm or a period outside the pattern reads as 0, so callers need
// no range check.
float PatternValueAt(const CStorm* storm, int period)
{
    if (!storm || period < 1) return 0.0f;
    const auto index = static_cast<std::size_t>(period - 1);
    return index < storm->m_Pattern.size() ? storm->m_Pattern[index] : 0.0f;
}

// Only lengthens the pattern, so values past a shortened duration survive. For 30 minutes in steps
// of 5, x is 6: fewer than 7 entries grow to 8, leaving room for the extra end point used outside
// rainfall mode.
void GrowStormPattern(CStorm& storm, float duration, float step)
{
    if (step <= 0.0f) return;
    const double x = static_cast<double>(duration) / step;
    if (static_cast<double>(storm.m_Pattern.size()) < x + 0.999) storm.m_Pattern.resize(static_cast<std::size_t>(x + 2.999), 0.0f);
}

// The same text feeds the 1987 intensity calculation and the storm's name. 45 gives "45 minutes",
// 90 gives "1.5 hours".
std::string BulkDurationText(int minutes)
{
    if (minutes <= 58) return Format("%d minutes", minutes);
    if (minutes == 60) return "1 hour";
    return Format("%g hours", minutes / 60.0);
}

// ---------------------------------------------------------------------------------------------

void CStormEditor::Open()
{
    // The editor needs a storm to show, so an empty list receives one, together with its outlet
    // entries.
    if (g_StormList.IsEmpty()) {
        g_StormList.AddTail(new CStorm(30.0f, 5.0f));
        AddStormOutletEntries();
    }
    m_StormCount = g_StormList.GetCount();
    m_StormNumber = 1;
    ShowStorm(g_StormList.GetHead());
}

// The step and duration are copied first because FormatPeriodLabel reads them. With a null storm
// the old field values stay and the intensity becomes 0.
void CStormEditor::ShowStorm(CStorm* storm)
{
    m_CurrentStorm = storm;
    if (storm) {
        m_Duration = storm->m_Duration;
        m_Amc = storm->m_Amc;
        m_Ari = storm->m_Ari;
        m_PatternStep = storm->m_PatternStep;
        m_Name = storm->m_Name;
        m_Comments = storm->m_Description;
    }
    m_CurrentPeriod = 1;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    m_Redraw = 1;
}

StormEditorValues CStormEditor::CurrentValues() const
{
    // The values are matched by position, so this order must follow the members of
    // StormEditorValues.
    return {m_PeriodIntensity, m_Duration, m_PatternStep, m_Name, m_Comments, m_Amc, m_Ari};
}

float CStormEditor::GetCurrentPeriodValue() const { return PatternValueAt(m_CurrentStorm, m_CurrentPeriod); }

std::string CStormEditor::FormatPeriodLabel() const
{
    const float s = m_PatternStep;
    const int k = m_CurrentPeriod;
    // Steps under 1 need the decimal form: period 3 with step 0.5 reads "1.0 to 1.5". Otherwise
    // the step is cut to a whole number: period 3 with step 5 reads "10 to 15", or just "10"
    // outside rainfall mode.
    if (s < 1.0f && m_Duration < 999.0f && m_RainfallMode)
        return Format("%.1lf to %.1lf", (k - 1) * static_cast<double>(s), (k - 1) * static_cast<double>(s) + s);
    std::string label = Format("%d", static_cast<int>(s) * (k - 1));
    if (m_RainfallMode) label += Format(" to %d", static_cast<int>(s) * k);
    return label;
}

int CStormEditor::PeriodCount() const
{
    // A part period counts as a whole one: 32 / 5 = 6.4 gives 7, while 30 / 5 gives exactly 6. A
    // step of zero or less gives 0 and avoids the division.
    return m_PatternStep > 0.0f ? static_cast<int>(m_Duration / m_PatternStep + 0.999f) : 0;
}

void CStormEditor::ResizePattern()
{
    if (m_CurrentStorm) GrowStormPattern(*m_CurrentStorm, m_Duration, m_PatternStep);
}

// Judges the stored storm, not the fields on show, so edits count only after ApplyValues. No
// current storm or no valid step also counts as empty.
bool CStormEditor::IsPatternEmpty() const
{
    if (!m_CurrentStorm) return true;
    const CStorm& storm = *m_CurrentStorm;
    if (storm.m_PatternStep <= 0.0f) return true;
    // Outside rainfall mode the values are points rather than intervals, so six steps have seven
    // values. Entries past the duration are ignored, since shortening a storm does not remove
    // them.
    const int periods = static_cast<int>(storm.m_Duration / storm.m_PatternStep + 0.999f) + (m_RainfallMode ? 0 : 1);
    for (int i = 0; i < periods && i < static_cast<int>(storm.m_Pattern.size()); ++i)
        if (storm.m_Pattern[static_cast<std::size_t>(i)] > 0.0001f) return false;
    return true;
}

void CStormEditor::ApplyValues(const StormEditorValues& values)
{
    // The comparisons must come before the fields are overwritten, or no change would be seen.
    const bool intensityChanged = values.intensity != m_PeriodIntensity;
    const bool durationChanged = values.duration != m_Duration;
    const bool durationShortened = values.duration < m_Duration;
    const bool stepChanged = values.step != m_PatternStep;
    if (intensityChanged || durationChanged || stepChanged) m_Redraw = 1;
    m_PeriodIntensity = values.intensity;
    m_Duration = values.duration;
    m_PatternStep = values.step;
    m_Name = values.name;
    m_Comments = values.comments;
    m_Amc = values.amc;
    m_Ari = values.ari;
    if (!m_CurrentStorm) return;
    // Uses the duration and step just stored in the fields, so it has to follow those assignments.
    ResizePattern();
    if (stepChanged) m_CurrentPeriod = 1;
    // Keeps the period inside a shortened storm: going from 60 to 30 minutes with step 5 leaves 6
    // periods, so period 9 falls back to 1.
    if (durationShortened && PeriodCount() < m_CurrentPeriod) m_CurrentPeriod = 1;
    auto& pattern = m_CurrentStorm->m_Pattern;
    const auto index = static_cast<std::size_t>(m_CurrentPeriod - 1);
    if (index >= pattern.size()) pattern.resize(index + 1, 0.0f);
    pattern[index] = m_PeriodIntensity;
    // The storm keeps whole minutes, with both of its duration members equal: 30.5 is stored as
    // 30.
    const int wholeMinutes = static_cast<int>(m_Duration);
    m_CurrentStorm->m_DurationMinutes = wholeMinutes;
    m_CurrentStorm->m_Duration = static_cast<float>(wholeMinutes);
    m_CurrentStorm->m_PatternStep = m_PatternStep;
    m_CurrentStorm->m_Name = m_Name;
    m_CurrentStorm->m_Description = m_Comments;
    m_CurrentStorm->m_Amc = m_Amc;
    m_CurrentStorm->m_Ari = m_Ari;
    // The label depends on the period, step and duration, so it is made after all three are
    // settled.
    m_PeriodLabel = FormatPeriodLabel();
}

// The intensity field is reloaded from the pattern, so an edit must go through ApplyValues before
// moving or it is lost. The same holds for NextPeriod.
bool CStormEditor::PreviousPeriod()
{
    if (m_CurrentPeriod < 2) return false;
    --m_CurrentPeriod;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    return true;
}

bool CStormEditor::NextPeriod()
{
    // Outside rainfall mode the closing point can also be reached: 30 minutes with step 5 has 7
    // positions instead of 6.
    if (m_CurrentPeriod >= PeriodCount() + (m_RainfallMode ? 0 : 1)) return false;
    ++m_CurrentPeriod;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    return true;
}

bool CStormEditor::PreviousStorm()
{
    if (m_StormNumber < 2) return false;
    // The storm number counts from 1 and FindIndex from 0, so the storm before number 4 is at
    // index 2.
    POSITION at = g_StormList.FindIndex(m_StormNumber - 2);
    if (!at) return false;
    --m_StormNumber;
    ShowStorm(g_StormList.GetAt(at));
    return true;
}

bool CStormEditor::NextStorm()
{
    if (m_StormNumber >= m_StormCount) return false;
    // The same shift makes the current number the index of the following storm: from number 4,
    // index 4 is the fifth storm.
    POSITION at = g_StormList.FindIndex(m_StormNumber);
    if (!at) return false;
    ++m_StormNumber;
    ShowStorm(g_StormList.GetAt(at));
    return true;
}

// Drops an empty current storm so that the new one takes its place. With false the list may be
// left without storms for a moment, so the caller must append one straight away. With true a lone
// storm is kept.
void CStormEditor::ReplaceOrKeepCurrent(bool onlyWithTwoOrMore)
{
    const bool replace = m_CurrentStorm && IsPatternEmpty() && (!onlyWithTwoOrMore || g_StormList.GetCount() >= 2);
    if (replace) {
        // Deleted exactly as button 107 deletes a storm, so that the outlet lists, the storm slots
        // and the catchments' choices keep naming the same storms.
        DeleteStormAt(StormPosition(g_StormList, m_CurrentStorm));
        // The storm has been freed, so the pointer must not outlive it.
        m_CurrentStorm = nullptr;
    }
}

// The list takes over the storm. Anything the editor should show, such as the ARI, must be set
// before the call, because ShowStorm copies it into the fields.
void CStormEditor::AppendAndShow(CStorm* storm)
{
    AddStormOutletEntries();
    g_StormList.AddTail(storm);
    m_StormCount = g_StormList.GetCount();
    m_StormNumber = m_StormCount;
    ShowStorm(storm);
}

bool CStormEditor::AddEmptyStorm()
{
    if (m_Name.empty()) {
        AfxMessageBox(kAddStormNeedsName);
        return false;
    }
    if (m_Ari.empty()) {
        AfxMessageBox(kAddStormNeedsAri);
        return false;
    }
    // A lone empty storm is refused here; with two or more storms an empty one is replaced by the
    // call below.
    if (g_StormList.GetCount() <= 1 && IsPatternEmpty()) {
        AfxMessageBox(kAddStormNeedsRain);
        return false;
    }
    ReplaceOrKeepCurrent(true);
    // The editor's duration, step, AMC and ARI stay; the next apply writes them into the new storm.
    const StormEditorValues kept = CurrentValues();
    auto* storm = new CStorm(30.0f, 5.0f);
    // ShowStorm overwrites the fields with the new storm's values, which is why they were saved
    // above and are put back below.
    AppendAndShow(storm);
    m_Duration = kept.duration;
    m_PatternStep = kept.step;
    m_Amc = kept.amc;
    m_Ari = kept.ari;
    m_Name.clear();
    m_Comments.clear();
    // The label made by ShowStorm used the new storm's step, so it is made again with the restored
    // one.
    m_PeriodLabel = FormatPeriodLabel();
    return true;
}

bool CStormEditor::AddArr87Storm()
{
    CArr87StormData data;
    data.m_ZoneIndex = m_LastZone;
    data.m_Ari = m_LastAri;
    if (DialogService().RunDialog("CARRDlg", data) != IDOK || !data.m_BuiltStorm) return false;
    m_LastZone = data.m_ZoneIndex;
    m_LastAri = data.m_Ari;
    // The current storm is dropped only once a built storm is in hand, so a cancelled dialog costs
    // nothing.
    ReplaceOrKeepCurrent(false);
    CStorm* storm = data.m_BuiltStorm.release();
    storm->m_Ari = Format("%d", data.m_Ari);
    AppendAndShow(storm);
    return true;
}

bool CStormEditor::AddSyntheticStorm()
{
    CSyntheticStormData data;
    if (DialogService().RunDialog("CAddSyntheticOzStormDlg", data) != IDOK) return false;
    // Building can fail, so it comes before the current storm may be deleted.
    std::unique_ptr<CStorm> built = data.BuildNamedStorm();
    if (!built) return false;
    ReplaceOrKeepCurrent(false);
    CStorm* storm = built.release();
    storm->m_Ari = data.m_Ari;
    AppendAndShow(storm);
    return true;
}

bool CStormEditor::AddArr87Storms()
{
    CAddStormsData choices;
    if (DialogService().RunDialog("CAddStorms", choices) != IDOK) return false;
    // The zone is remembered even when the second dialog is cancelled.
    m_LastZone = choices.m_ZoneIndex;
    if (choices.m_Method == 0) {
        if (!EditBomIfdText()) return false;
    } else {
        if (EditArr87IfdData(0) != IDOK) return false;
    }
    return GenerateArr87Storms(choices);
}

// Builds one storm for each chosen pair of ARI and duration. A failure stops the run and returns
// false, but storms appended before it stay in the list.
bool CStormEditor::GenerateArr87Storms(const CAddStormsData& choices)
{
    for (int a = 0; a < kBulkAriCount; ++a) {
        if (!choices.m_AriChosen[a]) continue;
        const int ari = kBulkAris[a];
        for (int d = 0; d < kArr87DurationCount; ++d) {
            if (!choices.m_DurationChosen[d]) continue;
            const int minutes = kArr87Durations[d];
            const std::string durationText = BulkDurationText(minutes);
            double intensity = -1.0;
            std::string error;
            if (choices.m_Method == 1) {
                float average = -1.0f;
                intensity = TextToDouble(ComputeArr87AverageIntensityText(ari, durationText, average));
                // The average starts at -1, so a value still negative after the call marks a
                // failed calculation, whatever the text converts to.
                if (average < 0.0f) intensity = -1.0;
            } else {
                intensity = GetBomIntensity(minutes / 60.0, ari, error);
            }
            if (intensity < 0.0) {
                // The error text is filled by the table lookup alone; the coefficient method shows
                // no message here.
                if (!error.empty()) AfxMessageBox(error);
                return false;
            }
            std::unique_ptr<CStorm> built =
                BuildArr87Storm(choices.m_ZoneIndex, ari, d, static_cast<float>(intensity));
            if (!built) return false;
            // High intensities drop the decimal: 45.25 is shown with one decimal place, 120.4 as
            // "120".
            const char* format = static_cast<float>(intensity) >= 99.99f
                                     ? "AR&R %d year, %s storm, average %.0f mm/h, Zone %d"
                                     : "AR&R %d year, %s storm, average %.1f mm/h, Zone %d";
            built->m_Name = Format(format, ari, durationText.c_str(), intensity, choices.m_ZoneIndex + 1);
            built->m_Ari = Format("%d", ari);
            built->m_Amc = static_cast<float>(choices.m_Amc[a]);
            // Removes the current storm only if it has no rain, so storms added earlier in the
            // loop stay while their patterns hold any.
            ReplaceOrKeepCurrent(false);
            AppendAndShow(built.release());
        }
    }
    return true;
}

bool CStormEditor::DeleteCurrentStorm()
{
    if (g_StormList.GetCount() <= 1 || !m_CurrentStorm) return false;
    const int p = StormPosition(g_StormList, m_CurrentStorm);
    if (p == 0) return false;
    DeleteStormAt(p);
    m_StormCount = g_StormList.GetCount();
    // The storm that moves into the gap is shown: deleting 3 of 5 shows the former fourth, while
    // deleting the fifth shows number 4.
    m_StormNumber = p <= m_StormCount ? p : m_StormCount;
    ShowStorm(g_StormList.GetAt(g_StormList.FindIndex(m_StormNumber - 1)));
    m_Changed = 1;
    return true;
}

// Replaces the step, duration and pattern of the current storm from rows of time, tab and value.
// Nothing changes until the step passes its range check; after that a bad row stops the reading
// but keeps what was already stored.
void CStormEditor::Paste(const std::optional<std::string>& clipboard)
{
    if (!clipboard) {
        ShowError(kPasteEmptyClipboard);
        return;
    }
    if (!m_CurrentStorm) return;
    const std::string& text = *clipboard;
    std::vector<std::string> rows = SplitLines(text);
    // A final line end leaves an empty last row, which would otherwise fail the number check
    // below.
    if (!rows.empty() && rows.back().empty()) rows.pop_back();

    // 1. The time of the second row is the step.
    std::string stepText;
    if (rows.size() >= 2) {
        const std::string& second = rows[1];
        const std::size_t tab = second.find('\t');
        if (tab != std::string::npos && tab < 52) stepText = second.substr(0, std::min<std::size_t>(tab, 49));
    }
    const double step = TextToDouble(stepText);
    if (step < 0.9999 || step > 240.0001) {
        AfxMessageBox(kPasteStepRange);
        return;
    }
    m_PatternStep = static_cast<float>(step);
    m_CurrentStorm->m_PatternStep = m_PatternStep;

    // 2. One period per line end.
    std::size_t lineEnds = 0;
    // Line ends are counted, not rows: seven rows with no line end after the last give 6 periods,
    // or 30 minutes at step 5.
    for (char ch : text)
        if (ch == '\n') ++lineEnds;
    m_Duration = static_cast<float>(static_cast<double>(lineEnds) * step);
    m_CurrentStorm->m_Duration = m_Duration;
    m_CurrentStorm->m_DurationMinutes = static_cast<int>(m_Duration);
    ResizePattern();

    // 3. The rows.
    m_Redraw = 1;
    // Set before the rows are read, because the step and duration have already changed even if the
    // first row is refused.
    m_Changed = 1;
    m_CurrentPeriod = 1;
    double previousTime = 0.0;
    auto& pattern = m_CurrentStorm->m_Pattern;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::array<std::string, 2> cells;
        SplitClipboardRow(rows[k], cells);
        if (!CheckNumberTextInRange(cells[0], nullptr, "0", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "0", "9999", false, false)) {
            ShowError(kPasteNotRecognised);
            break;
        }
        const double time = TextToDouble(cells[0]);
        if (k == 0 && time != 0.0) {
            ShowError(kPasteStartAtZero);
            break;
        }
        // Each time must lie one step after the previous, within 0.001: at step 5, 15 may follow
        // 10 but 16 may not.
        if (k > 0 && std::fabs(time - previousTime - step) > 0.001) {
            ShowError(kPasteConstantStep);
            break;
        }
        previousTime = time;
        // Rows can outnumber the periods counted from line ends, so the pattern grows when needed.
        if (k >= pattern.size()) pattern.resize(k + 1, 0.0f);
        pattern[k] = static_cast<float>(TextToDouble(cells[1]));
        if (k == 0) m_PeriodIntensity = pattern[0];
        if (k == 1) m_PeriodLabel = "0 to " + cells[0];
    }
    if (rows.size() < 2) m_PeriodLabel = FormatPeriodLabel();
}

// Decides whether the editor may close; false keeps it open after a message. The given values are
// compared with the fields to set m_Changed.
bool CStormEditor::CheckOk(const StormEditorValues& before)
{
    const int count = g_StormList.GetCount();
    // A single storm with no name, ARI or intensity is accepted as an untouched placeholder.
    if (count == 1 && m_Name.empty() && m_Ari.empty() && m_PeriodIntensity == 0.0f) return true;
    if (m_Ari.empty() || TextToDouble(m_Ari) < 0.001) {
        AfxMessageBox(count == 1 ? kOkNeedsAriOnlyStorm : kOkNeedsAri);
        return false;
    }
    if (!m_Name.empty()) {
        if (before.duration != m_Duration || before.amc != m_Amc || before.ari != m_Ari ||
            before.intensity != m_PeriodIntensity || before.comments != m_Comments)
            m_Changed = 1;
        return true;
    }
    // A storm with neither name nor rain is removed instead of refused. DeleteCurrentStorm does
    // nothing when it is the last one, and closing is still allowed.
    if (IsPatternEmpty()) {
        DeleteCurrentStorm();
        return true;
    }
    AfxMessageBox(kOkNeedsName);
    return false;
}
