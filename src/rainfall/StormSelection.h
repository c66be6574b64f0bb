#pragma once
// Which storms a run analyses. The selection itself is project state (rainfall/Globals.h): under
// the ensemble procedures the AEP of the major and minor storms with the burst durations to run, or
// up to twelve storms picked from the ensembles; for individual storms all storms, up to twelve
// chosen storms, or the storms of one ARI, once for the major and once for the minor storms. The
// functions here turn that state into the storms of a run, write what the selection dialogs return
// back into it, and prepare the duration flags before the durations are chosen.

#include "platform/SafePtrList.h"
#include "rainfall/Globals.h"

#include <string>
#include <vector>

class CStorm;

// The storm sets of a run (g_RunStormSet).
inline constexpr int kMajorStormSet = 1;
inline constexpr int kMinorStormSet = 2;

// The message shown when the duration flags were all off and the common urban durations were chosen.
inline constexpr const char* kDefaultDurationsMessage =
    "PLUVIX has set burst durations from 5 minutes to 2 hours to cover common urban situations.  You may "
    "wish to change these to suit your model - e.g. include longer times for \n* larger models, or\n* models "
    "including rural catchments, or \n* models with large detention basins";

// The storms that a run of the storm set (kMajorStormSet; any other value means the minor storms)
// analyses, in run order:
// - ensemble procedures (g_EnsembleMode) with g_StormSelectionMode other than 2: every storm of the
//   ensemble list in use whose AEP text equals g_MajorAep (g_MinorAep) exactly and whose duration is
//   a selected standard duration (CStorm::IsSelectedDuration), in list order;
// - ensemble procedures with g_StormSelectionMode 2: the storms at the positions held in
//   g_MajorEnsembleStorms (g_MinorEnsembleStorms) of the ensemble list in use, in slot order;
// - individual storms with g_MajorStormChoice (g_MinorStormChoice) 0: every storm of g_StormList;
// - individual storms with any other choice: the storms at the positions held in g_MajorStorms
//   (g_MinorStorms) of g_StormList, in slot order.
// A slot that is negative or lies past the end of its list names no storm and is skipped.
//
// When the project's default hydrological model is the Rational Method (type 4) the run has no storm
// list of its own: the function returns false and leaves storms as it was. Otherwise storms receives
// the run's storms (possibly none) and the result is true.
bool CollectRunStorms(int stormSet, std::vector<CStorm*>& storms);

// The storm a sub-catchment takes in the run of one storm: the run's storm, except outside the
// ensemble procedures at run positions 0 to 11, where a catchment choice k of 1 or more for that
// position (choices: the sub-catchment's twelve choices of the run's storm set) takes the k-th storm
// of g_StormList. A choice of 0, or one that names no storm, keeps the run's storm.
CStorm* ChooseCatchmentStorm(CStorm* runStorm, int runIndex, const int (&choices)[kRunStormChoices]);

// Stores the storm positions a selection returned into a selection global: every slot becomes -1,
// then the non-negative positions of chosen are written to the front, in their order.
void StoreStormSlots(const int (&chosen)[kRunStormChoices], int (&slots)[kRunStormChoices]);

// Stores what the selection of individual storms returned for the storm set: the choice (0 all
// storms, 1 chosen storms, 2 the storms of one ARI) in g_MajorStormChoice (g_MinorStormChoice); the
// slots g_MajorStorms (g_MinorStorms), which with choice 0 become 0 to 11 and otherwise take the
// chosen positions as StoreStormSlots stores them; and g_MajorStormAri (g_MinorStormAri), the ARI
// text for choice 2 and an empty text for any other choice.
void StoreIndividualStormSelection(int stormSet, int choice, const int (&chosen)[kRunStormChoices],
                                   const std::string& ari);

// Stores the storms picked from the ensembles for the storm set into g_MajorEnsembleStorms
// (g_MinorEnsembleStorms) as StoreStormSlots stores them.
void StoreEnsembleStormSelection(int stormSet, const int (&chosen)[kRunStormChoices]);

// The whole minutes of a burst duration text ("25 min", "1.5 hour"): the number before its first
// blank, times 60 when the text contains "hour", cut to whole minutes. A text without a number gives
// 0; a number beyond the range of an int gives that range's end.
int DurationTextMinutes(const std::string& text);

// The position of a standard burst duration (kStandardDurations of rainfall/Storm.h) of that many
// minutes, or -1 when it is not one.
int StandardDurationIndex(int minutes);

// Marks with 1 each standard burst duration that no storm of the list has (by its duration text),
// and with 0 each that some storm has. A null list has no storm.
void FindUnavailableDurations(const CSafePtrList<CStorm>* storms, int (&unavailable)[kStandardDurationCount]);

// Prepares g_SelectedDurations before the AEPs and durations of the ensemble storms are chosen:
// 1. when a default hydrological model exists that is not a storage-routing model (types 6 to 8)
//    and no duration is selected, selects the first ten durations (5 minutes to 2 hours) and shows
//    kDefaultDurationsMessage;
// 2. marks in unavailable the durations that no storm of the ensemble list in use has
//    (FindUnavailableDurations) and clears their flags in g_SelectedDurations.
// The project keeps the cleared flags whatever the choice that follows.
void PrepareSelectedDurations(int (&unavailable)[kStandardDurationCount]);
