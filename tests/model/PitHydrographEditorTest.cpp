// The editing of a node's own inflow hydrograph: storing the fields and pasting a flow table.

#include "model/PitHydrographEditor.h"

#include "model/Node.h"

#include "platform/Scripted.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PitHydrographEditing : public ::testing::Test {
protected:
    PitHydrographEditing() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        m_Hydrograph.m_Pattern = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        m_Editor.OpenHydrograph(m_Hydrograph, 0);
    }
    std::vector<float> Pattern() const { return m_Hydrograph.m_Pattern; }

    CScriptedServices m_Services;
    ScopedServices m_Use;
    CStorm m_Hydrograph{30.0f, 5.0f};
    CPitHydrographEditor m_Editor;
};

TEST_F(PitHydrographEditing, PasteOfFourRowsGivesThreePeriods)
{
    // Rows (0, 0), (5, 0.2), (10, 0.1), (15, 0): step 5, duration (4 - 1) x 5 = 15, three periods
    // 0, 0.2, 0.1; the last row is the end of the hydrograph.
    ASSERT_TRUE(m_Editor.PasteHydrograph(std::string("0\t0\r\n5\t0.2\r\n10\t0.1\r\n15\t0\r\n")));
    EXPECT_EQ(0, m_Services.Messages().Count());
    EXPECT_FLOAT_EQ(5.0f, m_Hydrograph.m_PatternStep);
    EXPECT_FLOAT_EQ(15.0f, m_Hydrograph.m_Duration);
    EXPECT_EQ(3, m_Editor.PeriodCount());
    ASSERT_GE(m_Hydrograph.m_Pattern.size(), 3u);
    EXPECT_FLOAT_EQ(0.0f, m_Hydrograph.m_Pattern[0]);
    EXPECT_FLOAT_EQ(0.2f, m_Hydrograph.m_Pattern[1]);
    EXPECT_FLOAT_EQ(0.1f, m_Hydrograph.m_Pattern[2]);
    EXPECT_EQ(1, m_Editor.m_Changed);
    EXPECT_EQ(1, m_Editor.m_CurrentPeriod);
    // The next store keeps the three periods and the point at the end time, which the runs read
    // at t = duration.
    m_Editor.StoreFields(m_Editor.CurrentFields());
    EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 0.1f, 0.0f}), Pattern());
}

TEST_F(PitHydrographEditing, ARunReadsAStoredHydrographUpToItsEnd)
{
    ASSERT_TRUE(m_Editor.PasteHydrograph(std::string("0\t0\r\n5\t0.2\r\n10\t0.1\r\n15\t0\r\n")));
    m_Editor.StoreFields(m_Editor.CurrentFields());
    Node node;
    node.m_InflowHydrograph = m_Hydrograph;
    // At 7.5 minutes halfway between 0.2 and 0.1; at the end time, 15 minutes, the end point.
    EXPECT_NEAR(0.15f, node.GetInflowHydrographValue(3, 2.5f), 1e-6f);
    EXPECT_NO_THROW(EXPECT_FLOAT_EQ(0.0f, node.GetInflowHydrographValue(3, 5.0f)));
}

