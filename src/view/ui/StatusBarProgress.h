#pragma once
// The progress service of the program: the status bar's message texts, the runs' progress control
// (CProgressBar) in a pane of the status bar, and Esc. The model calls it from any thread; the work
// is done on the user-interface thread.
//
// The status bar is the main frame's (g_StatusBar) unless one is given.

#include "platform/Services.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <string>

class CProgressBar;
class QStatusBar;

class CStatusBarProgress final : public CProgressService {
public:
    explicit CStatusBarProgress(QStatusBar* statusBar = nullptr);
    ~CStatusBarProgress() override;
    CStatusBarProgress(const CStatusBarProgress&) = delete;
    CStatusBarProgress& operator=(const CStatusBarProgress&) = delete;

    void SetStatusText(const std::string& text) override;
    // On the control made for a run, in its range; without one, on a control without a label over
    // the whole message pane.
    void SetProgress(int perMille) override;
    // Serves pending window events on the user-interface thread; true when Esc was pressed in any
    // window of the program since the last call.
    bool CheckEscape() override;
    // A control made again replaces the one before.
    bool CreateProgressBar(const std::string& label, int size, int maximum, bool smooth, int pane) override;
    void SetProgressBarText(const std::string& label) override;
    void StepProgressBar() override;
    void ClearProgressBar() override;

    // The control while one is made; null otherwise.
    CProgressBar* ProgressBar() const;

private:
    class EscapeWatcher;
    QStatusBar* StatusBar() const;
    void RemoveBar();

    QPointer<QStatusBar> m_StatusBar;     // given; null: the main frame's
    bool m_StatusBarGiven = false;
    QObject m_Context;                    // lives on the user-interface thread
    std::unique_ptr<EscapeWatcher> m_Escape;
    QPointer<CProgressBar> m_Bar;
};
