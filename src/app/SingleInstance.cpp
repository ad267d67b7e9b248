#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <chrono>

namespace splitac::app {

namespace {

// What a later start sends, and what the holder answers once it has come to the front.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShownReply = QByteArrayLiteral("shown\n");
constexpr qint64 MaxRequestLength = 64;

// A holder starts listening right after it took the lock, so a start that finds the lock taken
// keeps trying to connect for a little while before it calls the holder unreachable.
constexpr std::chrono::milliseconds ConnectWindow{3000};
constexpr unsigned long ConnectRetryMs = 50;
// The holder answers from its event loop, which may still be busy building its window.
constexpr std::chrono::milliseconds ReplyWait{10000};

int remainingMs(const QDeadlineTimer &deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(QString configDir, QObject *parent)
    : QObject(parent)
    , configDir_(QDir(configDir).absolutePath())
    , lockFilePath_(QDir(configDir_).filePath(QStringLiteral("splitac.lock")))
    , lock_(lockFilePath_) {
    // Held for the whole run: only a holder that is gone makes the lock stale, never its age.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection())
            answer(socket);
    });
}

// The lock file goes with lock_.
SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverNameFor(const QString &configDir) {
    const QFileInfo info(configDir);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("splitac-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::Claim SingleInstance::claim() {
    if (!QDir().mkpath(configDir_)) {
        message_ = QStringLiteral("cannot create the folder %1").arg(configDir_);
        return Claim::Unguarded;
    }
    // A lock whose process is gone is taken over here already.
    if (lock_.tryLock(0)) {
        listen();
        return Claim::Holder;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        message_ = QStringLiteral("cannot make the lock file %1").arg(lockFilePath_);
        return Claim::Unguarded;
    }
    if (askHolderToShow())
        return Claim::HandedOver;
    // Nobody answers for the lock. If the holder crashed and its process id went to another
    // process of the same name since, no process holds the lock file itself and it can go.
    if (lock_.removeStaleLockFile() && lock_.tryLock(0)) {
        listen();
        return Claim::Holder;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    lock_.getLockInfo(&pid, &host, &application);
    message_ = QStringLiteral("splitac (process %1) holds the device list in %2 but does not "
                              "answer; end that process and start again")
                   .arg(pid)
                   .arg(configDir_);
    return Claim::Refused;
}

bool SingleInstance::askHolderToShow() {
    const QString name = serverNameFor(configDir_);
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(ConnectWindow);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(remainingMs(connectDeadline)))
            break;
        if (connectDeadline.hasExpired())
            return false;
        QThread::msleep(ConnectRetryMs);
    }
    const QDeadlineTimer replyDeadline(ReplyWait);
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(remainingMs(replyDeadline)))
        return false;
    while (!socket.canReadLine()) {
        if (replyDeadline.hasExpired() || !socket.waitForReadyRead(remainingMs(replyDeadline)))
            return false;
    }
    return socket.readLine(MaxRequestLength) == ShownReply;
}

void SingleInstance::listen() {
    const QString name = serverNameFor(configDir_);
    // A server left behind by a holder that crashed would keep the name taken.
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name)) {
        message_ = QStringLiteral("later starts on %1 cannot reach this app: %2")
                       .arg(configDir_, server_.errorString());
    }
}

void SingleInstance::answer(QLocalSocket *socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto readRequest = [this, socket] {
        if (!socket->canReadLine() && socket->bytesAvailable() < MaxRequestLength)
            return;
        if (socket->readLine(MaxRequestLength) == ShowRequest) {
            emit showRequested();
            socket->write(ShownReply);
        }
        // Closes once the answer is written.
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, socket, readRequest);
    // The request may have come with the connection.
    if (socket->bytesAvailable() > 0)
        readRequest();
}

} // namespace splitac::app
