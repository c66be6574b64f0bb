/*
 * Checks how project-wide selections become the storms of a run. The fixture rebuilds the project
 * globals before each test and fills three storm lists; a test then sets modes, choices and slots,
 * calls a selection function and reads back storm names, slots or duration flags. Slots hold
 * zero-based positions in a storm list, with -1 for unused, while a catchment's choice counts from
 * one, with 0 for the run's own storm. The globals outlive a test, so TearDown empties the lists
 * and resets them.
 */
#include "rainfall/StormSelection.h"

#include "app/ProjectGlobals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Slots = std::vector<int>;

// Twelve slots: the given positions first, -1 after them.
void SetSlots(int (&slots)[kRunStormChoices], std::initializer_list<int> positions)
{
    // The fill comes first so that no slot keeps a value from an earlier case. The copy has no
    // bound of its own: more than kRunStormChoices positions would run past the array.
    std::fill(std::begin(slots), std::end(slots), -1);
    std::copy(positions.begin(), positions.end(), std::begin(slots));
}

Slots SlotsOf(const int (&slots)[kRunStormChoices]) { return Slots(std::begin(slots), std::end(slots)); }

Slots Padded(std::initializer_list<int> positions)
{
    Slots slots(positions);
    // Pads at the end only, so {3, 7} becomes 3, 7 and then -1 up to the last slot, the layout
    // SetSlots leaves.
    slots.resize(kRunStormChoices, -1);
    return slots;
}

Names NamesOf(const std::vector<CStorm*>& storms)
{
    Names names;
    for (const CStorm* storm : storms) names.push_back(storm->m_Name);
    return names;
}

Slots Flagged(const int (&flags)[kStandardDurationCount])
{
    Slots set;
    for (int i = 0; i < kStandardDurationCount; ++i) {
        if (flags[i]) set.push_back(kStandardDurations[i]);
    }
    return set;
}

// A project with a non-Rational default model, four individual storms, six ensemble bursts and one
// complete storm.
class StormSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_DefaultHydrologicalModel->m_Type = 2;
        std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
        g_MajorStormAri.clear();
        g_MinorStormAri.clear();

        for (const char* name : {"s0", "s1", "s2", "s3"}) Add(g_StormList, name, "", "");
        // b4 repeats the AEP and duration of b0, so a match has to return both; b1, b2 and b3 each
        // differ from b0 in just one of the two.
        Add(g_BurstStormList, "b0", "1%", "10 min");
        Add(g_BurstStormList, "b1", "1 in 2000", "10 min");
        Add(g_BurstStormList, "b2", "1%", "1 hour");
        Add(g_BurstStormList, "b3", "10%", "10 min");
        Add(g_BurstStormList, "b4", "1%", "10 min");
        Add(g_BurstStormList, "b5", "1 in 200", "15 min");
        Add(g_CompleteStormList, "c0", "1%", "10 min");
    }
    // The lists hold plain pointers to storms owned by m_Storms, so they are emptied here, before
    // the fixture's members are destroyed.
    void TearDown() override
    {
        g_StormList.RemoveAll();
        g_BurstStormList.RemoveAll();
        g_CompleteStormList.RemoveAll();
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    }

    // Builds a storm, keeps it in m_Storms and appends the plain pointer to the list. When
    // m_Storms grows, the unique_ptrs move but the storms don't, so pointers already in a list
    // stay valid.
    CStorm* Add(CSafePtrList<CStorm>& list, const std::string& name, const std::string& aep,
                const std::string& durationText)
    {
        const int minutes = durationText.empty() ? 30 : DurationTextMinutes(durationText);
        m_Storms.push_back(std::make_unique<CStorm>(static_cast<float>(minutes), 5.0f));
        CStorm* storm = m_Storms.back().get();
        storm->m_Name = name;
        storm->m_Aep = aep;
        storm->m_DurationText = durationText;
        list.AddTail(storm);
        return storm;
    }

    static void Select(std::initializer_list<int> minutes)
    {
        // Pass standard durations only: any other length, such as 75, has the index -1 and would
        // be written before the array.
        for (const int m : minutes) g_SelectedDurations[StandardDurationIndex(m)] = 1;
    }

    CScriptedServices s;
    ScopedServices use{s.Services()};
    std::vector<std::unique_ptr<CStorm>> m_Storms;
};

