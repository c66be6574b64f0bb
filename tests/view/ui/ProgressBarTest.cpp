// The runs' progress control in a pane of the status bar, offscreen: where it is placed for a size
// and a label, the pane's text while it shows and after it goes, stepping, a status bar that is
// missing or goes first; and the program's progress service built on it, also called from a worker
// thread as a run calls it.

#include "app/ui/MainFrame.h"
#include "view/ui/ProgressBar.h"
#include "view/ui/StatusBarProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Bar = std::make_unique<QStatusBar>();
        m_Bar->setSizeGripEnabled(false);
        m_Bar->setContentsMargins(0, 0, 0, 0);
        m_Bar->resize(400, 30);
        m_Bar->show();
        // The pane of these tests: the whole message area of the bar.
        ASSERT_EQ(m_Bar->contentsRect(), QRect(0, 0, 400, 30));
    }
    void TearDown() override { g_StatusBar = nullptr; }

    std::unique_ptr<QStatusBar> m_Bar;
};

TEST_F(ProgressBarTest, FullSizeWithoutALabelFillsThePaneButATenthAtTopAndBottom)
{
    CProgressBar bar(QString(), 100, 100, true, 0, m_Bar.get());
    ASSERT_TRUE(bar.HasWindow());
    // 30 / 10 = 3 off the top and the bottom: from y 3 to 27; x 0 to 400.
    EXPECT_EQ(bar.geometry(), QRect(0, 3, 400, 24));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.parentWidget(), m_Bar.get());
    EXPECT_EQ(bar.objectName(), "1");
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.GetStep(), 1);
    EXPECT_TRUE(bar.IsSmooth());
}

TEST_F(ProgressBarTest, ALabelPutsTheBarAfterItAndFourBlanksAndSizeTakesItsShareOfTheRest)
{
    const QString label = "Setting up the model. Please wait...";
    CProgressBar bar(label, 50, 100, false, 0, m_Bar.get());
    // left = width of the label + 4 blanks in the status bar's font; the bar takes 50 % of the
    // rest: right = 400 - (100 - 50) × (400 - left) / 100, in whole pixels.
    const QFontMetrics metrics(m_Bar->font());
    const int left = metrics.horizontalAdvance(label) + 4 * metrics.horizontalAdvance(' ');
    const int right = 400 - 50 * (400 - left) / 100;
    EXPECT_EQ(bar.geometry(), QRect(left, 3, right - left, 24));
    // The label is the pane's text while the bar shows.
    EXPECT_EQ(m_Bar->currentMessage(), label);
    EXPECT_FALSE(bar.IsSmooth());

    // A new label moves the bar; the status bar growing to 600 moves it too.
    bar.SetText("Run");
    const int left2 = metrics.horizontalAdvance("Run") + 4 * metrics.horizontalAdvance(' ');
    EXPECT_EQ(bar.geometry().left(), left2);
    EXPECT_EQ(m_Bar->currentMessage(), "Run");
    m_Bar->resize(600, 30);
    EXPECT_EQ(bar.geometry(), QRect(left2, 3, 600 - 50 * (600 - left2) / 100 - left2, 24));
}

TEST_F(ProgressBarTest, ClearingPaneZeroShowsTheIdleMessageAndAnotherPaneGetsItsTextBack)
{
    m_Bar->showMessage("Results of Analysis");
    {
        CProgressBar bar("Running", 50, 100, false, 0, m_Bar.get());
        EXPECT_EQ(m_Bar->currentMessage(), "Running");
        bar.Clear();
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(m_Bar->currentMessage(), CMainFrame::kIdleMessage);
    }

    // Pane 1: the status bar's first label. Its rectangle is the label's.
    auto* pane = new QLabel("NUM");
    m_Bar->addPermanentWidget(pane);
    m_Bar->resize(401, 30); // lays the panes out
    m_Bar->resize(400, 30);
    m_Bar->showMessage("Message");
    {
        CProgressBar bar(QString(), 100, 10, true, 1, m_Bar.get());
        ASSERT_TRUE(bar.HasWindow());
        const QRect r = pane->geometry();
        EXPECT_EQ(bar.geometry(), QRect(r.left(), r.top() + r.height() / 10, r.width(),
                                        r.height() - 2 * (r.height() / 10)));
        EXPECT_EQ(pane->text(), "");
        // Pane 0 now ends where the label begins.
        CProgressBar inMessage(QString(), 100, 10, true, 0, m_Bar.get());
        EXPECT_EQ(inMessage.geometry().right() + 1, r.left());
    }
    // Destroying a control clears it: pane 1 reads "NUM" again.
    EXPECT_EQ(pane->text(), "NUM");
    EXPECT_EQ(m_Bar->currentMessage(), CMainFrame::kIdleMessage);
}

TEST_F(ProgressBarTest, SteppingAHiddenBarShowsItAndAStepPastTheEndStartsOver)
{
    CProgressBar bar(QString(), 100, 3, true, 0, m_Bar.get());
    bar.hide();
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.value(), 1);
    bar.hide();
    EXPECT_EQ(bar.SetStep(2), 1);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.StepIt(), 1);
    EXPECT_EQ(bar.value(), 3);
    // 3 + 2 passes the upper end 3: back to the lower end.
    bar.StepIt();
    EXPECT_EQ(bar.value(), 0);

    // A step after Clear shows the bar with its label as the pane's text again.
    bar.SetText("Running");
    bar.Clear();
    EXPECT_EQ(m_Bar->currentMessage(), CMainFrame::kIdleMessage);
    bar.StepIt();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(m_Bar->currentMessage(), "Running");
}

