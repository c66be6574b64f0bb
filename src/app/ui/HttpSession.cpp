/*
 * Asks the update server for its list with one GET and sorts the outcome into a body or a problem
 * text. Connect judges the settings first; without its success a request ends at once with nothing
 * received. StartGet sends the request and returns, its handlers gather the bytes in m_Incoming,
 * and the end of the reply, natural or by abort, leads to Finish, which fills status, body and
 * problem. ReportEnd then queues the caller's callback. GetText runs the same path inside a local
 * event loop, and Answer copies the result out.
 */
#include "app/ui/HttpSession.h"

#include "platform/Text.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

UpdateServerSettings ReadUpdateServerSettings()
{
    QSettings settings;
    settings.beginGroup(kUpdateSettingsGroup);
    UpdateServerSettings server;
    server.server = settings.value("Server").toString().trimmed().toStdString();
    bool isNumber = false;
    // A missing port gives the default. A value that is present but no number, such as "abc",
    // gives 0 and is left to the check in Connect.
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
    // An empty problem means usable settings. Nothing is sent here: m_Connected says only that a
    // request may be tried.
    m_Problem = UpdateServerProblem(m_Server);
    if (!m_Problem.empty()) return false;
    m_Connected = true;
    return true;
}

CHttpSession::~CHttpSession()
{
    if (m_Reply) {
        // Nothing of the abandoned request reaches this session any more.
        QObject::disconnect(m_Reply, nullptr, nullptr, nullptr);
        // abort makes the reply emit finished; with its connections cut first, Finish does not run
        // on a session that is being destroyed.
        m_Reply->abort();
    }
}

void CHttpSession::StartGet(std::function<void()> done)
{
    m_Done = std::move(done);
    m_Body.clear();
    m_BodyLength = 0;
    m_Status = 0;
    m_Received = false;
    m_Incoming.clear();
    m_TooLarge = m_TimedOut = false;
    if (!m_Manager) m_Manager = std::make_unique<QNetworkAccessManager>();
    // The reason Connect left in m_Problem survives this exit, because the text is cleared only
    // below, when a request really goes out.
    if (!m_Connected) {
        ReportEnd();
        return;
    }
    m_Problem.clear();

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkRequest request(QUrl(QString::fromStdString(UpdateListAddress(m_Server))));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(kUpdateAgentName));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect from HTTPS down to HTTP is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // No transfer timeout: it would start again with every byte. The deadline below holds instead.
    request.setTransferTimeout(0);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_ExtraCertificates.isEmpty()) tls.addCaCertificates(m_ExtraCertificates);
    request.setSslConfiguration(tls);

    QNetworkAccessManager* manager = m_Manager.get();
    // The manager is kept between requests, so the handler of the request before, with its own
    // loggedIn flag, has to go.
    QObject::disconnect(manager, &QNetworkAccessManager::authenticationRequired, nullptr, nullptr);
    // Qt asks again when the server rejects the log-in. The flag leaves the second question
    // unanswered, which ends the request instead of repeating it.
    auto loggedIn = std::make_shared<bool>(false);
    QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, manager, [this, loggedIn](QNetworkReply*, QAuthenticator* login) {
        // One attempt with the configured name; without one, the server's refusal ends the request.
        if (*loggedIn || m_Server.userName.empty()) return;
        *loggedIn = true;
        login->setUser(QString::fromStdString(m_Server.userName));
        login->setPassword(QString());
    });

    QNetworkReply* reply = manager->get(request);
    m_Reply = reply;
    auto refuseTooLarge = [this, reply] {
        // Set before abort, since abort leads into Finish, which reads the flag to name the cause.
        m_TooLarge = true;
        reply->abort();
    };
    // A length announced above the limit is refused before the body is read. The count in
    // readyRead covers an answer that announces none.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, [reply, refuseTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > static_cast<qint64>(kUpdateListLimit)) refuseTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, manager, [this, reply, refuseTooLarge] {
        while (!m_TooLarge && reply->bytesAvailable() > 0) {
            // Pieces of at most 65536 bytes keep m_Incoming from passing the limit by more than
            // one piece.
            m_Incoming += reply->read(std::min<qint64>(reply->bytesAvailable(), 65536));
            if (static_cast<std::size_t>(m_Incoming.size()) > kUpdateListLimit) refuseTooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [this] { Finish(); });

    m_DeadlineTimer = std::make_unique<QTimer>();
    m_DeadlineTimer->setSingleShot(true);
    QObject::connect(m_DeadlineTimer.get(), &QTimer::timeout, manager, [this, reply] {
        m_TimedOut = true;
        reply->abort();
    });
    m_DeadlineTimer->start(m_Deadline);
}

void CHttpSession::Finish()
{
    QNetworkReply* reply = m_Reply;
    // Clearing m_Reply below ends Waiting() and turns a second call into nothing.
    if (!reply) return;
    m_Reply = nullptr;
    if (m_DeadlineTimer) m_DeadlineTimer->stop();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (!m_TooLarge && !m_TimedOut && reply->bytesAvailable() > 0) m_Incoming += reply->readAll();
    if (static_cast<std::size_t>(m_Incoming.size()) > kUpdateListLimit) m_TooLarge = true;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_Status = status.isValid() ? status.toInt() : 0;
    // The two flags come before status and error: an aborted reply may already carry status 200,
    // and its error would speak only of the cancelling.
    if (m_TooLarge) {
        m_Problem = "the answer is longer than " + std::to_string(kUpdateListLimit) + " bytes";
    } else if (m_TimedOut) {
        // Whatever came, the whole answer did not: the server is slow or trickles.
        m_Problem = "the whole answer did not come within " +
                    Format("%g", static_cast<double>(m_Deadline.count()) / 1000.0) + " seconds";
    } else if (m_Status >= 400 || (m_Status > 0 && m_Status < 200) || (m_Status >= 300 && m_Status < 400)) {
        m_Problem = "the server answered " + std::to_string(m_Status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    } else if (reply->error() != QNetworkReply::NoError || m_Status == 0) {
        // No answer at all (refused, certificate not trusted, not a TLS server): the connection
        // failed.
        m_Connected = false;
        // An answer that broke off after status 200 also lands here, so a partial body is not
        // taken. Further requests end at once until Connect is called again.
        m_Problem = reply->errorString().toStdString();
    } else {
        m_Received = true;
        m_Body.assign(m_Incoming.constData(), static_cast<std::size_t>(m_Incoming.size()));
        // The body goes but m_Received stays true: GetText gives false, while Answer still reports
        // an answer.
        if (IsMissingFileAnswer(m_Body)) m_Body.clear();
        m_BodyLength = static_cast<int>(m_Body.size());
    }
    m_Incoming.clear();
    // Finish can run inside a signal or an abort of this very reply, so it must not be deleted on
    // the spot.
    reply->deleteLater();
    ReportEnd();
}

void CHttpSession::ReportEnd()
{
    // From the event loop, and outside everything this session owns, so that the caller may destroy
    // the session when it hears of the end; a session destroyed before that reports nothing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::weak_ptr<const bool>(m_Alive)] {
            if (alive.expired()) return;
            // Moved into a local first, because done may start another request or destroy this
            // session; no member is touched after the call.
            std::function<void()> done = std::move(m_Done);
            m_Done = nullptr;
            if (done) done();
        },
        Qt::QueuedConnection);
}

bool CHttpSession::GetText(std::string& out)
{
    out.clear();
    QEventLoop loop;
    bool ended = false;
    StartGet([&] {
        ended = true;
        loop.quit();
    });
    if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The callback refers to locals of this function and must not outlive it.
    m_Done = nullptr;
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
