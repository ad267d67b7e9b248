#pragma once

// An HTTP server on 127.0.0.1 (port chosen by the system), on the test's own thread, that answers
// each request with the exact bytes a script gives: for testing how a client copes with what
// servers really do (kept connections closed under it, broken answers, redirects, cookies).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class ScriptedHTTPServer final : public QObject {
public:
    struct Reply {
        QByteArray bytes;        // written as they are; none closes the connection unanswered
        bool closeAfter = false; // closes the connection once the bytes are written
    };
    // connection: which connection (from 0, in accepted order); request: which request on it
    // (from 0); received: the request as it came (head and body).
    using Script = std::function<Reply(int connection, int request, const QByteArray &received)>;

    explicit ScriptedHTTPServer(Script script)
        : script_(std::move(script)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket, connections_++);
        });
    }

    QString url(const QString &pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(pathAndQuery);
    }
    int connections() const { return connections_; }
    const QList<QByteArray> &requests() const { return requests_; }

    // A reply with a Content-Length body; extra is more header lines, each ending in CR LF.
    static Reply ok(const QByteArray &body, const QByteArray &extra = {}) {
        return {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body};
    }

private:
    void serve(QTcpSocket *socket, int connection) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto served = std::make_shared<int>(0);
        QObject::connect(socket, &QTcpSocket::readyRead, this,
                         [this, socket, connection, buffer, served] {
                             *buffer += socket->readAll();
                             QByteArray request;
                             while (takeRequest(buffer.get(), &request)) {
                                 requests_.append(request);
                                 const Reply reply = script_(connection, (*served)++, request);
                                 if (reply.bytes.isEmpty()) {
                                     socket->abort();
                                     return;
                                 }
                                 socket->write(reply.bytes);
                                 if (reply.closeAfter) {
                                     socket->disconnectFromHost();
                                     return;
                                 }
                             }
                         });
    }

    // Takes one whole request (head, and the body its Content-Length announces) off the buffer.
    static bool takeRequest(QByteArray *buffer, QByteArray *request) {
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        qsizetype length = 0;
        for (const QByteArray &line : buffer->left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        const qsizetype total = headEnd + 4 + length;
        if (buffer->size() < total)
            return false;
        *request = buffer->left(total);
        buffer->remove(0, total);
        return true;
    }

    Script script_;
    QTcpServer server_;
    int connections_ = 0;
    QList<QByteArray> requests_;
};