TEST_F(ProgressBarTest, WithoutAStatusBarOrAPaneNothingIsMadeAndEveryOperationAnswersZero)
{
    g_StatusBar = nullptr;
    CProgressBar none("Running", 50, 100, false, 0, nullptr);
    EXPECT_FALSE(none.HasWindow());
    EXPECT_EQ(none.Create("Running", 50, 100, false, 0), 0);
    EXPECT_EQ(none.SetText("x"), 0);
    EXPECT_EQ(none.SetRange(0, 10, 1), 0);
    EXPECT_EQ(none.SetStep(3), 0);
    EXPECT_EQ(none.StepIt(), 0);
    none.Clear();
    EXPECT_TRUE(none.isHidden());

    // The status bar has no pane 1.
    CProgressBar missingPane(QString(), 100, 10, true, 1, m_Bar.get());
    EXPECT_FALSE(missingPane.HasWindow());

    // Without a status bar of its own the control takes the main frame's.
    g_StatusBar = m_Bar.get();
    CProgressBar framed;
    EXPECT_EQ(framed.Create("Running", 50, 100, false, 0), 1);
    EXPECT_EQ(framed.parentWidget(), m_Bar.get());
    // Made once only.
    EXPECT_EQ(framed.Create("Again", 50, 100, false, 0), 0);
}

TEST_F(ProgressBarTest, AStatusBarThatGoesFirstTakesTheControlWithIt)
{
    QPointer<CProgressBar> bar = new CProgressBar("Running", 50, 100, false, 0, m_Bar.get());
    m_Bar.reset();
    EXPECT_TRUE(bar.isNull());
}

TEST(StatusBarProgressTest, TextsProgressControlAndEscape)
{
    QMainWindow frame;
    frame.statusBar()->setSizeGripEnabled(false);
    frame.resize(600, 300);
    frame.show();
    g_StatusBar = frame.statusBar();
    CStatusBarProgress progress;

    progress.SetStatusText("Press F1 for help.");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Press F1 for help.");

    // The run's control: label, 50 %, 0 to 100, in blocks, pane 0.
    ASSERT_TRUE(progress.CreateProgressBar("Setting up the model. Please wait...", 50, 100, false, 0));
    CProgressBar* bar = progress.ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame.statusBar()->findChild<CProgressBar*>("1"), bar);
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Setting up the model. Please wait...");
    progress.SetProgressBarText("Running hydraulics for 1 storm, 5% complete.  Press ESC to terminate run.");
    progress.StepProgressBar();
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(frame.statusBar()->currentMessage(),
              "Running hydraulics for 1 storm, 5% complete.  Press ESC to terminate run.");
    // Per mille on the control's range: 500 of 1000 is 50 of 100.
    progress.SetProgress(500);
    EXPECT_EQ(bar->value(), 50);
    progress.ClearProgressBar();
    EXPECT_EQ(progress.ProgressBar(), nullptr);
    EXPECT_EQ(frame.statusBar()->currentMessage(), CMainFrame::kIdleMessage);
    progress.StepProgressBar(); // nothing to step
    EXPECT_EQ(frame.statusBar()->findChild<CProgressBar*>(), nullptr);

    // Without a run's control: one over the whole message pane, 0 to 1000; a negative value takes
    // it away.
    progress.SetProgress(250);
    ASSERT_NE(progress.ProgressBar(), nullptr);
    EXPECT_EQ(progress.ProgressBar()->value(), 250);
    progress.SetProgress(-1);
    EXPECT_EQ(progress.ProgressBar(), nullptr);

    EXPECT_FALSE(progress.CheckEscape());
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(progress.CheckEscape());
    EXPECT_FALSE(progress.CheckEscape());
    QTest::keyClick(&frame, Qt::Key_A);
    EXPECT_FALSE(progress.CheckEscape());
    g_StatusBar = nullptr;
}

TEST(StatusBarProgressTest, ARunOnAWorkerThreadDrivesTheControlOnTheUserInterfaceThread)
{
    QMainWindow frame;
    frame.resize(600, 300);
    frame.show();
    CStatusBarProgress progress(frame.statusBar());
    std::atomic<bool> created{false};
    std::atomic<bool> done{false};
    std::thread run([&] {
        created = progress.CreateProgressBar("Setting up the model. Please wait...", 50, 100, false, 0);
        for (int i = 0; i < 3; ++i) progress.StepProgressBar();
        progress.SetProgressBarText("Finished 2 of 4 storms.");
        progress.SetStatusText("Results of Full Unsteady Hydraulic Analysis for major storms");
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    run.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(created);
    ASSERT_NE(progress.ProgressBar(), nullptr);
    EXPECT_EQ(progress.ProgressBar()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(progress.ProgressBar()->value(), 3);
    EXPECT_EQ(progress.ProgressBar()->GetLabel(), "Finished 2 of 4 storms.");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Results of Full Unsteady Hydraulic Analysis for major storms");

    // A storm task that stops the run takes the control away from its own thread: the control goes
    // on the user-interface thread, and pane 0 reads the idle message again.
    std::atomic<bool> cleared{false};
    std::thread task([&] {
        progress.ClearProgressBar();
        progress.StepProgressBar(); // nothing left to step
        cleared = true;
    });
    while (!cleared) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    task.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.ProgressBar(), nullptr);
    EXPECT_EQ(frame.statusBar()->findChild<CProgressBar*>(), nullptr);
    EXPECT_EQ(frame.statusBar()->currentMessage(), CMainFrame::kIdleMessage);
}

} // namespace
