// The "Animation" window: its frames (screenshots in TestOutputDir()), Play through every stored
// step, Pause with "Resume", Faster and Slower, and the storm box.

#include "../../exchange/cad/LongSectionNetwork.h"
#include "TextBoxDC.h"

#include "exchange/cad/Globals.h"
#include "rainfall/Storm.h"
#include "support/DialogTestHelpers.h"
#include "view/ui/AnimationDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>

#include <memory>

namespace {

class AnimationDlgTest : public LongSectionNetworkTest {
protected:
    void SetUp() override
    {
        LongSectionNetworkTest::SetUp();
        documentList = g_ShapeList;
        g_ShapeList = &list;
        for (int i = 0; i < 2; ++i) {
            storms.push_back(std::make_unique<CStorm>(30.0f, 5.0f));
            storms.back()->m_Name = "Storm " + std::to_string(i + 1);
            storms.back()->m_StorageStep = 5.0f * (i + 1);
            g_RunStorms.AddTail(storms.back().get());
        }
        g_RunStormCount = 2;
        g_StepCounts = {kSteps, kSteps};
        g_ResultsAvailable = 1;
        // Water rising through the route step by step, and standing in the pits.
        for (CPipe* pipe : {pa, pb}) {
            pipe->m_ReachCount = 1;
            for (int storm = 0; storm < 2; ++storm) {
                auto* levels = new float[2 * (kSteps + 1)];
                for (int n = 0; n <= kSteps; ++n) {
                    levels[2 * n] = pipe->m_UpstreamInvert + 0.05f * n;
                    levels[2 * n + 1] = pipe->m_DownstreamInvert + 0.08f * n;
                }
                pipe->m_LevelSeriesPerStorm.AddTail(levels);
            }
        }
        for (Node* node : {static_cast<Node*>(a), static_cast<Node*>(b), out}) {
            for (int storm = 0; storm < 2; ++storm) {
                auto* levels = new float[kSteps + 1];
                for (int n = 0; n <= kSteps; ++n) levels[n] = 9.5f + 0.15f * n;
                node->m_LevelSeriesPerStorm.AddTail(levels);
                node->m_SeriesCPerStorm.AddTail(new float[kSteps + 1]());
            }
        }
        data.m_Route.AddTail(pa);
        data.m_Route.AddTail(pb);
        data.m_RouteLength = 90.0f;
        data.m_ScaleRatio = 10.0f;
        data.m_HighLevel = 12.5f;
        data.m_Datum = 8.0f;
        data.m_BottomNode = out;
        data.m_Caption = "Animation from A to Out";
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_RunStormCount = 0;
        g_StepCounts.clear();
        g_ShapeList = documentList;
        LongSectionNetworkTest::TearDown();
    }
    // Lets the timer run until the condition holds (at most two seconds).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    static constexpr int kSteps = 6;
    std::vector<std::unique_ptr<CStorm>> storms;
    shapelist* documentList = nullptr;
    CAnimationData data{nullptr};
};

TEST_F(AnimationDlgTest, OpensOnTheFirstStormAndDrawsFrames)
{
    CAnimation dialog(data);
    EXPECT_EQ(dialog.windowTitle(), "Animation from A to Out");
    EXPECT_EQ(GetItemText(&dialog, 105), "Storm 1");
    EXPECT_FLOAT_EQ(data.m_TimeStep, 5.0f);
    EXPECT_DOUBLE_EQ(g_DxfScreenScale, 100.0);  // 90 x 1000 > 32000, 90 x 100 = 9000
    for (int id : {1486, 1487, 1488, 1489}) EXPECT_FALSE(DialogItem(&dialog, id)->isEnabled()) << id;
    dialog.show();
    QApplication::processEvents();
    SaveDialogScreenshot(dialog, "CAnimation-frame0");
    data.m_FrameIndex = 4;
    EXPECT_TRUE(dialog.DrawFrame());
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CAnimation-frame4.png"));
    EXPECT_EQ(g_DxfScreenDC, nullptr);
    // Another storm keeps the frame and takes its time step.
    qobject_cast<QComboBox*>(DialogItem(&dialog, 105))->setCurrentIndex(1);
    EXPECT_EQ(data.m_FrameIndex, 4);
    EXPECT_FLOAT_EQ(data.m_TimeStep, 10.0f);
    EXPECT_EQ(a->m_LevelSeries, a->m_LevelSeriesPerStorm.GetAt(a->m_LevelSeriesPerStorm.FindIndex(1)));
    dialog.reject();
}

TEST_F(AnimationDlgTest, TheTimeOfTheFrameIsLegible)
{
    // The route's text height (90 m ÷ 120 = 0.75 m) is a few pixels on the screen: about 6 of a
    // drawing area some 900 pixels wide showing 99 m. The time is written at least as large as the
    // window's own text, and wholly inside the picture.
    CAnimation dialog(data);
    dialog.show();
    QApplication::processEvents();
    QWidget* area = dialog.findChild<QWidget*>("277");
    ASSERT_NE(area, nullptr);
    data.m_FrameIndex = 3;
    for (const QSize size : {area->size(), QSize(1600, 500), QSize(500, 300)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        CTextBoxDC dc(size.width(), size.height());
        ASSERT_TRUE(dialog.DrawFrame(dc));
        const CTextBoxDC::DrawnText* time = dc.Find("T = 15 minutes");
        ASSERT_NE(time, nullptr);
        EXPECT_GE(time->pixelSize, 10);
        EXPECT_GE(time->box.height(), QFontMetrics(dialog.font()).height() - 1);
        EXPECT_TRUE(dc.ImageRect().contains(time->box));
        if (size == area->size()) dc.Image().save(QString::fromStdString(TestOutputDir() + "/CAnimation-time.png"));
    }
    dialog.reject();
}

TEST_F(AnimationDlgTest, PlayRunsToTheEndAndPauseResumesWhereItStopped)
{
    CAnimation dialog(data);
    dialog.show();
    QApplication::processEvents();
    ClickItem(&dialog, 1485);
    EXPECT_TRUE(dialog.IsPlaying());
    EXPECT_FALSE(DialogItem(&dialog, 1485)->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return data.m_FrameIndex >= 3; }));
    ClickItem(&dialog, 1486);
    const int paused = data.m_FrameIndex;
    EXPECT_EQ(GetItemText(&dialog, 1485), "Resume");
    EXPECT_FALSE(dialog.IsPlaying());
    QApplication::processEvents();
    EXPECT_EQ(data.m_FrameIndex, paused);
    // Resume plays the rest; after the last frame the index is back at 0 and Restart stays on.
    ClickItem(&dialog, 1485);
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsPlaying(); }));
    EXPECT_EQ(data.m_FrameIndex, 0);
    EXPECT_TRUE(DialogItem(&dialog, 1485)->isEnabled());
    EXPECT_TRUE(DialogItem(&dialog, 1487)->isEnabled());
    EXPECT_FALSE(DialogItem(&dialog, 1486)->isEnabled());
    dialog.reject();
}

TEST_F(AnimationDlgTest, FasterAndSlowerChangeTheWaitBetweenFrames)
{
    CAnimation dialog(data);
    data.m_Speed = 2.0f;
    EXPECT_EQ(data.FrameWaitMilliseconds(), 20);
    dialog.Faster();
    dialog.Faster();
    EXPECT_FLOAT_EQ(data.m_Speed, 8.0f);
    EXPECT_EQ(data.FrameWaitMilliseconds(), 5);
    dialog.Slower();
    EXPECT_EQ(data.FrameWaitMilliseconds(), 10);
    // A frame index beyond the storm's frames: Play ends at once and starts again from 0.
    data.m_FrameIndex = 99;
    dialog.Play();
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_EQ(data.m_FrameIndex, 0);
    dialog.reject();
}

} // namespace
