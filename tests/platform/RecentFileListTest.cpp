/*
 * Checks the order, size limit and handling of repeats in the recent file list. Adding puts a path
 * at the front, while loading stored entries keeps the order they come in.
 */
#include "platform/RecentFileList.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

CRecentFileList ListOf(const Entries& added, std::size_t size = 8)
{
    CRecentFileList list(size);
    for (const std::string& path : added) list.Add(path);
    return list;
}

} // namespace

TEST(RecentFileList, AddKeepsTheNewestFirstWithoutRepeatsUpToItsSize)
{
    struct Case {
        Entries added;
        std::size_t size;
        Entries expected;
    };
    // Empty paths are ignored, a repeated path moves to the front, and the oldest entry drops off
    // when the list is full. Size 0 keeps nothing.
    const Case cases[] = {
        {{"/a.pvx"}, 8, {"/a.pvx"}},
        {{"/a.pvx", "/b.pvx"}, 8, {"/b.pvx", "/a.pvx"}},
        {{"/a.pvx", "/b.pvx", "/a.pvx"}, 8, {"/a.pvx", "/b.pvx"}},
        {{"/a.pvx", "", "/b.pvx"}, 8, {"/b.pvx", "/a.pvx"}},
        {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}, 8, {"/9", "/8", "/7", "/6", "/5", "/4", "/3", "/2"}},
        // A file already in a full list moves up and nothing drops out.
        {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/1"}, 8, {"/1", "/8", "/7", "/6", "/5", "/4", "/3", "/2"}},
        {{"/a.pvx", "/b.pvx"}, 0, {}},
        // Names differing only in letter case are different files.
        {{"/a.pvx", "/A.pvx"}, 8, {"/A.pvx", "/a.pvx"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListOf(c.added, c.size).Entries(), c.expected);
}

TEST(RecentFileList, RemoveTakesOutOneEntryAndIgnoresAnIndexOutsideTheList)
{
    CRecentFileList list = ListOf({"/a", "/b", "/c"});
    // The list runs /c, /b, /a, so index 1 is /b.
    list.Remove(1);
    EXPECT_EQ(list.Entries(), (Entries{"/c", "/a"}));
    list.Remove(2);
    // Becomes the largest size_t, far past the end.
    list.Remove(static_cast<std::size_t>(-1));
    EXPECT_EQ(list.Entries(), (Entries{"/c", "/a"}));
}

TEST(RecentFileList, StoredEntriesSkipEmptiesAndRepeatsAndKeepAtMostTheSize)
{
    CRecentFileList list(3);
    // The first of two equal paths stays. Skipped entries use no room, so /c still fits and /d is
    // the one left out.
    list.SetEntries({"", "/a", "/b", "/a", "", "/c", "/d"});
    EXPECT_EQ(list.Entries(), (Entries{"/a", "/b", "/c"}));
    list.SetEntries({});
    EXPECT_TRUE(list.Entries().empty());
}
