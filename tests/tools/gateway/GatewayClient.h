#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

// A blocking test client of the simulated gateway. It runs on the test thread while the gateway
// serves on its own, so blocking waits here never hold the gateway up.
class GatewayClient final {
public:
    explicit GatewayClient(quint16 port) {
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    bool waitConnected() { return socket_.waitForConnected(5000); }
    QTcpSocket &socket() { return socket_; }

    void send(const QByteArray &bytes) {
        socket_.write(bytes);
        socket_.waitForBytesWritten(5000);
    }

    // Whatever one read brings (empty after the time-out).
    QByteArray readOnce(int timeoutMs = 5000) {
        if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs))
            return {};
        return socket_.readAll();
    }

    // Exactly `size` bytes, gathered over as many reads as it takes (fewer after the time-out).
    QByteArray read(qsizetype size, int timeoutMs = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (buffer_.size() < size && clock.elapsed() < timeoutMs) {
            if (socket_.bytesAvailable() > 0 ||
                socket_.waitForReadyRead(static_cast<int>(timeoutMs - clock.elapsed())))
                buffer_ += socket_.readAll();
            if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0)
                break;
        }
        const QByteArray bytes = buffer_.left(size);
        buffer_.remove(0, bytes.size());
        return bytes;
    }

    // True when nothing arrives for `ms` milliseconds.
    bool quietFor(int ms) {
        if (!buffer_.isEmpty() || socket_.bytesAvailable() > 0)
            return false;
        return !socket_.waitForReadyRead(ms);
    }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};
