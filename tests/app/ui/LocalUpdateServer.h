#pragma once
// A local server for the update check's tests on 127.0.0.1: TLS with the test authority's
// "localhost" certificate (tests/data/update-check), or plain TCP. It answers every request with
// one fixed response and keeps what it was sent; a trickling server sends the headers of its
// response at once and then the body one byte at a time with a pause between bytes, and a silent one (an empty response) never answers and keeps
// the connection open. It runs on the test's own thread: the session's wait for the answer serves
// it.

#include "support/TestSupport.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class LocalUpdateServer {
public:
    LocalUpdateServer(bool tls, QByteArray response) : m_Response(std::move(response)), m_Tls(tls)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(ReadCertificates("server.pem").value(0));
            QFile keyFile(QString::fromStdString(TestDataPath("update-check/server.key")));
            keyFile.open(QIODevice::ReadOnly);
            configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            m_Server = std::move(server);
        } else {
            m_Server = std::make_unique<QTcpServer>();
        }
        QObject::connect(m_Server.get(), &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
        m_Server->listen(QHostAddress::LocalHost);
    }

    // Sends the body of every response one byte each interval instead of all at once.
    void TrickleBytesEvery(int milliseconds) { m_TrickleMs = milliseconds; }
    // The bytes of responses sent so far.
    qsizetype BytesSent() const { return m_Sent; }
    qsizetype ResponseSize() const { return m_Response.size(); }

    int Port() const { return m_Server->serverPort(); }
    bool Listening() const { return m_Server->isListening(); }
    int Connections() const { return m_Connections; }
    const QByteArray& Received() const { return m_Received; }

    // The test authority that signed the server's certificate.
    static QList<QSslCertificate> ReadCertificates(const char* name)
    {
        return QSslCertificate::fromPath(QString::fromStdString(TestDataPath(std::string("update-check/") + name)));
    }

    // A response with a status line, optional Content-Length and body.
    static QByteArray Response(const QByteArray& status, const QByteArray& body, bool withLength)
    {
        QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        if (withLength) response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return response + "\r\n" + body;
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = m_Server->nextPendingConnection()) {
            ++m_Connections;
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                const QByteArray bytes = socket->readAll();
                m_Received += bytes;
                // A plain server answers whatever comes (a TLS greeting too); a TLS one the request.
                const bool answered = m_Tls ? request->contains("\r\n\r\n") : !request->isEmpty();
                *request += bytes;
                if (answered || (m_Tls && !request->contains("\r\n\r\n"))) return;
                if (m_Response.isEmpty()) return;
                if (m_TrickleMs <= 0) {
                    socket->write(m_Response);
                    m_Sent += m_Response.size();
                    socket->disconnectFromHost();
                    return;
                }
                // The status line and headers at once, then the body byte by byte.
                const qsizetype head = m_Response.indexOf("\r\n\r\n") + 4;
                socket->write(m_Response.left(head));
                m_Sent += head;
                auto* trickle = new QTimer(socket);
                auto next = std::make_shared<qsizetype>(head);
                QObject::connect(trickle, &QTimer::timeout, socket, [this, socket, trickle, next] {
                    if (socket->state() != QAbstractSocket::ConnectedState) {
                        trickle->stop();
                        return;
                    }
                    socket->write(m_Response.mid((*next)++, 1));
                    ++m_Sent;
                    if (*next < m_Response.size()) return;
                    trickle->stop();
                    socket->disconnectFromHost();
                });
                trickle->start(m_TrickleMs);
            });
        }
    }

    QByteArray m_Response;
    std::unique_ptr<QTcpServer> m_Server;
    QByteArray m_Received;
    qsizetype m_Sent = 0;
    int m_TrickleMs = 0;
    int m_Connections = 0;
    bool m_Tls = false;
};
