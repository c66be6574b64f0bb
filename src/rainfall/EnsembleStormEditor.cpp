/*
 * Keeps the state behind the ensemble dialog: which storms share the chosen AEP and burst
 * duration, which one is shown and which of its periods is current. SelectEnsemble gathers the
 * matching storms and LoadStorm copies one of them into the members that the controls show.
 * ApplyValues carries edits back to that storm and, after a question, to related storms in
 * g_EnsembleStormList. The storm and period moves reload members from the storms, so edits have to
 * be applied before a move or they are lost.
 */
#include "rainfall/EnsembleStormEditor.h"

#include "app/ProjectData.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "rainfall/StormDialogData.h"
#include "rainfall/StormEditor.h"

void CEnsembleStormEditor::FillEnsembleLists()
{
    m_AepLabels = AepLabelsPresent(g_EnsembleStormList);
    m_DurationTexts = DurationTextsPresent(g_EnsembleStormList);
}

void CEnsembleStormEditor::Open()
{
    FillEnsembleLists();
    m_CurrentPeriod = 1;
    m_StormNumber = 1;
    // With no list, or an empty one, the AEP and burst texts keep their earlier values and
    // SelectEnsemble searches with those.
    if (g_EnsembleStormList && !g_EnsembleStormList->IsEmpty()) {
        const CStorm* first = g_EnsembleStormList->GetHead();
        m_Aep = first->m_Aep;
        m_BurstDuration = first->m_DurationText;
        m_Duration = first->m_Duration;
        m_Preburst = first->m_PreburstDepth;
        m_Amc = first->m_Amc;
    }
    SelectEnsemble();
}

void CEnsembleStormEditor::LoadStorm(CStorm* storm)
{
    m_CurrentStorm = storm;
    m_Aep = storm->m_Aep;
    m_BurstDuration = storm->m_DurationText;
    m_Preburst = storm->m_PreburstDepth;
    m_CurrentPeriod = 1;
    m_Duration = storm->m_Duration;
    m_Amc = storm->m_Amc;
    m_PatternStep = storm->m_PatternStep;
    m_Name = storm->m_Name;
    m_Comments = storm->m_Description;
    // Has to follow the assignments above: the value depends on the current storm and period, and
    // the label on the period, the duration and the step.
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    m_Redraw = 1;
}

void CEnsembleStormEditor::SelectEnsemble()
{
    CollectMatchingStorms(m_Ensemble, m_Aep, m_BurstDuration);
    m_StormCount = m_Ensemble.GetCount();
    m_StormNumber = 1;
    if (CStorm* first = m_Ensemble.GetHead()) {
        LoadStorm(first);
        m_CountLabel = Format("of %d in this ensemble", m_StormCount);
    } else {
        m_CurrentStorm = nullptr;
        m_Amc = 3.0f;
        m_Preburst = 0.0f;
        m_PeriodLabel.clear();
        m_Name.clear();
        m_Comments.clear();
        // With both number and count at 0, PreviousStorm and NextStorm refuse to move.
        m_StormNumber = 0;
        m_CountLabel = "of 0";
    }
    m_Redraw = 1;
}

EnsembleEditorValues CEnsembleStormEditor::CurrentValues() const
{
    // The order has to match the fields of EnsembleEditorValues. The last four are all floats, so
    // swapping two would still compile.
    return {m_Aep, m_BurstDuration, m_Name, m_Comments, m_PeriodIntensity, m_Duration, m_Preburst, m_Amc};
}

void CEnsembleStormEditor::SetName(const std::string& name)
{
    if (!m_CurrentStorm) return;
    m_Name = name;
    m_CurrentStorm->m_Name = name;
}

float CEnsembleStormEditor::GetCurrentPeriodValue() const { return PatternValueAt(m_CurrentStorm, m_CurrentPeriod); }

int CEnsembleStormEditor::PeriodCount() const
{
    // Rounds a partial period up: 32 minutes at a step of 5 gives 6.4 + 0.999, cut to 7, while 30
    // minutes gives exactly 6. The test of the step avoids a division by zero.
    return m_PatternStep > 0.0f ? static_cast<int>(m_Duration / m_PatternStep + 0.999f) : 0;
}

std::string CEnsembleStormEditor::FormatPeriodLabel() const
{
    const double s = m_PatternStep;
    const int k = m_CurrentPeriod;
    // Periods count from 1, so period 3 at a step of 5 reads "10 to 15".
    if (m_Duration < 999.0f) return Format("%.0lf to %.0lf", (k - 1) * s, (k - 1) * s + s);
    return Format("%d to %d", static_cast<int>(s) * (k - 1), static_cast<int>(s) * k);
}

void CEnsembleStormEditor::ResizePattern()
{
    if (m_CurrentStorm) GrowStormPattern(*m_CurrentStorm, m_Duration, m_PatternStep);
}