TEST_F(StormSelectionTest, RunStormsFollowTheSelectionOfTheSet)
{
    // The AEP is matched as a whole text and the duration has to be flagged. For the major set
    // "1%" fits b0, b2 and b4, and b2 drops out because 60 minutes is not selected. For the minor
    // set only b5 is left.
    g_MajorAep = "1%";
    g_MinorAep = "1 in 200"; // a storm of "1 in 2000" is not one of "1 in 200"
    Select({10, 15});
    // Positions 4 and 2 give b4 and b2, in the order of the slots and not of the list. The
    // complete list has one entry, so with it in use all three positions lie past the end and the
    // result is empty.
    SetSlots(g_MajorEnsembleStorms, {4, 99, 2}); // 99: past the end
    SetSlots(g_MinorEnsembleStorms, {1});
    SetSlots(g_MajorStorms, {2, 7, 0}); // 7: past the end
    SetSlots(g_MinorStorms, {-1, 3});   // a hole is skipped too

    struct Case {
        int ensembleMode;
        int selectionMode;
        int useComplete;
        int majorChoice;
        int minorChoice;
        int stormSet;
        Names expected;
    };
    // With individual storms each set goes by its own choice: major 0 with minor 1 still lists
    // every storm for the major set. Selection mode 2 turns to the picked slots for ensembles but
    // changes nothing for individual storms.
    const Case cases[] = {
        // Ensembles: AEP and selected duration, in list order; 1 hour is not selected.
        {1, 0, 0, 2, 2, kMajorStormSet, {"b0", "b4"}},
        {1, 1, 0, 2, 2, kMajorStormSet, {"b0", "b4"}},
        {1, 0, 0, 2, 2, kMinorStormSet, {"b5"}},
        {1, 0, 1, 2, 2, kMajorStormSet, {"c0"}}, // the complete storms when they are in use
        // Ensemble storms picked one by one, in slot order.
        {1, 2, 0, 0, 0, kMajorStormSet, {"b4", "b2"}},
        {1, 2, 0, 0, 0, kMinorStormSet, {"b1"}},
        {1, 2, 1, 0, 0, kMajorStormSet, {}}, // positions of the list in use
        // Individual storms: all, or the slots (choice 1 and 2 alike).
        {0, 0, 0, 0, 1, kMajorStormSet, {"s0", "s1", "s2", "s3"}},
        {0, 0, 0, 1, 0, kMajorStormSet, {"s2", "s0"}},
        {0, 0, 0, 2, 0, kMajorStormSet, {"s2", "s0"}},
        {0, 2, 0, 0, 2, kMinorStormSet, {"s3"}},
        {0, 2, 0, 2, 0, kMinorStormSet, {"s0", "s1", "s2", "s3"}},
    };
    for (const Case& c : cases) {
        g_EnsembleMode = c.ensembleMode;
        g_StormSelectionMode = c.selectionMode;
        g_EnsembleStormList = c.useComplete ? &g_CompleteStormList : &g_BurstStormList;
        g_MajorStormChoice = c.majorChoice;
        g_MinorStormChoice = c.minorChoice;
        std::vector<CStorm*> storms(3, nullptr); // whatever was there is replaced
        EXPECT_TRUE(CollectRunStorms(c.stormSet, storms));
        EXPECT_EQ(NamesOf(storms), c.expected)
            << "ensembles " << c.ensembleMode << " mode " << c.selectionMode << " complete " << c.useComplete
            << " choices " << c.majorChoice << "/" << c.minorChoice << " set " << c.stormSet;
    }
}

