#pragma once
// The internet session of the update check: one HTTPS GET of the update list on the configured
// update server, with the system's certificate checks and proxy settings, read up to a fixed limit.
//
// The server, its port, the path of the list and the log-in name are settings of the installation
// (QSettings group "UpdateCheck": Server, Port, RequestPath, UserName); nothing of any server is
// built into the program. No password is kept anywhere: a server that asks for a log-in gets the
// user name with an empty password.

#include "view/UpdateCheck.h"

#include <QList>
#include <QSslCertificate>

#include <string>

inline constexpr const char* kUpdateSettingsGroup = "UpdateCheck";

// The update server's settings as the installation configured them.
UpdateServerSettings ReadUpdateServerSettings();

class CHttpSession {
public:
    explicit CHttpSession(const UpdateServerSettings& server);
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

    // False at once while the marker file exists or when the settings name no usable server (the
    // reason is in Problem()); true when the request can be made.
    bool Connect();
    // GETs the update list; true when a complete answer with a success status came back, with its
    // body (which may be empty) in out. An answer that says "not found" gives no text.
    bool GetText(std::string& out);

    // The answer of the last request for the update check's decision.
    UpdateAnswer Answer() const;
    const std::string& Problem() const { return m_Problem; }
    const UpdateServerSettings& Server() const { return m_Server; }

    // Certificates trusted besides the system's (a test server's own authority).
    void AddTrustedCertificates(const QList<QSslCertificate>& certificates) { m_ExtraCertificates += certificates; }

private:
    UpdateServerSettings m_Server;
    QList<QSslCertificate> m_ExtraCertificates;
    int m_BodyLength = 0;
    int m_Status = 0;            // HTTP status of the last request, 0 when none came
    bool m_Connected = false;
    bool m_Received = false;
    std::string m_Body;
    std::string m_Problem;
};
