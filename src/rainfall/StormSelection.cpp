/*
 * Turns the stored storm selection into the list of storms a run analyses, and turns the answers
 * of the selection dialogs back into that state. The two directions meet only in the project's
 * globals: the Store functions fill the major or minor slots, and CollectRunStorms reads them.
 * Slots hold positions from 0, with -1 for none, whereas a sub-catchment's choices count from 1,
 * with 0 for none. The duration functions match the ensemble storms' duration texts to the
 * standard durations, and PrepareSelectedDurations uses the result to clear the flags of durations
 * that no storm has.
 */
#include "rainfall/StormSelection.h"

#include "app/EntryChecks.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Services.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

// Number of durations, from 5 minutes to 2 hours, that a project without any selected duration gets.
constexpr int kCommonUrbanDurations = 10;

bool IsMajor(int stormSet) { return stormSet == kMajorStormSet; }

// The storm at a position (from 0) of the list; null when the position names none.
CStorm* StormAt(const CSafePtrList<CStorm>& list, long long position)
{
    // Empty slots arrive here as -1 without being filtered earlier, so the skipping rests on
    // FindIndex giving a null position for an index outside the list.
    const POSITION pos = list.FindIndex(position);
    return pos ? list.GetAt(pos) : nullptr;
}

// Appends the storms named by the slots, in slot order, skipping slots that name no storm.
void AppendSlotStorms(const CSafePtrList<CStorm>& list, const int (&slots)[kRunStormChoices],
                      std::vector<CStorm*>& storms)
{
    for (const int slot : slots) {
        if (CStorm* storm = StormAt(list, slot)) storms.push_back(storm);
    }
}

bool DefaultModelIsRationalMethod()
{
    return g_DefaultHydrologicalModel != nullptr && g_DefaultHydrologicalModel->m_Type == 4;
}

bool DefaultModelIsStorageRouting()
{
    // The model must exist: the caller tests the pointer first.
    const int type = g_DefaultHydrologicalModel->m_Type;
    return type >= 6 && type <= 8;
}

} // namespace

bool CollectRunStorms(int stormSet, std::vector<CStorm*>& storms)
{
    if (DefaultModelIsRationalMethod()) return false;

    const bool major = IsMajor(stormSet);
    // Built apart and moved in at the end, so the result replaces what storms held instead of
    // adding to it.
    std::vector<CStorm*> run;
    if (g_EnsembleMode) {
        // Without an ensemble list the run is empty, yet the result is still true.
        if (g_EnsembleStormList != nullptr) {
            const CSafePtrList<CStorm>& list = *g_EnsembleStormList;
            if (g_StormSelectionMode == 2) {
                AppendSlotStorms(list, major ? g_MajorEnsembleStorms : g_MinorEnsembleStorms, run);
            } else {
                const std::string& aep = major ? g_MajorAep : g_MinorAep;
                for (POSITION pos = list.GetHeadPosition(); pos;) {
                    CStorm* storm = list.GetNext(pos);
                    if (storm->m_Aep == aep && storm->IsSelectedDuration()) run.push_back(storm);
                }
            }
        }
    } else if ((major ? g_MajorStormChoice : g_MinorStormChoice) == 0) {
        for (POSITION pos = g_StormList.GetHeadPosition(); pos;) run.push_back(g_StormList.GetNext(pos));
    } else {
        AppendSlotStorms(g_StormList, major ? g_MajorStorms : g_MinorStorms, run);
    }
    storms = std::move(run);
    return true;
}

CStorm* ChooseCatchmentStorm(CStorm* runStorm, int runIndex, const int (&choices)[kRunStormChoices])
{
    if (g_EnsembleMode || runIndex < 0 || runIndex >= kRunStormChoices) return runStorm;
    const int choice = choices[runIndex];
    // Choices count from 1, so 3 takes the storm at position 2.
    if (choice < 1) return runStorm;
    CStorm* chosen = StormAt(g_StormList, static_cast<long long>(choice) - 1);
    return chosen ? chosen : runStorm;
}

