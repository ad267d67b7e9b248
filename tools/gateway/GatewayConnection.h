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
// the pacing and faults each frame was given, closes when a fault says so. A client that sends
// faster than it reads is held back: at most MaxPendingReplies replies wait to be written and at
// most MaxUnsentBytes wait in the socket; past either the connection is not read (TCP flow
// control then slows the client) until they drain.
class GatewayConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GatewayConnection)
public:
    static constexpr int MaxPendingReplies = 1000;
    static constexpr qint64 MaxUnsentBytes = 64 * 1024;
    static constexpr qint64 ReadBufferBytes = 16 * 1024;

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
    bool hasRoom() const;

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
    bool readingHeld_ = false;      // the pending replies reached their bound
    bool waitingForSocket_ = false; // the socket holds MaxUnsentBytes not yet sent
};

} // namespace splitac::tools::gateway
