#include "hydrology/LossModel.h"

#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kTable =
    "[STARTDATA]\r\n"
    "60,99,99,99,99,99,99\r\n"
    "[BURSTIL]\r\n"
    "Duration (min),50,20,10,5,2,1\r\n"
    "60,11,12,13,14,15,16\r\n"
    "90,21,22,23,24,25,26\r\n"
    "600,31,32,33,34,35,36\r\n"
    "720,41,42\r\n"
    "[BURSTIL_META]\r\n"
    "1440,51,52,53,54,55,56\r\n";

TEST(BurstInitialLoss, LookUpByDurationAndAep)
{
    struct Case {
        const char* duration;
        const char* aep;
        double expected;
    };
    const Case cases[] = {
        {"25 min", "1%", 16.0},    // below an hour: the 60-minute row
        {"60 min", "5%", 14.0},
        {"1.5 hour", "0.2EY", 22.0},
        {"90 min", "1EY", 21.0},
        {"90 min", "50%", 21.0},
        {"90 min", "20%", 22.0},
        {"90 min", "10%", 23.0},
        {"90 min", "2%", 25.0},
        {"10 hour", "5%", 34.0},   // "600" and not the 60-minute row
        {"720 min", "1%", -1.0},   // the row has no such column
        {"1440 min", "1%", -1.0},  // beyond the end of the section
        {"120 min", "1%", -1.0},
    };
    CContinuingLossModel model(9);
    model.m_PerviousInitialLoss = kTable;
    for (const Case& c : cases) {
        CStorm storm;
        storm.m_DurationText = c.duration;
        storm.m_Aep = c.aep;
        EXPECT_DOUBLE_EQ(c.expected, model.LookUpBurstInitialLoss(storm)) << c.duration << " " << c.aep;
    }
}

TEST(BurstInitialLoss, TableWithoutSectionFindsNothing)
{
    CContinuingLossModel model(9);
    model.m_PerviousInitialLoss = "60,11,12,13,14,15,16\r\n";
    CStorm storm;
    storm.m_DurationText = "60 min";
    storm.m_Aep = "50%";
    EXPECT_EQ(-1.0, model.LookUpBurstInitialLoss(storm));
}

} // namespace