TEST_F(StormSelectionTest, RationalMethodKeepsTheRunStormsAsTheyWere)
{
    g_EnsembleMode = 0;
    g_MajorStormChoice = 0;
    CStorm* earlier = g_StormList.GetTail();

    // With type 4 the function returns false and leaves the vector as it was, so a caller has to
    // look at the return value before using the contents.
    g_DefaultHydrologicalModel->m_Type = 4;
    std::vector<CStorm*> storms{earlier};
    EXPECT_FALSE(CollectRunStorms(kMajorStormSet, storms));
    EXPECT_EQ(storms, std::vector<CStorm*>{earlier});

    // Without a default model the storms are listed.
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_TRUE(CollectRunStorms(kMajorStormSet, storms));
    EXPECT_EQ(storms.size(), 4u);

    // No ensemble list at all gives no storm.
    g_EnsembleMode = 1;
    g_EnsembleStormList = nullptr;
    EXPECT_TRUE(CollectRunStorms(kMajorStormSet, storms));
    EXPECT_TRUE(storms.empty());
}

TEST_F(StormSelectionTest, CatchmentTakesItsChosenStormOnlyAtTheFirstTwelveIndividualRunPositions)
{
    CStorm* runStorm = g_BurstStormList.GetHead();
    // The run index picks the slot and the slot's choice counts from one: index 2 reads 4, which
    // is list position 3, s3, and index 11 reads 2, which is s1. Indexes 12 and -1 have no slot,
    // so they have to be turned away before the array is read.
    const int choices[kRunStormChoices] = {0, 1, 4, 5, -3, 0, 0, 0, 0, 0, 0, 2};
    struct Case {
        int ensembleMode;
        int runIndex;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "b0"},  // 0: the run's own storm
        {0, 1, "s0"},  // k: the k-th storm of the list
        {0, 2, "s3"},
        {0, 3, "b0"},  // 5 names no storm of four
        {0, 4, "b0"},  // nor does a negative choice
        {0, 11, "s1"},
        {0, 12, "b0"}, // positions from 12 on always run the run's storm
        {0, -1, "b0"},
        {1, 1, "b0"},  // ensembles always run the run's storm
    };
    for (const Case& c : cases) {
        g_EnsembleMode = c.ensembleMode;
        EXPECT_EQ(ChooseCatchmentStorm(runStorm, c.runIndex, choices)->m_Name, c.expected)
            << "ensembles " << c.ensembleMode << " index " << c.runIndex;
    }
}

