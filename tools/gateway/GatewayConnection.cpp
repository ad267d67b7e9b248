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
    connect(socket_, &QTcpSocket::readyRead, this, &GatewayConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

GatewayConnection::~GatewayConnection() {
    socket_->disconnect(this); // no deleteLater() from the abort below
    socket_->abort();
}

void GatewayConnection::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    if (closeQueued_)
        return; // the connection is about to close: nothing more is heard
    buffer_ += bytes;
    const QList<FrameOutcome> outcomes = state_->process(buffer_, frames_);
    for (const FrameOutcome &outcome : outcomes) {
        queue_.push_back(Pending{outcome, clock_.elapsed() + outcome.delayMs});
        closeQueued_ = closeQueued_ || outcome.closeAfter;
    }
    if (!outcomes.isEmpty())
        scheduleNext();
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
    Pending pending = std::move(queue_.front());
    queue_.pop_front();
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
