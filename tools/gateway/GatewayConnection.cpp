#include "gateway/GatewayConnection.h"

#include <QTcpSocket>

namespace splitac::tools::gateway {

GatewayConnection::GatewayConnection(QTcpSocket *socket, std::shared_ptr<GatewayState> state,
                                     QObject *parent)
    : QObject(parent)
    , socket_(socket)
    , state_(std::move(state)) {
    socket_->setParent(this);
    // Each write should leave at once as its own segment: split replies rely on it.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early: delays are minimums
    connect(&timer_, &QTimer::timeout, this, &GatewayConnection::writeDue);
    // Qt stops reading from the kernel when this much is buffered and not taken.
    socket_->setReadBufferSize(ReadBufferBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &GatewayConnection::onReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (waitingForSocket_ && socket_->bytesToWrite() <= MaxUnsentBytes) {
            waitingForSocket_ = false;
            scheduleNext();
        }
    });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // A failed write (the client reset the connection) ends it too, even while reading is held.
    connect(socket_, &QTcpSocket::errorOccurred, this, &QObject::deleteLater);
}

GatewayConnection::~GatewayConnection() {
    socket_->disconnect(this); // no deleteLater() from the abort below
    socket_->abort();
}

bool GatewayConnection::hasRoom() const {
    return std::ssize(queue_) < MaxPendingReplies;
}

void GatewayConnection::onReadyRead() {
    if (closeQueued_) {
        socket_->readAll(); // the connection is about to close: nothing more is heard
        return;
    }
    if (!hasRoom()) {
        readingHeld_ = true; // what arrives stays with Qt and the kernel for now
        return;
    }
    // A few rounds at most, so one flooding client does not hold the gateway's thread.
    bool answered = false;
    for (int round = 0; round < 8 && hasRoom() && !closeQueued_; ++round) {
        // Whole frames left over from the last time are answered before more bytes are taken.
        const QByteArray more = buffer_.size() < ReadBufferBytes
                                    ? socket_->read(ReadBufferBytes - buffer_.size())
                                    : QByteArray();
        buffer_ += more;
        const qsizetype before = buffer_.size();
        const QList<FrameOutcome> outcomes =
            state_->process(buffer_, frames_, MaxPendingReplies - std::ssize(queue_));
        for (const FrameOutcome &outcome : outcomes) {
            queue_.push_back(Pending{outcome, clock_.elapsed() + outcome.delayMs});
            closeQueued_ = closeQueued_ || outcome.closeAfter;
        }
        answered = answered || !outcomes.isEmpty();
        if (more.isEmpty() && buffer_.size() == before)
            break; // nothing new arrived and nothing more could be taken
    }
    readingHeld_ = !hasRoom();
    if (answered) {
        state_->notePendingReplies(static_cast<int>(queue_.size()));
        scheduleNext();
    }
    if (!readingHeld_ && !closeQueued_ && socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &GatewayConnection::onReadyRead, Qt::QueuedConnection);
}

void GatewayConnection::scheduleNext() {
    if (queue_.empty() || closing_)
        return;
    const Pending &next = queue_.front();
    qint64 due = next.dueMs;
    if (lastWriteMs_ >= 0)
        due = qMax(due, lastWriteMs_ + next.outcome.gapMs);
    timer_.start(static_cast<int>(qMax<qint64>(0, due - clock_.elapsed())));
}

void GatewayConnection::writeDue() {
    if (queue_.empty() || closing_)
        return;
    if (socket_->bytesToWrite() > MaxUnsentBytes) {
        waitingForSocket_ = true; // bytesWritten schedules the next write
        return;
    }
    Pending pending = std::move(queue_.front());
    queue_.pop_front();
    if (readingHeld_ && std::ssize(queue_) <= MaxPendingReplies / 2) {
        // Room again: take what waited, after this write.
        readingHeld_ = false;
        QMetaObject::invokeMethod(this, &GatewayConnection::onReadyRead, Qt::QueuedConnection);
    }
    FrameOutcome &outcome = pending.outcome;

    QByteArray bytes = outcome.reply;
    if (!bytes.isEmpty() && outcome.pair && held_.isEmpty() && !outcome.closeAfter) {
        held_ = bytes; // goes out with the next reply
        scheduleNext();
        return;
    }
    if (!held_.isEmpty() && !bytes.isEmpty()) {
        bytes.prepend(held_);
        held_.clear();
    }

    if (outcome.split && bytes.size() >= 2) {
        const qsizetype half = bytes.size() / 2;
        socket_->write(bytes.left(half));
        socket_->flush();
        lastWriteMs_ = clock_.elapsed();
        // The rest becomes the next write, due after the split gap alone.
        FrameOutcome rest = outcome;
        rest.reply = bytes.mid(half);
        rest.split = false;
        rest.pair = false;
        rest.gapMs = 0;
        queue_.push_front(Pending{rest, lastWriteMs_ + outcome.splitGapMs});
        scheduleNext();
        return;
    }

    if (!bytes.isEmpty()) {
        socket_->write(bytes);
        socket_->flush();
        lastWriteMs_ = clock_.elapsed();
    }
    if (outcome.closeAfter) {
        closing_ = true;
        queue_.clear();
        socket_->disconnectFromHost(); // after what was written has gone out
        return;
    }
    scheduleNext();
}

} // namespace splitac::tools::gateway
