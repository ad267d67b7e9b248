#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <chrono>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether a folder is the user's own and closed to everyone else.
bool isPrivateFolder(const QByteArray &path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// The process at the other end of a connected local socket, as the kernel tells it.
std::optional<qint64> peerProcess(const QLocalSocket &socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const auto fd = socket.socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid <= 0)
        return std::nullopt;
    return credentials.pid;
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

QString SingleInstance::serverPathFor(const QString &configDir) {
    const QFileInfo info(configDir);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    // Only the user can make a socket in a private runtime folder; anywhere shared (/tmp) another
    // user could make it first and answer later starts.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
        return QDir(QString::fromLocal8Bit(runtime))
            .absoluteFilePath(QStringLiteral("splitac-") +
                              QString::fromLatin1(hash.toHex().left(16)));
    }
    return QDir(path).absoluteFilePath(QStringLiteral("splitac.socket"));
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
    switch (askHolderToShow()) {
    case Answer::Shown:
        return Claim::HandedOver;
    case Answer::Untrusted:
        return Claim::Untrusted;
    case Answer::None:
        break;
    }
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

SingleInstance::Answer SingleInstance::askHolderToShow() {
    const QString path = serverPathFor(configDir_);
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(ConnectWindow);
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(remainingMs(connectDeadline)))
            break;
        if (connectDeadline.hasExpired())
            return Answer::None;
        QThread::msleep(ConnectRetryMs);
    }
    // Only the process that holds the lock answers for the list; a socket another program made
    // in its place is told nothing and believed in nothing.
    const std::optional<qint64> peer = peerProcess(socket);
    qint64 holder = 0;
    QString host;
    QString application;
    lock_.getLockInfo(&holder, &host, &application);
    if (!peer || *peer != holder) {
        message_ = QStringLiteral("the socket %1 is not the one of the splitac holding the device "
                                  "list in %2 (%3); not handing over to it")
                       .arg(path, configDir_,
                            peer ? QStringLiteral("process %1 answers on it, process %2 holds "
                                                  "the list")
                                       .arg(*peer)
                                       .arg(holder)
                                 : QStringLiteral("the process answering on it cannot be told"));
        return Answer::Untrusted;
    }
    const QDeadlineTimer replyDeadline(ReplyWait);
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(remainingMs(replyDeadline)))
        return Answer::None;
    while (!socket.canReadLine()) {
        if (replyDeadline.hasExpired() || !socket.waitForReadyRead(remainingMs(replyDeadline)))
            return Answer::None;
    }
    return socket.readLine(MaxRequestLength) == ShownReply ? Answer::Shown : Answer::None;
}

void SingleInstance::listen() {
    const QString path = serverPathFor(configDir_);
    // This process holds the list, so whatever answers at the path is not an app of this list: a
    // server left behind by a holder that crashed keeps the path taken, another program's is
    // replaced (and said).
    {
        QLocalSocket occupant;
        occupant.connectToServer(path);
        if (occupant.waitForConnected(100)) {
            const std::optional<qint64> peer = peerProcess(occupant);
            message_ = QStringLiteral("another program (process %1) answered on %2; this app "
                                      "answers there now")
                           .arg(peer ? QString::number(*peer) : QStringLiteral("unknown"), path);
        }
    }
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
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
