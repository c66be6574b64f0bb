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
    CHttpSession session(ReadUpdateServerSettings());
    CheckForUpdates(session);
}

void CPluvixView::CheckForUpdates(CHttpSession& session)
{
    const UpdateServerSettings& server = session.Server();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateAnswer answer;
    std::string remembered;
    const bool connected = session.Connect();
    if (connected) {
        if (g_StatusBar) remembered = g_StatusBar->currentMessage().toStdString();
        ShowStatus(kCheckingForUpdatesText);
        std::string text;
        session.GetText(text);
        answer = session.Answer();
    }
    const std::int64_t programTime = FileModificationTime(QCoreApplication::applicationFilePath().toStdString());
    QGuiApplication::restoreOverrideCursor();

    const UpdateCheckOutcome outcome =
        DecideUpdateCheck(server.server, answer, programTime, m_bReportUpToDate != 0, m_bReportConnectFailure != 0);
    if (!outcome.failureMessage.empty()) AfxMessageBox(outcome.failureMessage);
    if (outcome.showReport) ShowReportDialog(outcome.report, kUpdateReportCaption);
    if (outcome.recordTime) {
        g_LastUpdateCheck = static_cast<std::int64_t>(std::time(nullptr));
        WriteSettings(0);
    }
    if (connected) ShowStatus(remembered);
}
