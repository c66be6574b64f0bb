/*
 * Edits an inflow hydrograph directly in its storm record, either one period at a time or by
 * replacing it with a pasted table. OpenHydrograph must come first: it attaches the record and
 * copies its values into the editor's fields, which CurrentFields hands out and StoreFields takes
 * back. Storing and pasting both write the fields and the record together and then read the
 * current period's flow and label again. The changed and redraw flags tell the caller what an edit
 * touched.
 */
#include "model/PitHydrographEditor.h"

#include "app/EntryChecks.h"
#include "app/TextRoutines.h"
#include "platform/Services.h"
#include "rainfall/Storm.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

void ShowError(const char* text) { AfxMessageBox(text, MB_OK, "Error"); }

// The rows of a clipboard text: split at line feeds, each without its carriage return; a last empty
// piece (after the final line end) is not a row.
std::vector<std::string> ClipboardRows(const std::string& text)
{
    // "0\t0\r\n5\t1\r\n" gives two rows. An empty line in the middle stays as an empty row, so row
    // numbers still match the text.
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        if (!row.empty() && row.back() == '\r') row.pop_back();
        rows.push_back(std::move(row));
        start = end + 1;
    }
    return rows;
}

// Periods of a duration at a step, as the dialog shows them.
int PeriodsOf(float duration, float step)
{
    // A started period counts as a whole one: 32 minutes at 5 give 7.399, so 7, while 30 at 5 give
    // 6.999, so 6. The test keeps a zero step out of the division.
    return step > 0.0f ? static_cast<int>(duration / step + 0.999f) : 0;
}

} // namespace

// The record is held by pointer and edited in place, so it must outlive the editing. The flow and
// label are fetched after the storm and the period are set.
void CPitHydrographEditor::OpenHydrograph(CStorm& hydrograph, int flowEnters)
{
    m_RainfallMode = 0;
    m_CurrentStorm = &hydrograph;
    m_CurrentPeriod = 1;
    m_Duration = hydrograph.m_Duration;
    m_PatternStep = hydrograph.m_PatternStep;
    m_Comments = hydrograph.m_Description;
    m_Name = "xyz";
    m_Ari = "100";
    m_FlowEnters = flowEnters;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    m_Changed = 0;
    m_Redraw = 1;
}

// Storing these values back unaltered sets neither flag.
HydrographFieldValues CPitHydrographEditor::CurrentFields() const
{
    HydrographFieldValues values;
    values.duration = m_Duration;
    values.step = m_PatternStep;
    values.flow = m_PeriodIntensity;
    values.comments = m_Comments;
    values.flowEnters = m_FlowEnters;
    return values;
}

void CPitHydrographEditor::StoreFields(const HydrographFieldValues& values)
{
    // The comparisons need the old members, so they come before the assignments below.
    const bool stepChanged = values.step != m_PatternStep;
    const bool durationShortened = values.duration < m_Duration;
    if (stepChanged || values.duration != m_Duration || values.flow != m_PeriodIntensity) {
        m_Changed = 1;
        m_Redraw = 1;
    }
    // Where the flow enters is written into the pit at once: a new choice is a change of the pit.
    if (values.comments != m_Comments || values.flowEnters != m_FlowEnters) m_Changed = 1;
    m_Duration = values.duration;
    m_PatternStep = values.step;
    m_PeriodIntensity = values.flow;
    m_Comments = values.comments;
    m_FlowEnters = values.flowEnters;
    // Without a record the fields are kept, but there is no pattern to write to.
    if (!m_CurrentStorm) return;
    const int periods = PeriodsOf(m_Duration, m_PatternStep);
    auto& pattern = m_CurrentStorm->m_Pattern;
    // The extra element is the end point: 30 minutes at 5 give 6 periods and 7 flows. Flows that
    // still fit keep their values.
    pattern.resize(static_cast<std::size_t>(periods) + 1, 0.0f);
    if (stepChanged) m_CurrentPeriod = 1;
    // Period periods + 1 is the end point and may stay current; beyond it the index below would
    // leave the pattern.
    if (durationShortened && m_CurrentPeriod > periods + 1) m_CurrentPeriod = 1;
    pattern[static_cast<std::size_t>(m_CurrentPeriod - 1)] = m_PeriodIntensity;
    m_CurrentStorm->m_Duration = m_Duration;
    m_CurrentStorm->m_DurationMinutes = static_cast<int>(m_Duration);
    m_CurrentStorm->m_PatternStep = m_PatternStep;
    m_CurrentStorm->m_Name = "xyz";
    m_CurrentStorm->m_Description = m_Comments;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
}

// Works in two stages: all rows are checked and their flows collected locally, then the fields and
// the record are written. A refusal can therefore return at any row without undoing anything.
bool CPitHydrographEditor::PasteHydrograph(const std::optional<std::string>& clipboard)
{
    if (!clipboard || clipboard->empty()) {
        ShowError(kHydrographPasteEmpty);
        return false;
    }
    const std::vector<std::string> rows = ClipboardRows(*clipboard);
    if (rows.size() < 3) {
        ShowError(kHydrographPasteTooFewRows);
        return false;
    }
    // The time step is the second row's time; every row is read before anything changes.
    std::array<std::string, 2> cells;
    // This cell is not yet checked here; the loop reaches the same row at k = 1 and refuses it if
    // it is no number.
    SplitClipboardRow(rows[1], cells);
    const double step = TextToDouble(cells[0]);
    std::vector<float> flows;
    flows.reserve(rows.size());
    double previousTime = 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SplitClipboardRow(rows[k], cells);
        if (!CheckNumberTextInRange(cells[0], nullptr, "0", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "0", "9999", false, false)) {
            ShowError(kHydrographPasteNotRecognised);
            return false;
        }
        const double time = TextToDouble(cells[0]);
        if (k == 0 && time != 0.0) {
            ShowError(kHydrographPasteStartAtZero);
            return false;
        }
        // Each time is compared with the row before it: 0, 5, 10 passes, while 0, 5, 11 is refused
        // because the last gap is 1 too long.
        if (k > 0 && std::fabs(time - previousTime - step) > 0.001) {
            ShowError(kHydrographPasteConstantStep);
            return false;
        }
        previousTime = time;
        flows.push_back(static_cast<float>(TextToDouble(cells[1])));
    }
    // Rows all at time 0 pass the test above with a step of 0, which defines no hydrograph.
    if (!(step > 0.0)) {
        ShowError(kHydrographPasteConstantStep);
        return false;
    }
    m_PatternStep = static_cast<float>(step);
    // The last row is the end point, not a period: 7 rows at a step of 5 give 30 minutes, the same
    // layout that StoreFields keeps.
    m_Duration = static_cast<float>(static_cast<double>(rows.size() - 1) * step);
    if (m_CurrentStorm) {
        m_CurrentStorm->m_Pattern = flows;
        m_CurrentStorm->m_PatternStep = m_PatternStep;
        m_CurrentStorm->m_Duration = m_Duration;
        m_CurrentStorm->m_DurationMinutes = static_cast<int>(m_Duration);
    }
    m_CurrentPeriod = 1;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    m_Changed = 1;
    m_Redraw = 1;
    return true;
}
