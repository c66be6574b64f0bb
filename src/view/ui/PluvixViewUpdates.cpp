// Help / Check for Updates and the start-up check: the session asks the update server for its list
// and the view shows what the update check decides.

#include "app/CommandIds.h"
#include "app/Messages.h"
#include "app/ui/HttpSession.h"
#include "app/ui/MainFrame.h"
#include "platform/Services.h"
#include "view/Globals.h"
#include "view/UpdateCheck.h"
#include "view/ui/PluvixView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStatusBar>

#include <ctime>

void CPluvixView::ConnectUpdateCommands()
{
    if (!m_Frame) return;
    m_Handlers[kIdCheckForUpdates] = [this] { OnCheckForUpdates(); };
    m_Frame->ConnectCommand(kIdCheckForUpdates, [this] { RunCommand(kIdCheckForUpdates); });
}

void CPluvixView::OnCheckForUpdates()
{
    CheckForUpdates(std::make_unique<CHttpSession>(ReadUpdateServerSettings()));
}

void CPluvixView::CheckForUpdates(std::unique_ptr<CHttpSession> session)
{
    if (m_UpdateSession) {
        // One check at a time: the waiting one reports as this later request asks.
        m_UpdateReportsUpToDate = m_UpdateReportsUpToDate || m_bReportUpToDate != 0;
        m_UpdateReportsFailure = m_UpdateReportsFailure || m_bReportConnectFailure != 0;
        return;
    }
    m_UpdateSession = std::move(session);
    m_UpdateReportsUpToDate = m_bReportUpToDate != 0;
    m_UpdateReportsFailure = m_bReportConnectFailure != 0;
    // The busy cursor, not the wait cursor: the window stays usable while the check waits.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    m_UpdateStatusShown = m_UpdateSession->Connect();
    if (m_UpdateStatusShown) {
        m_StatusBeforeUpdateCheck = g_StatusBar ? g_StatusBar->currentMessage().toStdString() : std::string();
        ShowStatus(kCheckingForUpdatesText);
    }
    m_UpdateSession->StartGet([this] { EndUpdateCheck(); });
}

void CPluvixView::EndUpdateCheck()
{
    const std::unique_ptr<CHttpSession> session = std::move(m_UpdateSession);
    if (!session) return;
    const UpdateAnswer answer = session->Answer();
    const std::int64_t programTime = FileModificationTime(QCoreApplication::applicationFilePath().toStdString());
    QGuiApplication::restoreOverrideCursor();
    // The status text comes back unless something newer has been shown meanwhile.
    if (m_UpdateStatusShown && (!g_StatusBar || g_StatusBar->currentMessage().toStdString() == kCheckingForUpdatesText))
        ShowStatus(m_StatusBeforeUpdateCheck);

    const UpdateCheckOutcome outcome =
        DecideUpdateCheck(session->Server().server, answer, programTime, m_UpdateReportsUpToDate, m_UpdateReportsFailure);
    if (!outcome.failureMessage.empty()) AfxMessageBox(outcome.failureMessage);
    if (outcome.showReport) ShowReportDialog(outcome.report, kUpdateReportCaption);
    if (outcome.recordTime) {
        g_LastUpdateCheck = static_cast<std::int64_t>(std::time(nullptr));
        WriteSettings(0);
    }
}
