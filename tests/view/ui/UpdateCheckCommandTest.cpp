// Help / Check for Updates and the start-up check in the plan view, against a local HTTPS server:
// what is shown, and that only a successful check records its time and writes the settings file.

#include "../../app/ui/LocalUpdateServer.h"
#include "PlanViewFixture.h"

#include "app/CommandIds.h"
#include "app/ui/HttpSession.h"
#include "view/Globals.h"
#include "view/SettingsFile.h"
#include "view/UpdateCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class UpdateCheckCommandTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        // The installation's settings of these tests live in their own folder.
        if (QCoreApplication::organizationName().isEmpty()) QCoreApplication::setOrganizationName("Merelane");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_Data.Path()));
        MakeFrame(false);
        std::filesystem::remove(SettingsFilePath());
        g_LastUpdateCheck = 0;
        m_Scripted.Messages().Clear();
    }

    static std::unique_ptr<CHttpSession> Session(LocalUpdateServer& server)
    {
        auto session = std::make_unique<CHttpSession>(UpdateServerSettings{"localhost", server.Port(), "/updates.txt", ""});
        session->AddTrustedCertificates(LocalUpdateServer::ReadCertificates("ca.pem"));
        return session;
    }
    // Serves the window until the check it is running has ended.
    void WaitForTheCheck()
    {
        QDeadlineTimer guard(std::chrono::minutes(2));
        while (View().UpdateCheckRunning() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(View().UpdateCheckRunning());
    }
    // One check of the view, as the menu command (reports wanted) or at start-up (both cleared),
    // to its end.
    void Check(LocalUpdateServer& server, bool fromMenu)
    {
        WaitForTheCheck();
        View().m_bReportUpToDate = View().m_bReportConnectFailure = fromMenu ? 1 : 0;
        View().CheckForUpdates(Session(server));
        View().m_bReportUpToDate = View().m_bReportConnectFailure = 1;
        WaitForTheCheck();
    }

    static QByteArray List(const QByteArray& lines)
    {
        return LocalUpdateServer::Response("200 OK", "PLUVIX updates\r\nday\tmonth\tyear\r\n" + lines, false);
    }
};

const std::string kFailedToConnect =
    "Failed to connect to localhost.  No information is available on updates.  Suggest you update manually from time to time.";

TEST_F(UpdateCheckCommandTest, NewsIsReportedAndTheCheckRecorded)
{
    // 1 January 2100 is later than any test program file; codes 0 0 2 0 0 0: one recommended update.
    LocalUpdateServer server(true, List("1\t1\t2100\t0\t0\t2\t0\t0\t0\tFaster pipe design. Details\r\n"));
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu);
        g_LastUpdateCheck = 0;
        std::filesystem::remove(SettingsFilePath());
        const auto reportsBefore = m_Scripted.Reports().Reports().size();
        Check(server, fromMenu);
        ASSERT_EQ(m_Scripted.Reports().Reports().size(), reportsBefore + 1);
        const RecordedReport report = m_Scripted.Reports().Reports().back();
        EXPECT_EQ(report.title, "PLUVIX Updates since your Version");
        EXPECT_EQ(report.text, "There have been 1 recommended updates to PLUVIX. These include:  \r\nFaster pipe design.\r\n\r\n"
                               "We recommend you upgrade to the latest version.");
        EXPECT_GT(g_LastUpdateCheck, 0);
        EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));
        EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    }
    const auto texts = m_Scripted.Progress().StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Checking for updates to PLUVIX.  Please wait..."), texts.end());
}

TEST_F(UpdateCheckCommandTest, NothingNewIsShownOnlyFromTheMenu)
{
    // 1 January 2000 is earlier than the test program file.
    LocalUpdateServer server(true, List("1\t1\t2000\t3\t0\t0\t0\t0\t0\tOld\r\n"));
    Check(server, false);
    EXPECT_TRUE(m_Scripted.Reports().Reports().empty());
    EXPECT_GT(g_LastUpdateCheck, 0);   // the start-up check still records its time
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));
    Check(server, true);
    ASSERT_EQ(m_Scripted.Reports().Reports().size(), 1u);
    EXPECT_EQ(m_Scripted.Reports().Reports().back().text, "You have the latest version of PLUVIX");
}

