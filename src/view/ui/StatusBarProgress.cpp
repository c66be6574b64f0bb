/*
 * Carries progress calls from any thread over to the user-interface thread, where the status bar
 * and the progress control are touched. Calls without a result are posted with copies of their
 * arguments, while CreateProgressBar waits for its answer. The control comes from
 * CreateProgressBar or, failing that, from the first SetProgress that is not negative, and lasts
 * until RemoveBar. Esc takes the other direction: a filter on the application sets a flag, which
 * CheckEscape reads and clears.
 */
#include "view/ui/StatusBarProgress.h"

#include "app/ui/MainFrame.h"
#include "platform/qt/GuiThread.h"
#include "view/ui/ProgressBar.h"

#include <QKeyEvent>
#include <QStatusBar>

#include <algorithm>

// Notes Esc key presses anywhere in the program for CheckEscape.
class CStatusBarProgress::EscapeWatcher final : public QObject {
public:
    // Atomic because the user-interface thread sets it while a run on another thread may be
    // reading it.
    std::atomic<bool> m_Pressed{false};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Repeats from a key held down are left out, so one long press does not count again after
        // CheckEscape has cleared the flag.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_Pressed = true;
        return QObject::eventFilter(watched, event);
    }
};

CStatusBarProgress::CStatusBarProgress(QStatusBar* statusBar)
    : m_StatusBar(statusBar), m_StatusBarGiven(statusBar != nullptr), m_Escape(std::make_unique<EscapeWatcher>())
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Both live on the user-interface thread, whichever thread made the service.
        m_Context.moveToThread(app->thread());
        // Must come before the filter is installed: Qt ignores an event filter that lives in
        // another thread than the object it watches.
        m_Escape->moveToThread(app->thread());
        app->installEventFilter(m_Escape.get());
    }
}

CStatusBarProgress::~CStatusBarProgress()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(m_Escape.get());
    RemoveBar();
}

QStatusBar* CStatusBarProgress::StatusBar() const
{
    // A given bar that has since been deleted yields null here; the flag keeps this from falling
    // back to the main frame's bar.
    if (m_StatusBarGiven) return m_StatusBar.data();
    return g_StatusBar;
}

CProgressBar* CStatusBarProgress::ProgressBar() const { return m_Bar.data(); }

void CStatusBarProgress::RemoveBar()
{
    // The QPointer becomes null with the delete, so a second call does nothing.
    if (m_Bar) delete m_Bar.data(); // clears itself
}

void CStatusBarProgress::SetStatusText(const std::string& text)
{
    if (!HaveWidgets()) return;
    PostToGuiThread(&m_Context, [this, message = QString::fromStdString(text)] {
        if (QStatusBar* bar = StatusBar()) bar->showMessage(message);
    });
}

void CStatusBarProgress::SetProgress(int perMille)
{
    if (!HaveWidgets()) return;
    PostToGuiThread(&m_Context, [this, perMille] {
        if (perMille < 0) {
            RemoveBar();
            return;
        }
        if (!m_Bar) {
            auto* bar = new CProgressBar(QString(), 100, 1000, true, 0, StatusBar());
            // A control that found no place in a status bar is dropped, leaving m_Bar null.
            if (!bar->HasWindow()) {
                delete bar;
                return;
            }
            m_Bar = bar;
        }
        m_Bar->show();
        const qint64 span = static_cast<qint64>(m_Bar->maximum()) - m_Bar->minimum();
        // Scales to the control's own range: 500 per mille on a range of 0 to 250 sets 125. Values
        // above 1000 count as 1000, and the 64-bit span keeps the product from overflowing.
        m_Bar->setValue(m_Bar->minimum() + static_cast<int>(std::min(perMille, 1000) * span / 1000));
    });
}

bool CStatusBarProgress::CheckEscape()
{
    // Delivers waiting key presses to the watcher before the flag is read.
    if (OnGuiThreadNow() && QCoreApplication::instance()) QCoreApplication::processEvents();
    // Reading and clearing in one step loses no press that arrives in between.
    return m_Escape->m_Pressed.exchange(false);
}

bool CStatusBarProgress::CreateProgressBar(const std::string& label, int size, int maximum, bool smooth, int pane)
{
    if (!HaveWidgets()) return false;
    // Capturing by reference works because the caller waits here for the result.
    return CallOnGuiThread(&m_Context, [&] {
        RemoveBar();
        auto* bar = new CProgressBar(QString::fromStdString(label), size, maximum, smooth, pane, StatusBar());
        if (!bar->HasWindow()) {
            delete bar;
            return false;
        }
        m_Bar = bar;
        return true;
    });
}

void CStatusBarProgress::SetProgressBarText(const std::string& label)
{
    if (!HaveWidgets()) return;
    PostToGuiThread(&m_Context, [this, text = QString::fromStdString(label)] {
        if (m_Bar) m_Bar->SetText(text);
    });
}

void CStatusBarProgress::StepProgressBar()
{
    if (!HaveWidgets()) return;
    PostToGuiThread(&m_Context, [this] {
        if (m_Bar) m_Bar->StepIt();
    });
}

void CStatusBarProgress::ClearProgressBar()
{
    if (!HaveWidgets()) return;
    PostToGuiThread(&m_Context, [this] { RemoveBar(); });
}
