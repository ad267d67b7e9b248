#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A blocking client on a plain loopback socket, for what no HTTP library sends: requests cut
// short, sent byte by byte, pipelined, or followed by a half-close.
class RawClient final {
public:
    explicit RawClient(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return connected_; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    bool send(const QByteArray &bytes) {
        return send(std::string_view(bytes.data(), bytes.size()));
    }

    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Waits up to `timeoutMs` for bytes or the end; false when nothing happened meanwhile.
    bool waitReadable(int timeoutMs) {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, timeoutMs) > 0;
    }

    // Reads what has arrived; sets closed() at the end of the stream (or a reset).
    QByteArray readAvailable() {
        QByteArray bytes;
        char chunk[16384];
        while (waitReadable(0)) {
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closed_ = true;
                break;
            }
            bytes.append(chunk, static_cast<qsizetype>(got));
        }
        return bytes;
    }

    // Everything until the server closes the connection, or until `timeoutMs` pass.
    QByteArray readUntilClosed(int timeoutMs) {
        QByteArray bytes;
        QElapsedTimer clock;
        clock.start();
        while (!closed_ && clock.elapsed() < timeoutMs) {
            if (waitReadable(static_cast<int>(timeoutMs - clock.elapsed())))
                bytes += readAvailable();
        }
        return bytes;
    }

    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

// One HTTP/1.1 reply taken from a byte stream.
struct RawReply {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// The replies in `bytes`, each body as long as its Content-Length (none for a HEAD request is not
// handled here); `rest` receives what follows the last whole reply.
inline QList<RawReply> parseReplies(QByteArray bytes, QByteArray *rest = nullptr) {
    QList<RawReply> replies;
    while (bytes.startsWith("HTTP/1.1 ")) {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        RawReply reply;
        reply.status = bytes.mid(9, 3).toInt();
        reply.head = bytes.left(end);
        const qsizetype length = reply.header("Content-Length").toLongLong();
        if (bytes.size() < end + 4 + length)
            break;
        reply.body = bytes.mid(end + 4, length);
        bytes.remove(0, end + 4 + length);
        replies.append(reply);
    }
    if (rest)
        *rest = bytes;
    return replies;
}
