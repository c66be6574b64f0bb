/*
 * Pins down how a linked list of raw pointers behaves: empty answers, walks in both directions,
 * insertion and removal at held positions, searching, and who frees the pointees. Most checks
 * collect the entries with Forward or Backward, which follow the links from one end until the
 * position becomes null. Comparing both directions shows whether the forward and backward links
 * agree after an insertion at either end.
 */
#include "platform/SafePtrList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The tests compare addresses, so these serve mainly as distinct pointees; the values matter where
// RemoveAtDuringWalk picks out the odd ones.
int a = 1, b = 2, c = 3, d = 4, e = 5;

std::vector<int*> Forward(const CSafePtrList<int>& list)
{
    std::vector<int*> items;
    POSITION pos = list.GetHeadPosition();
    while (pos) items.push_back(list.GetNext(pos));
    return items;
}

std::vector<int*> Backward(const CSafePtrList<int>& list)
{
    std::vector<int*> items;
    POSITION pos = list.GetTailPosition();
    while (pos) items.push_back(list.GetPrev(pos));
    return items;
}

} // namespace

TEST(SafePtrList, EmptyListAnswersWithNulls)
{
    CSafePtrList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_EQ(list.FindIndex(0), nullptr);
    EXPECT_EQ(list.Find(&a), nullptr);
    EXPECT_EQ(list.begin(), list.end());
}

TEST(SafePtrList, WalksBothWaysAndKeepsPositionsAcrossOtherChanges)
{
    CSafePtrList<int> list;
    list.AddTail(&b);
    POSITION posC = list.AddTail(&c);
    list.AddHead(&a);
    EXPECT_EQ(Forward(list), (std::vector<int*>{&a, &b, &c}));
    EXPECT_EQ(Backward(list), (std::vector<int*>{&c, &b, &a}));

    // Other insertions and removals leave a held position pointing at its entry.
    list.AddHead(&d);
    list.AddTail(&e);
    // The list is now d, a, b, c, e. Dropping the head and then b leaves a, c, e, with posC still
    // on c; SetAt then swaps that entry for d in place, so the count stays 3.
    list.RemoveHead();
    list.RemoveAt(list.Find(&b));
    EXPECT_EQ(list.GetAt(posC), &c);
    list.SetAt(posC, &d);
    EXPECT_EQ(Forward(list), (std::vector<int*>{&a, &d, &e}));
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &e);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(SafePtrList, RemoveAtDuringWalk)
{
    CSafePtrList<int> list;
    for (int* item : {&a, &b, &c, &d, &e}) list.AddTail(item);
    POSITION pos = list.GetHeadPosition();
    while (pos) {
        // GetNext moves pos on before the entry is removed, so the walk no longer depends on the
        // node that RemoveAt takes away. With the values 1 to 5, the entries 1, 3 and 5 go and b
        // and d remain.
        POSITION current = pos;
        int* item = list.GetNext(pos);
        if (*item % 2 == 1) list.RemoveAt(current);
    }
    EXPECT_EQ(Forward(list), (std::vector<int*>{&b, &d}));

    // Removing the last entry while standing on it ends the walk.
    pos = list.GetTailPosition();
    POSITION current = pos;
    // The tail has no successor, so pos is already null before the removal.
    list.GetNext(pos);
    list.RemoveAt(current);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(Forward(list), (std::vector<int*>{&b}));
}

TEST(SafePtrList, InsertBeforeAndAfterAtTheEnds)
{
    CSafePtrList<int> list;
    // Step by step the list becomes b; a, b; a, b, c; d, a, b, c; and finally d, a, b, c, e.
    POSITION only = list.InsertAfter(nullptr, &b);    // empty list: becomes head and tail
    EXPECT_EQ(list.GetHead(), &b);
    list.InsertBefore(only, &a);                      // before the head: new head
    POSITION last = list.InsertAfter(only, &c);       // after the tail: new tail
    list.InsertBefore(nullptr, &d);                   // null: at the head
    list.InsertAfter(nullptr, &e);                    // null: at the tail
    EXPECT_EQ(Forward(list), (std::vector<int*>{&d, &a, &b, &c, &e}));
    EXPECT_EQ(Backward(list), (std::vector<int*>{&e, &c, &b, &a, &d}));
    EXPECT_EQ(list.GetAt(last), &c);
}

TEST(SafePtrList, FindAndFindIndex)
{
    CSafePtrList<int> list;
    POSITION first = list.AddTail(&a);
    POSITION second = list.AddTail(&b);
    POSITION third = list.AddTail(&a);
    EXPECT_EQ(list.Find(&a), first);
    EXPECT_EQ(list.Find(&a, first), third);    // the search starts after the given position
    EXPECT_EQ(list.Find(&a, third), nullptr);
    EXPECT_EQ(list.Find(&c), nullptr);
    EXPECT_EQ(list.Find(&b, second), nullptr);

    struct Case {
        long long index;
        POSITION expected;
    };
    // Three entries give valid indexes 0 to 2; 3 is one past the end and -1 lies before the start,
    // and both must give null rather than wrap or clamp.
    for (const Case& test : {Case{0, first}, Case{1, second}, Case{2, third}, Case{3, nullptr}, Case{-1, nullptr}})
        EXPECT_EQ(list.FindIndex(test.index), test.expected) << test.index;
}

TEST(SafePtrList, RangeForAndRemoveAllLeavePointeesAlone)
{
    auto owned = std::make_unique<int>(7);
    CSafePtrList<int> list;
    list.AddTail(&a);
    list.AddTail(owned.get());
    std::vector<int*> seen;
    for (int* item : list) seen.push_back(item);
    EXPECT_EQ(seen, (std::vector<int*>{&a, owned.get()}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(*owned, 7);
}

TEST(SafePtrList, DeleteAllFreesOwnedObjectsAndArrays)
{
    // The sanitizer build reports a leak or a mismatched release if either goes wrong.
    CSafePtrList<std::vector<int>> objects;
    objects.AddTail(new std::vector<int>(3));
    objects.AddTail(new std::vector<int>(5));
    objects.DeleteAllAndClear();
    EXPECT_TRUE(objects.IsEmpty());

    CSafePtrList<float> arrays;
    arrays.AddTail(new float[4]);
    arrays.AddTail(new float[9]);
    arrays.DeleteAllArraysAndClear();
    EXPECT_EQ(arrays.GetCount(), 0);
}

TEST(SafePtrList, MovedListKeepsItsPositions)
{
    CSafePtrList<int> list;
    list.AddTail(&a);
    POSITION pos = list.AddTail(&b);
    CSafePtrList<int> moved(std::move(list));
    // The position was taken from the source list, so the move has to hand over the same nodes;
    // copying the entries into new ones would leave pos pointing outside the new list.
    EXPECT_EQ(moved.GetAt(pos), &b);
    moved.InsertAfter(pos, &c);
    EXPECT_EQ(Forward(moved), (std::vector<int*>{&a, &b, &c}));
}
