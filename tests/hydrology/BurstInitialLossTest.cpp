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
    "1200,81,82,83,84,85,86\r\n"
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
        {"2 hour", "1%", -1.0},    // no 120-minute row: the 1200-minute row is not it
        {"1200 min", "1%", 86.0},
        {"20 hour", "50%", 81.0},
    };
    // The same table with LF line ends, as a text pasted on Linux holds it.
    std::string lfTable = kTable;
    for (std::size_t at = lfTable.find("\r\n"); at != std::string::npos; at = lfTable.find("\r\n", at))
        lfTable.erase(at, 1);
    for (const std::string& table : {std::string(kTable), lfTable}) {
        SCOPED_TRACE(table.find('\r') == std::string::npos ? "LF" : "CR LF");
        CContinuingLossModel model(9);
        model.m_PerviousInitialLoss = table;
        for (const Case& c : cases) {
            CStorm storm;
            storm.m_DurationText = c.duration;
            storm.m_Aep = c.aep;
            EXPECT_DOUBLE_EQ(c.expected, model.LookUpBurstInitialLoss(storm)) << c.duration << " " << c.aep;
        }
    }
}

TEST(BurstInitialLoss, ShorterDurationIsNoPrefixOfALongerRow)
{
    // Without a 60-minute row a storm of an hour or less finds nothing, not the 600-minute row.
    CContinuingLossModel model(9);
    model.m_PerviousInitialLoss = "[BURSTIL]\r\nDuration (min),50,20,10,5,2,1\r\n600,31,32,33,34,35,36\r\n";
    CStorm storm;
    storm.m_DurationText = "25 min";
    storm.m_Aep = "1%";
    EXPECT_EQ(-1.0, model.LookUpBurstInitialLoss(storm));
    storm.m_DurationText = "10 hour";
    EXPECT_EQ(36.0, model.LookUpBurstInitialLoss(storm));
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
