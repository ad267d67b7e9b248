#pragma once

#include "gateway/GatewayState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

class QTcpSocket;

namespace splitac::tools::gateway {

// One client connection of the simulated gateway: reads frames, writes their replies in order with
// the pacing and faults each frame was given, closes when a fault says so.
class GatewayConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GatewayConnection)
public:
    GatewayConnection(QTcpSocket *socket, std::shared_ptr<GatewayState> state, QObject *parent);
    ~GatewayConnection() override;

private:
    struct Pending {
        FrameOutcome outcome;
        qint64 dueMs = 0;
    };

    void onReadyRead();
    void writeDue();
    void scheduleNext();

    QTcpSocket *socket_;
    std::shared_ptr<GatewayState> state_;
    QByteArray buffer_;
    int frames_ = 0;
    std::deque<Pending> queue_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastWriteMs_ = -1;
    QByteArray held_;          // a reply waiting for its pair
    bool closeQueued_ = false; // a frame after which the connection closes has been heard
    bool closing_ = false;
};

} // namespace splitac::tools::gateway
