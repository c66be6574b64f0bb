/*
 * Checks two list helpers that treat ownership differently: FreeListElements deletes the records
 * and empties the list, while CollectMatchingStorms refills a list with pointers to storms the
 * ensemble still owns.
 */
#include "app/ProjectData.h"

#include <gtest/gtest.h>

namespace {

// Counts living instances in the caller's int, so a record that is not deleted leaves it above 0.
struct PerRunRecord {
    explicit PerRunRecord(int& alive) : m_Alive(alive) { ++m_Alive; }
    ~PerRunRecord() { --m_Alive; }
    int& m_Alive;
};

TEST(ProjectData, FreeListElementsDeletesEveryRecord)
{
    int alive = 0;
    CSafePtrList<PerRunRecord> list;
    for (int i = 0; i < 3; ++i) list.AddTail(new PerRunRecord(alive));
    ASSERT_EQ(alive, 3);
    FreeListElements(list);
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(list.IsEmpty());
    FreeListElements(list); // an empty list stays empty
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace

#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

namespace {

TEST(ProjectData, CollectMatchingStormsTakesExactAepAndDurationInListOrder)
{
    CSafePtrList<CStorm> ensemble;
    CSafePtrList<CStorm>* previous = g_EnsembleStormList;
    // The collector takes its source from this global, so a local list stands in until the end.
    g_EnsembleStormList = &ensemble;
    struct Spec {
        const char* aep;
        const char* duration;
    };
    // Only storms 0 and 2 match: 1 differs in duration, 3 in AEP, and 4 just in its capital H.
    for (Spec spec : {Spec{"1%", "1 hour"}, Spec{"1%", "2 hour"}, Spec{"1%", "1 hour"}, Spec{"2%", "1 hour"},
                      Spec{"1%", "1 Hour"}}) {
        auto* storm = new CStorm();
        storm->m_Aep = spec.aep;
        storm->m_DurationText = spec.duration;
        ensemble.AddTail(storm);
    }
    CSafePtrList<CStorm> found;
    found.AddTail(ensemble.GetTail()); // emptied first
    CollectMatchingStorms(found, "1%", "1 hour");
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found.GetHead(), ensemble.GetAt(ensemble.FindIndex(0)));
    EXPECT_EQ(found.GetTail(), ensemble.GetAt(ensemble.FindIndex(2)));
    CollectMatchingStorms(found, "5%", "1 hour");
    EXPECT_TRUE(found.IsEmpty());
    ensemble.DeleteAllAndClear();
    g_EnsembleStormList = previous;
}

} // namespace
