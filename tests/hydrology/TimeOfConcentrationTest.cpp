// Overland-flow and gutter times of one part of a sub-catchment.

#include "hydrology/TimeOfConcentration.h"

#include <gtest/gtest.h>

TEST(TimeOfConcentration, WorkedExamples)
{
    // 107 x 0.02 x 50^0.333 / 2^0.2
    EXPECT_NEAR(FriendTime(0.02f, 50.0f, 2.0f), 6.85f, 0.005f);
    // 6.94 x (0.015 x 50)^0.6 / (50^0.4 x 0.02^0.3)
    EXPECT_NEAR(KinematicWaveTime(0.015f, 50.0f, 50.0f, 2.0f), 3.95f, 0.005f);
    // 120 m at 1 % with a flow factor of 12: 120 / 12 / 0.1 / 60
    EXPECT_NEAR(GutterTime(120.0f, 1.0f, 12.0f), 1.6667f, 0.0001f);
}

TEST(TimeOfConcentration, ExponentIsTheSinglePrecisionConstantNotOneThird)
{
    // 1000^0.333 = 9.977, not 10
    EXPECT_NEAR(FriendTime(1.0f / 107.0f, 1000.0f, 1.0f), 9.977f, 0.001f);
}

TEST(TimeOfConcentration, ANegativeGutterSlopeAddsNoTimeRatherThanNaN)
{
    EXPECT_EQ(GutterTime(100.0f, -1.0f, 12.0f), 0.0f);
}
