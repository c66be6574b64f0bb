#pragma once
// The internet session of the update check: one HTTPS GET of the update list on the configured
// update server, with the system's certificate checks and proxy settings, read up to a fixed limit.
//
// The server, its port, the path of the list and the log-in name are settings of the installation
// (QSettings group "UpdateCheck": Server, Port, RequestPath, UserName); nothing of any server is
// built into the program. No password is kept anywhere: a server that asks for a log-in gets the
// user name with an empty password.
//
// The whole request, from the connection to the last byte, has one deadline: a server that answers
// slowly, or a byte at a time, is given up when it passes. The request runs in the program's event
// loop, so the window goes on serving the person while it waits.

#include "view/UpdateCheck.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

inline constexpr const char* kUpdateSettingsGroup = "UpdateCheck";
// The time the whole request may take.
inline constexpr std::chrono::milliseconds kUpdateCheckDeadline{30000};

// The update server's settings as the installation configured them.
UpdateServerSettings ReadUpdateServerSettings();

class CHttpSession {
public:
    explicit CHttpSession(const UpdateServerSettings& server);
    // A request still under way is abandoned; its end is then never reported.
    ~CHttpSession();
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

    // False at once while the marker file exists or when the settings name no usable server (the
    // reason is in Problem()); true when the request can be made.
    bool Connect();
    // Starts the GET of the update list and returns at once; done is called from the event loop,
    // once, when the answer is complete or refused or the deadline has passed (not when the session
    // is destroyed first). Answer() then holds the outcome. Without a connection done is still
    // called, with nothing received.
    void StartGet(std::function<void()> done);
    // A request started and not yet ended.
    bool Waiting() const { return m_Reply != nullptr; }
    // GETs the update list and waits for it; true when a complete answer with a success status came
    // back, with its body (which may be empty) in out. An answer that says "not found" gives no text.
    bool GetText(std::string& out);
    // The time the whole request may take (kUpdateCheckDeadline unless changed before it starts).
    void SetDeadline(std::chrono::milliseconds deadline) { m_Deadline = deadline; }

    // The answer of the last request for the update check's decision.
    UpdateAnswer Answer() const;
    const std::string& Problem() const { return m_Problem; }
    const UpdateServerSettings& Server() const { return m_Server; }

    // Certificates trusted besides the system's (a test server's own authority).
    void AddTrustedCertificates(const QList<QSslCertificate>& certificates) { m_ExtraCertificates += certificates; }

private:
    void Finish();
    void ReportEnd();

    UpdateServerSettings m_Server;
    std::chrono::milliseconds m_Deadline = kUpdateCheckDeadline;
    std::unique_ptr<QNetworkAccessManager> m_Manager;
    QNetworkReply* m_Reply = nullptr;   // owned by m_Manager
    std::unique_ptr<QTimer> m_DeadlineTimer;
    std::function<void()> m_Done;
    std::shared_ptr<const bool> m_Alive = std::make_shared<const bool>(true);
    QByteArray m_Incoming;
    bool m_TooLarge = false;
    bool m_TimedOut = false;
    QList<QSslCertificate> m_ExtraCertificates;
    int m_BodyLength = 0;
    int m_Status = 0;            // HTTP status of the last request, 0 when none came
    bool m_Connected = false;
    bool m_Received = false;
    std::string m_Body;
    std::string m_Problem;
};