bool CEnsembleStormEditor::ApplyValues(const EnsembleEditorValues& values)
{
    // The ensemble of the storm edited: the texts before the controls were read.
    const std::string editedAep = m_Aep;
    const std::string editedDuration = m_BurstDuration;
    // These two comparisons need the editor's previous values, so they come before the members are
    // overwritten.
    const bool intensityChanged = values.intensity != m_PeriodIntensity;
    const bool durationShortened = values.duration < m_Duration;
    m_Aep = values.aep;
    m_BurstDuration = values.burstDuration;
    m_Name = values.name;
    m_Comments = values.comments;
    if (!m_CurrentStorm) return true;
    CStorm& storm = *m_CurrentStorm;
    // Compared with the storm and not with the editor's members: after a declined question the
    // member already holds the new value but the storm does not, so the next apply asks again.
    const bool durationChanged = values.duration != storm.m_Duration;
    const bool amcChanged = values.amc != storm.m_Amc;
    const bool preburstChanged = values.preburst != storm.m_PreburstDepth;
    m_PeriodIntensity = values.intensity;
    m_Duration = values.duration;
    m_Amc = values.amc;
    m_Preburst = values.preburst;

    // 1. The pattern follows the duration.
    if (intensityChanged || durationChanged) m_Redraw = 1;
    ResizePattern();
    if (durationShortened && PeriodCount() < m_CurrentPeriod) m_CurrentPeriod = 1;
    // 2. The period's value, the step, the name and the comments.
    const auto index = static_cast<std::size_t>(m_CurrentPeriod - 1);
    // The current period may lie one past the last, so the pattern is lengthened with zeros if the
    // index falls outside it.
    if (index >= storm.m_Pattern.size()) storm.m_Pattern.resize(index + 1, 0.0f);
    storm.m_Pattern[index] = m_PeriodIntensity;
    storm.m_PatternStep = m_PatternStep;
    storm.m_Name = m_Name;
    storm.m_Description = m_Comments;
    // 3. The AMC of every storm of the AEP.
    if (amcChanged) {
        // Declining stops here, but the pattern value, name and comments written above stay.
        if (AfxMessageBox(kEnsembleAmcQuestion, MB_YESNO) != IDYES) return Declined(editedAep, editedDuration);
        for (CStorm* other : *g_EnsembleStormList)
            if (other->m_Aep == editedAep) other->m_Amc = m_Amc;
        storm.m_Amc = m_Amc;
    }
    // 4. The storm duration, of this storm or of every storm of the burst duration.
    if (durationChanged) {
        // Unlike the other two questions, No does not end the apply; the new duration then goes to
        // this storm alone.
        if (AfxMessageBox(kEnsembleDurationQuestion, MB_YESNO) == IDYES) {
            for (CStorm* other : *g_EnsembleStormList) {
                if (other->m_DurationText != editedDuration) continue;
                // The burst text m_DurationText is left alone, so the storm stays in the same
                // ensemble.
                other->m_Duration = m_Duration;
                GrowStormPattern(*other, m_Duration, m_PatternStep);
            }
        }
        storm.m_Duration = m_Duration;
    }
    // 5. The pre-burst depth of every storm of the burst duration and AEP.
    if (preburstChanged) {
        // Declining keeps any AMC and duration changes already made in steps 3 and 4.
        if (AfxMessageBox(kEnsemblePreburstQuestion, MB_YESNO) != IDYES) return Declined(editedAep, editedDuration);
        for (CStorm* other : *g_EnsembleStormList)
            if (other->m_DurationText == editedDuration && other->m_Aep == editedAep) other->m_PreburstDepth = m_Preburst;
        storm.m_PreburstDepth = m_Preburst;
    }
    m_PeriodLabel = FormatPeriodLabel();
    m_Redraw = 1;
    return true;
}

bool CEnsembleStormEditor::Declined(const std::string& editedAep, const std::string& editedDuration)
{
    // The storm stays in its ensemble: the combos go back to it.
    m_Aep = editedAep;
    m_BurstDuration = editedDuration;
    return false;
}

bool CEnsembleStormEditor::PreviousStorm()
{
    if (m_StormNumber < 2) return false;
    // FindIndex counts from 0 and m_StormNumber from 1: from storm 3, index 1 is storm 2. In
    // NextStorm the unchanged number is already the index of the following storm.
    POSITION at = m_Ensemble.FindIndex(m_StormNumber - 2);
    if (!at) return false;
    --m_StormNumber;
    LoadStorm(m_Ensemble.GetAt(at));
    return true;
}

bool CEnsembleStormEditor::NextStorm()
{
    if (m_StormNumber >= m_StormCount) return false;
    POSITION at = m_Ensemble.FindIndex(m_StormNumber);
    if (!at) return false;
    ++m_StormNumber;
    LoadStorm(m_Ensemble.GetAt(at));
    return true;
}

bool CEnsembleStormEditor::PreviousPeriod()
{
    if (m_CurrentPeriod < 2) return false;
    --m_CurrentPeriod;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    return true;
}

bool CEnsembleStormEditor::NextPeriod()
{
    // One period beyond the last is allowed: 30 minutes at a step of 5 has 6 periods, and the move
    // stops at 7.
    if (m_CurrentPeriod >= PeriodCount() + 1) return false;
    ++m_CurrentPeriod;
    m_PeriodIntensity = GetCurrentPeriodValue();
    m_PeriodLabel = FormatPeriodLabel();
    return true;
}
