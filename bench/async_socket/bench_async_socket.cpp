// Streams 64 MiB over loopback into an AsyncSocket (reads of whatever has arrived, queued again
// after each one) and into a plain QTcpSocket reader (readAll on readyRead), several rounds each,
// and prints the throughput of both and their ratio (best round of each).
#include "net/async_socket/AsyncSocket.h"
#include "net/async_socket/AsyncSocketDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

using splitac::net::AsyncSocket;
using splitac::net::AsyncSocketDelegate;

// The byte count the sender aims for and the count both readers stop at; 64 MiB is exactly 1024 of
// the sender's 64 KiB chunks.
constexpr qint64 kTotalBytes = 64LL * 1024 * 1024;

// A loopback sender on its own thread: accepts one connection, sends kTotalBytes in 64 KiB
// blocking writes, then waits for the reader to close before closing itself.
class Sender final {
public:
    // The address is value-initialised, so its port is 0 and the kernel picks a free one;
    // getsockname reads that port back. The thread starts last, so run() sees listenFd_ already
    // listening.
    Sender() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(listenFd_, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(listenFd_, 1);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // join blocks until run() returns, which happens only after the reader has closed its end.
    // Each timing function therefore closes its socket before its Sender is destroyed.
    ~Sender() {
        thread_.join();
        ::close(listenFd_);
    }
    Q_DISABLE_COPY_MOVE(Sender)
    quint16 port() const { return port_; }

private:
    void run() {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        std::vector<char> chunk(64 * 1024, 'x');
        qint64 sent = 0;
        while (sent < kTotalBytes) {
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), 0);
            if (n <= 0)
                break;
            sent += n;
        }
        // recv returns 0 once the reader closes the connection (or negative on an error), so this
        // loop keeps the sender's side open until then.
        char byte;
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
        ::close(fd);
    }

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

class CountingReader final : public AsyncSocketDelegate {
public:
    qint64 received = 0;
    QEventLoop *loop = nullptr;

    // Queues the first read as soon as the connection is up. Each finished read queues the next
    // one, so only one read is outstanding at a time.
    void onSocketDidConnectToHost(AsyncSocket *sock, const QString &, quint16) override {
        sock->readDataWithTimeout(-1, 1);
    }
    void onSocketDidReadData(AsyncSocket *sock, const QByteArray &data, qint64) override {
        received += data.size();
        // Once every byte has been counted, no further read is queued and the loop stops.
        if (received >= kTotalBytes)
            loop->quit();
        else
            sock->readDataWithTimeout(-1, 1);
    }
    // A dropped connection also ends the run instead of leaving the loop waiting; the short count
    // is then reported by the caller.
    void onSocketDidDisconnect(AsyncSocket *) override { loop->quit(); }
};

// The clock starts before connecting, so each round's time includes connection setup as well as
// the transfer.
double asyncSocketSeconds() {
    Sender sender;
    QEventLoop loop;
    CountingReader reader;
    reader.loop = &loop;
    AsyncSocket sock(&reader);
    QElapsedTimer clock;
    clock.start();
    sock.connectToHost(QStringLiteral("127.0.0.1"), sender.port(), 5.0);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (reader.received != kTotalBytes)
        std::fprintf(stderr, "AsyncSocket received %lld bytes\n", reader.received);
    // Closes before Sender's destructor joins; otherwise the sender thread would stay in its drain
    // loop.
    sock.disconnect();
    return seconds;
}

double plainSocketSeconds() {
    Sender sender;
    QEventLoop loop;
    QTcpSocket sock;
    qint64 received = 0;
    QObject::connect(&sock, &QTcpSocket::readyRead, &loop, [&] {
        received += sock.readAll().size();
        if (received >= kTotalBytes)
            loop.quit();
    });
    QObject::connect(&sock, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    sock.connectToHost(QStringLiteral("127.0.0.1"), sender.port());
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (received != kTotalBytes)
        std::fprintf(stderr, "QTcpSocket received %lld bytes\n", received);
    // Drops the connection at once, which ends the sender's drain loop before its destructor
    // joins.
    sock.abort();
    return seconds;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Both readers run in every round, and each keeps its fastest time, which damps noise from
    // other load on the machine.
    const int rounds = 9;
    double bestAsync = 1e9;
    double bestPlain = 1e9;
    for (int i = 0; i < rounds; ++i) {
        bestPlain = std::min(bestPlain, plainSocketSeconds());
        bestAsync = std::min(bestAsync, asyncSocketSeconds());
    }
    const double mib = double(kTotalBytes) / (1024.0 * 1024.0);
    std::printf("QTcpSocket reader:  %8.1f MiB/s (best of %d, %.3f s)\n", mib / bestPlain, rounds,
                bestPlain);
    std::printf("AsyncSocket reader: %8.1f MiB/s (best of %d, %.3f s)\n", mib / bestAsync, rounds,
                bestAsync);
    // Both readers move the same byte count, so the ratio of times, inverted, is the throughput
    // ratio: for example 0.100 s plain and 0.125 s async give 0.80.
    std::printf("throughput ratio AsyncSocket / QTcpSocket: %.2f (goal >= 0.8)\n",
                bestPlain / bestAsync);
    return 0;
}