TEST_F(PitHydrographEditing, RefusedPastesLeaveTheHydrographAsItWas)
{
    struct Case {
        const char* clipboard;
        const char* message;
    };
    const std::string notRecognised = kHydrographPasteNotRecognised;
    const Case cases[] = {
        {"1\t0\r\n6\t0.2\r\n11\t0.1\r\n", kHydrographPasteStartAtZero},
        {"0\t0\r\n5\t0.2\r\n11\t0.1\r\n", kHydrographPasteConstantStep},
        {"0\t0\r\n5\t0.2\r\n", kHydrographPasteTooFewRows},
        {"0\t0\r\n5\t10000\r\n10\t0.1\r\n", kHydrographPasteNotRecognised},  // flow above 9999
        {"0\t0\r\n5\t-0.2\r\n10\t0.1\r\n", kHydrographPasteNotRecognised},  // a negative flow
        {"", kHydrographPasteEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        m_Services.Messages().Clear();
        EXPECT_FALSE(m_Editor.PasteHydrograph(std::string(c.clipboard)));
        ASSERT_EQ(1, m_Services.Messages().Count());
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        EXPECT_EQ("Error", m_Services.Messages().Last().caption);
        EXPECT_FLOAT_EQ(30.0f, m_Hydrograph.m_Duration);
        EXPECT_FLOAT_EQ(5.0f, m_Hydrograph.m_PatternStep);
        EXPECT_EQ(7u, m_Hydrograph.m_Pattern.size());
    }
    m_Services.Messages().Clear();
    EXPECT_FALSE(m_Editor.PasteHydrograph(std::nullopt));
    EXPECT_EQ(kHydrographPasteEmpty, m_Services.Messages().Last().text);
}

TEST_F(PitHydrographEditing, TimesWithinAThousandthOfTheStepAreAccepted)
{
    ASSERT_TRUE(m_Editor.PasteHydrograph(std::string("0\t0\r\n5\t0.3\r\n10.0005\t0.1\r\n")));
    EXPECT_FLOAT_EQ(10.0f, m_Hydrograph.m_Duration);
    EXPECT_EQ(2, m_Editor.PeriodCount());
}

TEST_F(PitHydrographEditing, ALongTimeCellIsReadWhole)
{
    // The second row's time is the step however long its cell: 60 characters of "0" before the 5.
    const std::string longFive = std::string(60, '0') + "5";
    ASSERT_TRUE(m_Editor.PasteHydrograph("0\t0\r\n" + longFive + "\t0.2\r\n10\t0.1\r\n"));
    EXPECT_FLOAT_EQ(5.0f, m_Hydrograph.m_PatternStep);
}

TEST_F(PitHydrographEditing, AHalvedStepDoublesThePeriodsAndReturnsToPeriodOne)
{
    m_Editor.m_CurrentPeriod = 4;
    HydrographFieldValues values = m_Editor.CurrentFields();
    values.step = 2.5f;
    m_Editor.StoreFields(values);
    // int(30 / 2.5 + 0.999) = 12 periods, new ones 0, and the end point.
    EXPECT_EQ(12, m_Editor.PeriodCount());
    EXPECT_EQ(13u, m_Hydrograph.m_Pattern.size());
    EXPECT_EQ(1, m_Editor.m_CurrentPeriod);
    EXPECT_FLOAT_EQ(2.5f, m_Hydrograph.m_PatternStep);
    EXPECT_EQ("xyz", m_Hydrograph.m_Name);
    EXPECT_EQ(1, m_Editor.m_Changed);
}

TEST_F(PitHydrographEditing, StoringTheFlowOfTheCurrentPeriod)
{
    m_Editor.m_CurrentPeriod = 3;
    HydrographFieldValues values = m_Editor.CurrentFields();
    values.flow = 0.45f;
    values.comments = "from the upstream estate";
    m_Editor.StoreFields(values);
    EXPECT_FLOAT_EQ(0.45f, m_Hydrograph.m_Pattern[2]);
    EXPECT_EQ("from the upstream estate", m_Hydrograph.m_Description);
    EXPECT_EQ(3, m_Editor.m_CurrentPeriod);
    // A duration of 5 minutes keeps one period and the end point: period 3 lies beyond them, so
    // period 1 becomes current.
    values = m_Editor.CurrentFields();
    values.duration = 5.0f;
    m_Editor.StoreFields(values);
    EXPECT_EQ(1, m_Editor.m_CurrentPeriod);
    EXPECT_EQ(2u, m_Hydrograph.m_Pattern.size());
}

TEST_F(PitHydrographEditing, UnchangedFieldsAreNoChange)
{
    m_Editor.StoreFields(m_Editor.CurrentFields());
    EXPECT_EQ(0, m_Editor.m_Changed);
    HydrographFieldValues values = m_Editor.CurrentFields();
    values.flowEnters = 1;
    m_Editor.StoreFields(values);
    EXPECT_EQ(1, m_Editor.m_Changed);
}

} // namespace