TEST_F(StormSelectionTest, IndividualSelectionStoresChoiceSlotsAndAriOfItsSetOnly)
{
    struct Case {
        int choice;
        std::initializer_list<int> chosen;
        Slots expectedSlots;
        const char* expectedAri;
    };
    // Choice 0 ignores the chosen positions and stores 0 to 11. Choices 1 and 2 close the gaps and
    // keep the order, so -1, -1, 5, -1, 1 becomes 5, 1. Choice 2 alone keeps the ARI text; the
    // others store an empty one.
    const Case cases[] = {
        {0, {3, -1, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
        {1, {3, -1, 7}, Padded({3, 7}), ""},
        {2, {-1, -1, 5, -1, 1}, Padded({5, 1}), "100"},
        {1, {}, Padded({}), ""},
    };
    for (const int set : {kMajorStormSet, kMinorStormSet}) {
        for (const Case& c : cases) {
            SetSlots(g_MajorStorms, {9, 9});
            SetSlots(g_MinorStorms, {8, 8});
            g_MajorStormChoice = g_MinorStormChoice = 5;
            g_MajorStormAri = "major";
            g_MinorStormAri = "minor";
            int chosen[kRunStormChoices];
            std::fill(std::begin(chosen), std::end(chosen), -1);
            std::copy(c.chosen.begin(), c.chosen.end(), std::begin(chosen));

            StoreIndividualStormSelection(set, c.choice, chosen, "100");

            const bool major = set == kMajorStormSet;
            EXPECT_EQ(SlotsOf(major ? g_MajorStorms : g_MinorStorms), c.expectedSlots) << set << " " << c.choice;
            EXPECT_EQ(major ? g_MajorStormChoice : g_MinorStormChoice, c.choice);
            EXPECT_EQ(major ? g_MajorStormAri : g_MinorStormAri, c.expectedAri);
            // The other set is left alone.
            EXPECT_EQ(SlotsOf(major ? g_MinorStorms : g_MajorStorms), major ? Padded({8, 8}) : Padded({9, 9}));
            EXPECT_EQ(major ? g_MinorStormChoice : g_MajorStormChoice, 5);
            EXPECT_EQ(major ? g_MinorStormAri : g_MajorStormAri, major ? "minor" : "major");
        }
    }
}

TEST_F(StormSelectionTest, EnsemblePicksAreStoredUsedSlotsFirst)
{
    // The used slots 4, 0 and 11 move to the front in that order. 0 is a valid position and must
    // not be taken for an empty slot.
    const int chosen[kRunStormChoices] = {-1, 4, -1, -1, 0, -1, -1, -1, -1, -1, -1, 11};
    SetSlots(g_MinorEnsembleStorms, {2});
    StoreEnsembleStormSelection(kMajorStormSet, chosen);
    EXPECT_EQ(SlotsOf(g_MajorEnsembleStorms), Padded({4, 0, 11}));
    EXPECT_EQ(SlotsOf(g_MinorEnsembleStorms), Padded({2}));

    // Storing a global into itself reads every slot before writing.
    const int minor[kRunStormChoices] = {-1, -1, 6, -1, 7, -1, -1, -1, -1, -1, -1, 9};
    std::copy(std::begin(minor), std::end(minor), std::begin(g_MinorEnsembleStorms));
    // Source and target are the same array. Filling it with -1 before the picks are read would
    // lose 6, 7 and 9.
    StoreEnsembleStormSelection(kMinorStormSet, g_MinorEnsembleStorms);
    EXPECT_EQ(SlotsOf(g_MinorEnsembleStorms), Padded({6, 7, 9}));
}

TEST(StormSelectionDurations, DurationTextsInWholeMinutes)
{
    struct Case {
        const char* text;
        int minutes;
        int standardIndex;
    };
    // The number is scaled by its unit: 1.5 hours give 90 minutes, at index 8. 1.25 hours give 75,
    // a readable length with no standard entry, hence -1. Numbers too large for an int end at
    // INT_MAX or INT_MIN.
    const Case cases[] = {
        {"5 min", 5, 0},
        {"45 min", 45, 6},
        {"1 hour", 60, 7},
        {"1.5 hour", 90, 8},
        {"1.25 hour", 75, -1},
        {"4.5 hour", 270, 11},
        {"168 hour", 10080, 24},
        {"2hour", 120, 9},       // no blank: the whole text's number
        {" 10 min", 0, -1},      // nothing before the first blank
        {"", 0, -1},
        {"min", 0, -1},
        {"1e300 hour", INT_MAX, -1},
        {"-1e300 min", INT_MIN, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationTextMinutes(c.text), c.minutes) << c.text;
        EXPECT_EQ(StandardDurationIndex(DurationTextMinutes(c.text)), c.standardIndex) << c.text;
    }
}

TEST_F(StormSelectionTest, DurationsWithoutStormsAreUnavailable)
{
    CSafePtrList<CStorm> list;
    for (const char* text : {"1.5 hour", "1.25 hour", "10 min", "168 hour", "10 min"}) Add(list, "x", "1%", text);
    int unavailable[kStandardDurationCount];
    // The two 10-minute storms clear one flag between them, and the 75-minute storm has no flag to
    // clear, so five storms leave three durations available.
    FindUnavailableDurations(&list, unavailable);
    int available[kStandardDurationCount];
    std::transform(std::begin(unavailable), std::end(unavailable), std::begin(available),
                   [](int flag) { return flag ? 0 : 1; });
    EXPECT_EQ(Flagged(available), (Slots{10, 90, 10080}));

    FindUnavailableDurations(nullptr, unavailable);
    EXPECT_EQ(Flagged(unavailable).size(), static_cast<std::size_t>(kStandardDurationCount));
}

TEST_F(StormSelectionTest, PreparingDurationsSetsTheUrbanDefaultAndClearsDurationsWithoutStorms)
{
    // Bursts of 10 and 15 minutes and 1 hour; add one of 3 hours (beyond the urban default) and 72 hours.
    Add(g_BurstStormList, "b6", "1%", "3 hour");
    Add(g_BurstStormList, "b7", "1%", "72 hour");
    struct Case {
        int modelType; // -1: no default model
        std::initializer_list<int> selected;
        bool message;
        Slots expected;
    };
    const std::string kUrbanDefaultText =
        "PLUVIX has set burst durations from 5 minutes to 2 hours to cover common urban situations.  "
        "You may wish to change these to suit your model - e.g. include longer times for \n* larger "
        "models, or\n* models including rural catchments, or \n* models with large detention basins";
    // With nothing selected, types 2, 0 and 9 first get 5 minutes to 2 hours, then durations
    // without a storm are cleared, leaving 10, 15 and 60. The 3 hours of b6 lie outside the
    // default and stay unset. Whether the selection is empty is settled before the clearing, so
    // 2880 alone ends with nothing selected and no message.
    const Case cases[] = {
        {2, {}, true, {10, 15, 60}},
        {0, {}, true, {10, 15, 60}},
        {9, {}, true, {10, 15, 60}},
        {6, {}, false, {}},
        {8, {}, false, {}},
        {-1, {}, false, {}},
        {2, {180, 2880}, false, {180}}, // 48 hours has no storm and is cleared
        {2, {2880}, false, {}},          // the default is not given again after the clearing
    };
    for (const Case& c : cases) {
        s.Messages().Clear();
        std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
        Select(c.selected);
        // The model lives for one pass of the loop, so the global is set back to null at the end
        // of the pass; otherwise it would point to a destroyed object.
        CLossModel model("model", c.modelType);
        g_DefaultHydrologicalModel = c.modelType < 0 ? nullptr : &model;
        int unavailable[kStandardDurationCount];
        // A flag left at 7 counts as unavailable below, so the five durations that have storms
        // must really be written with 0.
        std::fill(std::begin(unavailable), std::end(unavailable), 7);

        PrepareSelectedDurations(unavailable);

        EXPECT_EQ(Flagged(g_SelectedDurations), c.expected) << c.modelType;
        EXPECT_EQ(s.Messages().Texts(), c.message ? Names{kUrbanDefaultText} : Names{}) << c.modelType;
        int available[kStandardDurationCount];
        std::transform(std::begin(unavailable), std::end(unavailable), std::begin(available),
                       [](int flag) { return flag == 0 ? 1 : 0; });
        EXPECT_EQ(Flagged(available), (Slots{10, 15, 60, 180, 4320})) << c.modelType;
        g_DefaultHydrologicalModel = nullptr;
    }
}

TEST_F(StormSelectionTest, PreparingDurationsReadsTheEnsembleListInUse)
{
    // c0, of 10 minutes, is the only complete storm, so 60 is cleared although the burst list has
    // a storm of 1 hour. The selection isn't empty at the start, so no message appears.
    g_EnsembleStormList = &g_CompleteStormList;
    Select({10, 60});
    int unavailable[kStandardDurationCount];
    PrepareSelectedDurations(unavailable);
    EXPECT_EQ(Flagged(g_SelectedDurations), (Slots{10}));
    EXPECT_EQ(s.Messages().Count(), 0);
}

} // namespace