TEST_F(UpdateCheckCommandTest, AFailedCheckSaysSoAndRecordsNothing)
{
    struct Case {
        const char* name;
        QByteArray response;
        std::string start;   // the message begins so from the menu
    };
    const Case cases[] = {
        {"error status", LocalUpdateServer::Response("503 Service Unavailable", "busy", true),
         "The update server localhost gave no usable answer: the server answered 503 Service Unavailable"},
        {"empty", LocalUpdateServer::Response("200 OK", "", true), "The update server localhost gave no usable answer: the answer was empty"},
        {"malformed date", List("31\t4\t2100\t2\t0\t0\t0\t0\t0\tX\r\n"), "The update server localhost gave no usable answer: line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fromMenu : {true, false}) {
            LocalUpdateServer server(true, c.response);
            m_Scripted.Messages().Clear();
            Check(server, fromMenu);
            EXPECT_EQ(g_LastUpdateCheck, 0);
            EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
            EXPECT_TRUE(m_Scripted.Reports().Reports().empty());
            if (fromMenu) {
                ASSERT_EQ(m_Scripted.Messages().Count(), 1);
                EXPECT_EQ(m_Scripted.Messages().Last().text.rfind(c.start, 0), 0u) << m_Scripted.Messages().Last().text;
            } else {
                EXPECT_EQ(m_Scripted.Messages().Count(), 0);
            }
        }
    }
}

TEST_F(UpdateCheckCommandTest, TheMarkerFileStopsTheCheck)
{
    LocalUpdateServer server(true, List("1\t1\t2100\t3\t0\t0\t0\t0\t0\tNews\r\n"));
    std::ofstream(UpdateMarkerFilePath()) << "";
    Check(server, true);
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{kFailedToConnect});
    m_Scripted.Messages().Clear();
    Check(server, false);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(g_LastUpdateCheck, 0);
    EXPECT_TRUE(m_Scripted.Reports().Reports().empty());
    std::filesystem::remove(UpdateMarkerFilePath());
}

TEST_F(UpdateCheckCommandTest, TheMenuCommandUsesTheConfiguredServer)
{
    // Nothing configured: no server to connect to.
    WaitForTheCheck();
    Run(kIdCheckForUpdates);
    WaitForTheCheck();
    EXPECT_EQ(m_Scripted.Messages().Texts(),
              std::vector<std::string>{"Failed to connect to the update server.  No information is available on updates.  "
                                       "Suggest you update manually from time to time."});
    // The configured local server is reached, but its certificate comes from an authority the
    // system does not trust: the check fails as a failed connection and sends no request.
    LocalUpdateServer server(true, List("1\t1\t2100\t3\t0\t0\t0\t0\t0\tNews\r\n"));
    {
        QSettings settings;
        settings.beginGroup(kUpdateSettingsGroup);
        settings.setValue("Server", "localhost");
        settings.setValue("Port", server.Port());
        settings.setValue("RequestPath", "/updates.txt");
    }
    m_Scripted.Messages().Clear();
    Run(kIdCheckForUpdates);
    WaitForTheCheck();
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{kFailedToConnect});
    EXPECT_FALSE(server.Received().contains("GET "));
    EXPECT_EQ(g_LastUpdateCheck, 0);
}

TEST_F(UpdateCheckCommandTest, AServerThatTricklesIsGivenUpAtOneDeadlineWhileTheWindowGoesOn)
{
    // The list comes one byte every 100 ms after the headers: its 60 bytes would take 6 s, and every
    // byte comes well within any wait for the next one. The check as a whole has 1.5 s here.
    LocalUpdateServer server(true, List("1\t1\t2100\t3\t0\t0\t0\t0\t0\tNews\r\n"));
    server.TrickleBytesEvery(100);
    WaitForTheCheck();
    std::unique_ptr<CHttpSession> session = Session(server);
    session->SetDeadline(std::chrono::milliseconds(1500));
    View().CheckForUpdates(std::move(session));

    // The command came back at once: the check waits while the window serves the person, who may
    // choose another command meanwhile (asking again joins the waiting check).
    EXPECT_TRUE(View().UpdateCheckRunning());
    Run(kIdCheckForUpdates);
    EXPECT_TRUE(View().UpdateCheckRunning());
    const auto texts = m_Scripted.Progress().StatusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Checking for updates to PLUVIX.  Please wait..."), texts.end());

    WaitForTheCheck();
    // It ended at its deadline, long before the server would have finished, and said why.
    EXPECT_LT(server.BytesSent(), server.ResponseSize());
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "The update server localhost gave no usable answer: the whole answer did not come within 1.5 seconds.  "
              "No information is available on updates.  Suggest you update manually from time to time.");
    EXPECT_TRUE(m_Scripted.Reports().Reports().empty());
    EXPECT_EQ(g_LastUpdateCheck, 0);
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

} // namespace
