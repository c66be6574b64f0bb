/*
 * Moves values between the storm dialogs and the project. The three Edit functions copy project or
 * caller values into a dialog data object, run it by name through DialogService, and write them
 * back only when the result is IDOK, so any other result leaves the originals as they were.
 * CArr87StormData turns the chosen zone, ARI, duration and intensity into a named CStorm;
 * CheckChoices is meant to pass before BuildNamedStorm runs. The remaining functions tell a dialog
 * which rows to hide and which AEP labels or durations a storm list can offer.
 */
#include "rainfall/StormDialogData.h"

#include "platform/Text.h"

#include <algorithm>
#include "rainfall/EnsembleImport.h"
#include "rainfall/Storm.h"

int CArr87StormData::DurationIndex() const
{
    // The text must equal a table entry exactly; an empty text or another spelling gives -1.
    for (int i = 0; i < kArr87DurationCount; ++i)
        if (m_DurationText == kArr87DurationTexts[i]) return i;
    return -1;
}

std::string CArr87StormData::CheckChoices() const
{
    if (m_ZoneIndex < 0 || m_ZoneIndex >= kArr87ZoneCount) return "Please select a zone or press Cancel";
    if (DurationIndex() < 0) return "Please select the storm duration";
    return {};
}

std::unique_ptr<CStorm> CArr87StormData::BuildNamedStorm() const
{
    std::unique_ptr<CStorm> storm = BuildArr87Storm(m_ZoneIndex, m_Ari, DurationIndex(), m_AverageIntensity);
    if (!storm) return nullptr;
    // Zones are numbered from 1 in the name, so m_ZoneIndex 0 reads "Zone 1".
    storm->m_Name = Format("AR&R %d year, %s storm, average %g mm/h, Zone %d", m_Ari, m_DurationText.c_str(),
                           static_cast<double>(m_AverageIntensity), m_ZoneIndex + 1);
    if (storm->m_Name.size() > 199) storm->m_Name.resize(199);
    // A pattern step of 5 minutes gives a computation step of 0.1 minutes.
    storm->m_ComputationStep = storm->m_PatternStep / 50.0f;
    return storm;
}

std::string* IfdParameterGlobal(int index)
{
    std::string* globals[kIfdParameterCount] = {&g_Ifd2Year1Hour,   &g_Ifd2Year12Hour,  &g_Ifd2Year72Hour,
                                                &g_Ifd50Year1Hour,  &g_Ifd50Year12Hour, &g_Ifd50Year72Hour,
                                                &g_IfdSkew,         &g_IfdF2,           &g_IfdF50};
    return index >= 0 && index < kIfdParameterCount ? globals[index] : nullptr;
}

int EditArr87IfdData(int mode)
{
    CIfdData data;
    // IfdParameterGlobal returns null outside 0 to 8; this loop stays inside that range, so the
    // pointer can be dereferenced.
    for (int i = 0; i < kIfdParameterCount; ++i) data.m_Values[i] = *IfdParameterGlobal(i);
    data.m_Mode = mode;
    const int result = DialogService().RunDialog("IFDdlg", data);
    if (result != IDOK) return IDCANCEL;
    for (int i = 0; i < kIfdParameterCount; ++i) *IfdParameterGlobal(i) = data.m_Values[i];
    return IDOK;
}

std::string CutPastedBomTable(const std::string& pasted)
{
    // Without a zero character find gives npos and substr keeps the whole text.
    std::string text = pasted.substr(0, pasted.find('\0'));
    const std::size_t at = text.find("To import");
    if (at != std::string::npos && at != 0) text.resize(at);
    return text;
}

bool EditBomIfdText()
{
    CBomTableData data;
    data.m_Table = g_BomPolynomialTable;
    if (DialogService().RunDialog("CBOMdlg", data) != IDOK) return false;
    g_BomPolynomialTable = data.m_Table;
    return true;
}

bool EditCatchmentStormChoices(float& timeLag, float& multiplier, std::array<int, kRunStormChoices>& minorChoices,
                               std::array<int, kRunStormChoices>& majorChoices)
{
    CCatchmentStormChoiceData data;
    data.m_TimeLag = timeLag;
    data.m_Multiplier = multiplier;
    std::copy(minorChoices.begin(), minorChoices.end(), data.m_MinorChoices);
    std::copy(majorChoices.begin(), majorChoices.end(), data.m_MajorChoices);
    if (DialogService().RunDialog("CCustomiseCatchmentStormDlg", data) != IDOK) return false;
    timeLag = data.m_TimeLag;
    multiplier = data.m_Multiplier;
    std::copy(std::begin(data.m_MinorChoices), std::end(data.m_MinorChoices), minorChoices.begin());
    std::copy(std::begin(data.m_MajorChoices), std::end(data.m_MajorChoices), majorChoices.begin());
    return true;
}

bool IsCatchmentChoiceRowHidden(bool major, int row)
{
    const int choice = major ? g_MajorStormChoice : g_MinorStormChoice;
    const int* slots = major ? g_MajorStorms : g_MinorStorms;
    // A row outside the slot array counts as not hidden, and the range tests must stay ahead of
    // slots[row].
    return choice != 0 && row >= 0 && row < kRunStormChoices && slots[row] == -1;
}

// Walking the labels, not the storms, gives kAepLabels order without duplicates. A null list gives
// an empty result.
std::vector<std::string> AepLabelsPresent(const CSafePtrList<CStorm>* list)
{
    std::vector<std::string> labels;
    for (const char* label : kAepLabels) {
        bool present = false;
        if (list)
            for (const CStorm* storm : *list) present = present || storm->m_Aep == label;
        if (present) labels.emplace_back(label);
    }
    return labels;
}

std::vector<std::string> DurationTextsPresent(const CSafePtrList<CStorm>* list)
{
    std::vector<std::string> texts;
    // A storm whose duration text matches none of the standard durations is left out of the
    // result.
    for (int minutes : kStandardDurations) {
        const std::string text = FormatDurationText(minutes);
        bool present = false;
        if (list)
            for (const CStorm* storm : *list) present = present || storm->m_DurationText == text;
        if (present) texts.push_back(text);
    }
    return texts;
}
