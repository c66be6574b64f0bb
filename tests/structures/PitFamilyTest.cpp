/*
 * Checks when a size's inlet tables gain a leading zero point, which size a family returns on
 * removal, and what a copied size keeps.
 */
#include "structures/PitFamily.h"

#include <gtest/gtest.h>

namespace {

TEST(PitFamilyTest, PrependZeroPoint)
{
    struct Case { std::vector<float> x, y, expectX, expectY; };
    // Only a first point clearly off zero gets one put before it: 0.01 does, 0.00005 already
    // counts as zero, and an empty table stays empty.
    const std::vector<Case> cases = {
        {{}, {}, {}, {}},
        {{0.00005f}, {0.00003f}, {0.00005f}, {0.00003f}},
        {{0.01f, 0.05f}, {0.01f, 0.04f}, {0.0f, 0.01f, 0.05f}, {0.0f, 0.01f, 0.04f}},
    };
    for (const Case& c : cases) {
        CPitSize size;
        size.m_OnGradeFlow = c.x;
        size.m_OnGradeCaptured = c.y;
        size.m_SagDepth = c.x;
        size.m_SagCapacity = c.y;
        size.PrependZeroPoint();
        size.PrependZeroPoint(); // a second call changes nothing
        EXPECT_EQ(size.m_OnGradeFlow, c.expectX);
        EXPECT_EQ(size.m_OnGradeCaptured, c.expectY);
        EXPECT_EQ(size.m_SagDepth, c.expectX);
        EXPECT_EQ(size.m_SagCapacity, c.expectY);
    }
}

TEST(PitFamilyTest, RemoveAndAppendSizes)
{
    CPitFamily family;
    for (const char* name : {"A", "B", "C"}) {
        auto size = std::make_unique<CPitSize>();
        size->m_Name = name;
        family.AppendSize(std::move(size));
    }
    CPitSize* b = family.GetSize(1);
    // Removing the last size, C, returns B before it; removing A from the front further down
    // returns B, the size after it.
    EXPECT_EQ(family.RemoveSize(family.GetSize(2)), b);
    family.AppendSize(std::make_unique<CPitSize>());
    EXPECT_EQ(family.GetSize(2)->m_Name, "");
    EXPECT_EQ(family.RemoveSize(family.GetSize(0)), b);
    // B goes here, so the unnamed size is the last one left and its removal returns null.
    family.RemoveSize(family.GetSize(0));
    EXPECT_EQ(family.RemoveSize(family.GetSize(0)), nullptr);
    EXPECT_EQ(family.GetSizeCount(), 0);
    EXPECT_EQ(family.RemoveSize(nullptr), nullptr);

    CPitSize source;
    source.m_Name = "S";
    source.m_SagDepth = {0.1f};
    source.m_SagCapacity = {0.2f};
    // Only the sag table is filled, so the two counts must differ.
    const CPitSize copy(source);
    EXPECT_EQ(copy.m_Name, "S");
    EXPECT_EQ(copy.GetSagCount(), 1);
    EXPECT_EQ(copy.GetOnGradeCount(), 0);
}

} // namespace
