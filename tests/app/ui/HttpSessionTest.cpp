// The update check's internet session against local servers: the list read whole without a length,
// the size limit, error statuses, missing files, and the refusal of servers that are not HTTPS or
// whose certificate is not trusted. No test leaves the machine.

#include "LocalUpdateServer.h"

#include "app/ui/HttpSession.h"
#include "platform/Paths.h"
#include "view/UpdateCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* before = std::getenv("PLUVIX_DATA_DIR")) m_DataBefore = before;
        ::setenv("PLUVIX_DATA_DIR", m_Data.Path().c_str(), 1);
    }
    void TearDown() override { ::setenv("PLUVIX_DATA_DIR", m_DataBefore.c_str(), 1); }

    // One GET through a session that trusts the test authority (trusted) or only the system's.
    UpdateAnswer Fetch(LocalUpdateServer& server, bool trusted, bool* gotText = nullptr)
    {
        EXPECT_TRUE(server.Listening());
        CHttpSession session(UpdateServerSettings{"localhost", server.Port(), "/pluvix/updates.txt", ""});
        if (trusted) session.AddTrustedCertificates(LocalUpdateServer::ReadCertificates("ca.pem"));
        EXPECT_TRUE(session.Connect());
        std::string text;
        const bool got = session.GetText(text);
        if (gotText) *gotText = got;
        EXPECT_EQ(text, session.Answer().body);
        return session.Answer();
    }

    TempFolder m_Data;
    std::string m_DataBefore;
};

TEST_F(HttpSessionTest, ReadsTheWholeListWithoutAContentLength)
{
    // 200000 bytes is more than the 102400 that a single read without a length would have taken.
    const QByteArray body = "PLUVIX\n" + QByteArray(200000 - 7, 'x');
    for (bool withLength : {false, true}) {
        SCOPED_TRACE(withLength);
        LocalUpdateServer server(true, LocalUpdateServer::Response("200 OK", body, withLength));
        bool gotText = false;
        const UpdateAnswer answer = Fetch(server, true, &gotText);
        EXPECT_TRUE(gotText);
        EXPECT_TRUE(answer.connected);
        EXPECT_TRUE(answer.received);
        EXPECT_EQ(answer.body.size(), 200000u);
        EXPECT_TRUE(server.Received().startsWith("GET /pluvix/updates.txt HTTP/1.")) << server.Received().toStdString();
        EXPECT_TRUE(server.Received().contains("User-Agent: Merelane PLUVIX\r\n"));
    }
}

TEST_F(HttpSessionTest, RefusesAnAnswerLongerThanTheLimit)
{
    struct Case {
        qsizetype size;
        bool withLength;
        bool accepted;
    };
    // The limit is 1 MiB = 1048576 bytes, inclusive.
    const Case cases[] = {{1048576, false, true}, {1048577, false, false}, {1048577, true, false}, {1048576, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.withLength ? " with length" : " without length"));
        LocalUpdateServer server(true, LocalUpdateServer::Response("200 OK", QByteArray(c.size, 'y'), c.withLength));
        const UpdateAnswer answer = Fetch(server, true);
        EXPECT_TRUE(answer.connected);
        EXPECT_EQ(answer.received, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(answer.body.size(), static_cast<std::size_t>(c.size));
        } else {
            EXPECT_TRUE(answer.body.empty());
            EXPECT_EQ(answer.problem, "the answer is longer than 1048576 bytes");
        }
    }
}

TEST_F(HttpSessionTest, ErrorStatusesAndMissingFilesGiveNoText)
{
    {
        LocalUpdateServer server(true, LocalUpdateServer::Response("500 Internal Server Error", "oops", true));
        bool gotText = true;
        const UpdateAnswer answer = Fetch(server, true, &gotText);
        EXPECT_FALSE(gotText);
        EXPECT_TRUE(answer.connected);
        EXPECT_FALSE(answer.received);
        EXPECT_EQ(answer.problem, "the server answered 500 Internal Server Error");
    }
    {
        // A page that says the file is missing, in any letter case, even with status 200.
        LocalUpdateServer server(true, LocalUpdateServer::Response("200 OK", "<h1>File NOT FOUND</h1>", false));
        bool gotText = true;
        const UpdateAnswer answer = Fetch(server, true, &gotText);
        EXPECT_FALSE(gotText);
        EXPECT_TRUE(answer.body.empty());
    }
}

TEST_F(HttpSessionTest, RefusesServersThatAreNotHttpsOrNotTrusted)
{
    const QByteArray list = LocalUpdateServer::Response("200 OK", "a\nb\n1\t1\t2100\t3\t0\t0\t0\t0\t0\tNews\n", true);
    {
        // A plain HTTP server: the session speaks TLS and never sends its request in the clear.
        LocalUpdateServer server(false, list);
        const UpdateAnswer answer = Fetch(server, true);
        EXPECT_FALSE(answer.connected);
        EXPECT_FALSE(answer.received);
        EXPECT_TRUE(answer.body.empty());
        EXPECT_FALSE(server.Received().contains("GET "));
    }
    {
        // A certificate from an authority the system does not trust.
        LocalUpdateServer server(true, list);
        const UpdateAnswer answer = Fetch(server, false);
        EXPECT_FALSE(answer.connected);
        EXPECT_TRUE(answer.body.empty());
        EXPECT_FALSE(server.Received().contains("GET "));
    }
}

TEST_F(HttpSessionTest, NoConnectionWhileSwitchedOffOrWithoutAUsableServer)
{
    LocalUpdateServer server(true, LocalUpdateServer::Response("200 OK", "a\nb\n", true));
    std::filesystem::create_directories(ProgramDataFolder(false));
    std::ofstream(UpdateMarkerFilePath()) << "";
    CHttpSession switchedOff(UpdateServerSettings{"localhost", server.Port(), "/u.txt", ""});
    EXPECT_FALSE(switchedOff.Connect());
    std::string text;
    EXPECT_FALSE(switchedOff.GetText(text));
    EXPECT_FALSE(switchedOff.Answer().connected);
    std::filesystem::remove(UpdateMarkerFilePath());

    CHttpSession unconfigured(UpdateServerSettings{});
    EXPECT_FALSE(unconfigured.Connect());
    EXPECT_EQ(unconfigured.Problem(), "no update server is configured");
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace
