#include "app/ProjectData.h"

#include <gtest/gtest.h>

namespace {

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
