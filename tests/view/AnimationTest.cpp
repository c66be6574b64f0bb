// View / Animation without its window: the refusal without a full unsteady run, the route asked
// for again after a bad answer, the speed kept in the project, the screen scale and the plan's
// storm given back when the animation closes.

#include "../exchange/cad/LongSectionNetwork.h"

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/cad/Globals.h"
#include "view/Animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class AnimationTest : public LongSectionDocumentTest {
protected:
    void SetUp() override
    {
        LongSectionDocumentTest::SetUp();
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        // Two storms of results: every node's level series per storm (3 steps).
        for (Node* node : {static_cast<Node*>(a), static_cast<Node*>(b), out}) {
            for (int storm = 0; storm < 2; ++storm) {
                node->m_LevelSeriesPerStorm.AddTail(new float[3]{10.0f + storm, 10.0f, 10.0f});
                node->m_SeriesCPerStorm.AddTail(new float[3]{0.0f, 0.0f, 0.0f});
            }
        }
        g_ResultsAvailable = 1;
        g_RunStormCount = 2;
        g_DisplayedStormIndex = 0;
        list.SelectStormResults(0);
    }
    void TearDown() override
    {
        g_UnsteadyHydraulics = 0;
        g_RunStormCount = 0;
        LongSectionDocumentTest::TearDown();
    }
    // The route dialog answers with the names in turn (Cancel when they are used up).
    void AnswerRoutes(std::vector<std::pair<std::string, std::string>> answers)
    {
        auto queue = std::make_shared<std::vector<std::pair<std::string, std::string>>>(std::move(answers));
        services.Dialogs().RegisterDialog("CAddLongSection", [this, queue](CDialogData& data) {
            auto& ask = static_cast<CAddLongSectionData&>(data);
            asked.push_back(ask.m_FromName + "|" + ask.m_ToName + "|" + ask.m_Caption + "|" +
                            std::to_string(ask.m_AnyConduit));
            if (queue->empty()) return IDCANCEL;
            ask.m_FromName = queue->front().first;
            ask.m_ToName = queue->front().second;
            queue->erase(queue->begin());
            return IDOK;
        });
    }

    std::vector<std::string> asked;
};

TEST(AnimationScreenScale, KeepsTheRouteWithin32000)
{
    EXPECT_DOUBLE_EQ(ComputeAnimationScreenScale(500.0f), 10.0);  // 500 x 100 = 50000 > 32000
    EXPECT_DOUBLE_EQ(ComputeAnimationScreenScale(25.0f), 1000.0);
    EXPECT_DOUBLE_EQ(ComputeAnimationScreenScale(32.0f), 1000.0);  // 32000 is within
}

TEST_F(AnimationTest, OnlyAfterAFullUnsteadyRun)
{
    for (auto [unsteady, lite] : {std::pair{0, 0}, std::pair{1, 1}}) {
        g_UnsteadyHydraulics = unsteady;
        g_LiteHydraulics = lite;
        RunAnimationCommand(document.get());
    }
    EXPECT_EQ(services.Messages().Texts(),
              (std::vector<std::string>{"Animation is only available after a premium model run.",
                                        "Animation is only available after a premium model run."}));
    EXPECT_TRUE(services.Dialogs().DialogsRun().empty());
}

TEST_F(AnimationTest, BadRouteIsAskedForAgainWithTheNamesForgotten)
{
    AnswerRoutes({{"B", "A"}});  // B is below A: no route; then Cancel
    document->m_AnimationFromName = "A";
    document->m_AnimationToName = "Out";
    RunAnimationCommand(document.get());
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"There is a problem with this path.  Must be able to find a path from start to "
                                       "finish via pipes and channels (not overflow routes)."});
    EXPECT_EQ(asked, (std::vector<std::string>{"A|Out|Animation Route|1", "||Animation Route|1"}));
    EXPECT_TRUE(document->m_AnimationFromName.empty());
}

TEST_F(AnimationTest, PlaysTheRouteKeepsTheSpeedAndGivesThePlanItsStormBack)
{
    AnswerRoutes({{"A", "Out"}});
    g_AnimationSpeed = 2.0f;
    CAnimationData seen(nullptr);
    services.Dialogs().RegisterDialog("CAnimation", [&seen](CDialogData& data) {
        auto& animation = static_cast<CAnimationData&>(data);
        animation.Initialise();
        animation.SelectStorm(1);  // the person chose the second storm
        animation.m_Speed *= 4.0f; // Faster twice
        seen.m_Caption = animation.m_Caption;
        seen.m_RouteLength = animation.m_RouteLength;
        seen.m_WindowWidth = animation.m_WindowWidth;
        seen.m_Speed = animation.FrameWaitMilliseconds();
        return IDCANCEL;
    });
    RunAnimationCommand(document.get());
    EXPECT_EQ(seen.m_Caption, "Animation from A to Out");
    EXPECT_FLOAT_EQ(seen.m_RouteLength, 90.0f);
    EXPECT_DOUBLE_EQ(seen.m_WindowWidth, 99.0);  // 1.1 x 90
    EXPECT_FLOAT_EQ(seen.m_Speed, 5.0f);         // 40 / 8 ms a frame
    EXPECT_FLOAT_EQ(g_AnimationSpeed, 8.0f);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->m_AnimationFromName, "A");
    // The plan shows storm 0 again: every node's current levels are its first storm's.
    EXPECT_EQ(a->m_LevelSeries, a->m_LevelSeriesPerStorm.GetHead());
    EXPECT_FLOAT_EQ(a->m_LevelSeries[0], 10.0f);
}

} // namespace