void StoreStormSlots(const int (&chosen)[kRunStormChoices], int (&slots)[kRunStormChoices])
{
    // Gaps close up and the order stays: 4, -1, 0, 7 followed by -1s is stored as 4, 0, 7 followed
    // by -1s.
    int stored[kRunStormChoices];
    std::fill(std::begin(stored), std::end(stored), -1);
    int next = 0;
    for (const int position : chosen) {
        if (position >= 0) stored[next++] = position;
    }
    // chosen may be slots itself: copy only when every position has been read.
    std::copy(std::begin(stored), std::end(stored), std::begin(slots));
}

void StoreIndividualStormSelection(int stormSet, int choice, const int (&chosen)[kRunStormChoices],
                                   const std::string& ari)
{
    const bool major = IsMajor(stormSet);
    int(&slots)[kRunStormChoices] = major ? g_MajorStorms : g_MinorStorms;
    (major ? g_MajorStormChoice : g_MinorStormChoice) = choice;
    if (choice == 0) {
        // The positions are written even past the end of a short list; CollectRunStorms does not
        // read them for choice 0.
        for (int i = 0; i < kRunStormChoices; ++i) slots[i] = i;
    } else {
        StoreStormSlots(chosen, slots);
    }
    (major ? g_MajorStormAri : g_MinorStormAri) = choice == 2 ? ari : std::string();
}

void StoreEnsembleStormSelection(int stormSet, const int (&chosen)[kRunStormChoices])
{
    StoreStormSlots(chosen, IsMajor(stormSet) ? g_MajorEnsembleStorms : g_MinorEnsembleStorms);
}

int DurationTextMinutes(const std::string& text)
{
    // Without a blank, find gives npos and the whole text is taken. "1.5 hour" gives 1.5 here and
    // 90 below.
    const std::string number = text.substr(0, text.find(' '));
    double minutes = TextToDouble(number);
    if (text.find("hour") != std::string::npos) minutes *= 60.0;
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(minutes)) return 0;
    if (minutes >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (minutes <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(minutes);
}

int StandardDurationIndex(int minutes)
{
    const auto* found = std::find(std::begin(kStandardDurations), std::end(kStandardDurations), minutes);
    return found == std::end(kStandardDurations) ? -1 : static_cast<int>(found - std::begin(kStandardDurations));
}

void FindUnavailableDurations(const CSafePtrList<CStorm>* storms, int (&unavailable)[kStandardDurationCount])
{
    std::fill(std::begin(unavailable), std::end(unavailable), 1);
    if (storms == nullptr) return;
    for (POSITION pos = storms->GetHeadPosition(); pos;) {
        const int index = StandardDurationIndex(DurationTextMinutes(storms->GetNext(pos)->m_DurationText));
        if (index >= 0) unavailable[index] = 0;
    }
}

void PrepareSelectedDurations(int (&unavailable)[kStandardDurationCount])
{
    const bool noneSelected =
        std::none_of(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), [](int flag) { return flag != 0; });
    // The null test has to stay ahead of DefaultModelIsStorageRouting, which reads the type
    // through the pointer.
    if (g_DefaultHydrologicalModel != nullptr && !DefaultModelIsStorageRouting() && noneSelected) {
        for (int i = 0; i < kStandardDurationCount; ++i) g_SelectedDurations[i] = i < kCommonUrbanDurations ? 1 : 0;
        AfxMessageBox(kDefaultDurationsMessage);
    }
    // Comes after the defaults are set, so those that no ensemble storm has are cleared as well.
    FindUnavailableDurations(g_EnsembleStormList, unavailable);
    for (int i = 0; i < kStandardDurationCount; ++i) {
        if (unavailable[i]) g_SelectedDurations[i] = 0;
    }
}
