#include "app/ui/HttpSession.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>
#include <QUrl>

namespace {

// A server that does not answer within this time counts as unreachable.
constexpr int kTransferTimeoutMs = 30000;

} // namespace

UpdateServerSettings ReadUpdateServerSettings()
{
    QSettings settings;
    settings.beginGroup(kUpdateSettingsGroup);
    UpdateServerSettings server;
    server.server = settings.value("Server").toString().trimmed().toStdString();
    bool isNumber = false;
    const int port = settings.value("Port", kDefaultUpdatePort).toInt(&isNumber);
    server.port = isNumber ? port : 0;
    server.requestPath = settings.value("RequestPath").toString().trimmed().toStdString();
    server.userName = settings.value("UserName").toString().toStdString();
    return server;
}

CHttpSession::CHttpSession(const UpdateServerSettings& server) : m_Server(server) {}

bool CHttpSession::Connect()
{
    m_Connected = false;
    m_Problem.clear();
    if (UpdateCheckSwitchedOff()) {
        m_Problem = "the update check is switched off";
        return false;
    }
    m_Problem = UpdateServerProblem(m_Server);
    if (!m_Problem.empty()) return false;
    m_Connected = true;
    return true;
}

bool CHttpSession::GetText(std::string& out)
{
    out.clear();
    m_Body.clear();
    m_BodyLength = 0;
    m_Status = 0;
    m_Received = false;
    if (!m_Connected) return false;
    m_Problem.clear();

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString(UpdateListAddress(m_Server))));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(kUpdateAgentName));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_ExtraCertificates.isEmpty()) tls.addCaCertificates(m_ExtraCertificates);
    request.setSslConfiguration(tls);

    bool loggedIn = false;
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, [&](QNetworkReply*, QAuthenticator* login) {
        // One attempt with the configured name; without one, the server's refusal ends the request.
        if (loggedIn || m_Server.userName.empty()) return;
        loggedIn = true;
        login->setUser(QString::fromStdString(m_Server.userName));
        login->setPassword(QString());
    });

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    auto refuseTooLarge = [&] {
        tooLarge = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > static_cast<qint64>(kUpdateListLimit)) refuseTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        while (!tooLarge && reply->bytesAvailable() > 0) {
            body += reply->read(std::min<qint64>(reply->bytesAvailable(), 65536));
            if (static_cast<std::size_t>(body.size()) > kUpdateListLimit) refuseTooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!tooLarge && reply->bytesAvailable() > 0) body += reply->readAll();
    if (static_cast<std::size_t>(body.size()) > kUpdateListLimit) tooLarge = true;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_Status = status.isValid() ? status.toInt() : 0;
    if (tooLarge) {
        m_Problem = "the answer is longer than " + std::to_string(kUpdateListLimit) + " bytes";
    } else if (m_Status >= 400 || (m_Status > 0 && m_Status < 200) || (m_Status >= 300 && m_Status < 400)) {
        m_Problem = "the server answered " + std::to_string(m_Status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    } else if (reply->error() != QNetworkReply::NoError || m_Status == 0) {
        // No answer at all (refused, timed out, certificate not trusted, not a TLS server): the
        // connection failed.
        m_Connected = false;
        m_Problem = reply->errorString().toStdString();
    } else {
        m_Received = true;
        m_Body.assign(body.constData(), static_cast<std::size_t>(body.size()));
        if (IsMissingFileAnswer(m_Body)) m_Body.clear();
        m_BodyLength = static_cast<int>(m_Body.size());
    }
    reply->deleteLater();
    out = m_Body;
    return !out.empty();
}

UpdateAnswer CHttpSession::Answer() const
{
    UpdateAnswer answer;
    answer.connected = m_Connected;
    answer.received = m_Received;
    answer.body = m_Body;
    answer.problem = m_Connected ? m_Problem : std::string();
    return answer;
}
