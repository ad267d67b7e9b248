#include "control/ControlSession.h"

#include "control/Frame.h"
#include "control/OrderCatalogue.h"
#include "modbus/Crc16.h"
#include "modbus/Functions.h"
#include "net/async_socket/AsyncSocket.h"
#include "net/async_socket/AsyncSocketError.h"
#include "net/async_socket/AsyncSocketException.h"
#include "platform/ConsoleLog.h"
#include "registry/Device.h"

namespace splitac::control {

namespace {
constexpr qint64 FrameTag = 1;
constexpr qint64 HighestPort = 65535;

bool isReadTimeout(const platform::Error &error) {
    return error.domain() == net::AsyncSocketErrorDomain &&
           error.code() == qint64(net::AsyncSocketError::ReadTimeoutError);
}

// A whole reply whose function code has the exception bit set: the unit refused the request.
bool isModbusException(const QByteArray &reply) {
    return reply.size() >= modbus::ExceptionReplyLength &&
           (quint8(reply.at(1)) & modbus::function::ExceptionFlag) != 0 &&
           modbus::hasValidCrc(reply);
}
} // namespace

ControlSession::ControlSession(std::shared_ptr<registry::Device> device,
                               net::ChecksumEndpoint endpoint, QObject *parent)
    : QObject(parent)
    , device_(device ? std::move(device) : std::make_shared<registry::Device>())
    , checksumClient_(std::move(endpoint)) {
    connectTimer_.setInterval(DefaultPollInterval);
    connect(&connectTimer_, &QTimer::timeout, this, &ControlSession::getState);
    fragmentTimer_.setSingleShot(true);
    connect(&fragmentTimer_, &QTimer::timeout, this, [this] { assembler_.discardFragment(); });
    replyTimer_.setSingleShot(true);
    connect(&replyTimer_, &QTimer::timeout, this, &ControlSession::checkReplyDeadlines);
    lifetimeTimer_.setSingleShot(true);
    lifetimeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lifetimeTimer_, &QTimer::timeout, this, &ControlSession::expireCommands);
    // The client runs these only while this session lives (it is the context of every order).
    checksumClient_.setSendStep(
        [this](const ChecksumClient::OutgoingFrame &frame) { onChecksum(frame); });
    checksumClient_.setOfflineStep([this] { onChecksumFailed(true, {}); });
    checksumClient_.setFailureStep(
        [this](const platform::Error &error) { onChecksumFailed(false, error); });
}

ControlSession::~ControlSession() {
    closed_ = true;
    // No callback may reach this half-destroyed session.
    clientSocket_.reset();
}

void ControlSession::setPollInterval(std::chrono::milliseconds interval) {
    connectTimer_.setInterval(interval);
}

bool ControlSession::canBuildFrames() const {
    const QString stationAndOrder =
        Frame::stationAndOrder(device_->station(), OrderCatalogue::StatePoll);
    // Any four hexadecimal digits stand in for the checksum the service would add.
    return Frame::data(device_->EUI(), stationAndOrder, QStringLiteral("0000")).has_value();
}

bool ControlSession::hasValidPort() const {
    return device_->port() >= 1 && device_->port() <= HighestPort;
}

bool ControlSession::isConnected() const {
    return clientSocket_ && clientSocket_->isConnected();
}

void ControlSession::replaceSocket() {
    forgetPendingReplies();
    socketConnected_ = false;
    clientSocket_ = std::make_unique<net::AsyncSocket>(this);
}

bool ControlSession::startConnect(double timeout, platform::Error *error) {
    if (!hasValidPort()) {
        // Never cut a stored port to 16 bits: that would reach some other service.
        if (error)
            *error = platform::Error::make(
                QStringLiteral("ControlSessionErrorDomain"), 1,
                QStringLiteral("the port %1 is not a TCP port (1 to 65535)").arg(device_->port()));
        return false;
    }
    if (!clientSocket_ || !clientSocket_->isDisconnected())
        replaceSocket();
    try {
        const bool started =
            clientSocket_->connectToHost(device_->ip(), quint16(device_->port()), timeout, error);
        return started && (!error || error->isNull());
    } catch (const net::AsyncSocketException &exception) {
        // Not reachable with a fresh, disconnected socket that has a delegate; kept so that
        // nothing thrown can reach the event loop.
        if (error)
            *error = platform::Error::make(QStringLiteral("AsyncSocketException"), 0,
                                           exception.reason());
        return false;
    }
}

void ControlSession::connectServers() {
    if (closed_)
        return;
    if (!clientSocket_)
        replaceSocket();
    if (clientSocket_->isConnected()) {
        emit alreadyConnected();
        return;
    }
    clientSocket_->disconnect();
    platform::Error error;
    const bool started = startConnect(FirstConnectTimeout, &error);
    // Polling goes on either way: each poll connects again while the gateway cannot be reached.
    if (hasValidPort())
        setTimer();
    if (!started)
        emit connectFailed();
}

void ControlSession::setTimer() {
    connectTimer_.start();
}

void ControlSession::getState() {
    if (closed_)
        return;
    // A command that could not be written yet goes out before the poll; one that was written
    // waits for the state answer that shows whether it took.
    sendWantedCommands();
    enqueue(OrderCatalogue::StatePoll, OrderQueue::Origin::Poll);
    if (pollsMeasurements_)
        enqueue(OrderCatalogue::MeasurementPoll, OrderQueue::Origin::Poll);
}

void ControlSession::orderOperationWithOrderTag(const QString &order,
                                                std::optional<std::chrono::milliseconds> lifetime) {
    if (OrderQueue::isRead(order)) {
        enqueue(order, OrderQueue::Origin::Poll);
        return;
    }
    const QDeadlineTimer deadline(lifetime.value_or(commandLifetime_), Qt::PreciseTimer);
    enqueue(order, OrderQueue::Origin::Command, deadline);
}

void ControlSession::enqueue(const QString &order, OrderQueue::Origin origin,
                             QDeadlineTimer lifetime) {
    if (closed_)
        return;
    const std::optional<quint64> sequence = orders_.enqueue(order, origin, lifetime);
    if (sequence && origin == OrderQueue::Origin::Command) {
        unconfirmed_.want(order, *sequence, lifetime);
        armLifetimeTimer();
    }
    askNextChecksum();
}

void ControlSession::sendWantedCommands() {
    for (const QString &order : unconfirmed_.ordersToSend()) {
        if (!orders_.isWaiting(order) && !isOutstanding(order))
            orders_.enqueue(order, OrderQueue::Origin::Retry, unconfirmed_.lifetimeOf(order));
    }
}

void ControlSession::expireCommands() {
    if (closed_)
        return;
    const QList<CommandEnd> ended = unconfirmed_.expire();
    // A frame of an ended command that still waits for its connection must never go out: the
    // attempt is abandoned with everything queued on it (polls come again by themselves).
    if (clientSocket_ && !clientSocket_->isConnected()) {
        const bool waitingFrameEnded =
            std::any_of(sent_.cbegin(), sent_.cend(), [&](const SentFrame &f) {
                return !f.written && f.entry.lifetime.hasExpired();
            });
        if (waitingFrameEnded) {
            forgetPendingReplies();
            clientSocket_->disconnect();
        }
    }
    tellEnded(ended);
    armLifetimeTimer();
}

void ControlSession::armLifetimeTimer() {
    const std::optional<QDeadlineTimer> next = unconfirmed_.nextExpiry();
    if (!next) {
        lifetimeTimer_.stop();
        return;
    }
    lifetimeTimer_.start(std::max<qint64>(0, next->remainingTime()));
}

void ControlSession::tellEnded(const QList<CommandEnd> &ended) {
    for (const CommandEnd &end : ended) {
        if (closed_)
            return;
        emit commandEnded(end);
    }
}

void ControlSession::askNextChecksum() {
    if (closed_)
        return;
    if (const std::optional<OrderQueue::Entry> next = orders_.startNext())
        checksumClient_.orderOperationWithOrderTag(device_->EUI(), device_->station(), next->order,
                                                   this);
}

void ControlSession::onChecksum(const ChecksumClient::OutgoingFrame &frame) {
    if (closed_ || !orders_.inFlight())
        return; // a checksum that answers after the unit was left sends nothing
    const OrderQueue::Entry entry = *orders_.inFlight();
    orders_.finishInFlight();
    // A command whose lifetime ended while its checksum was asked for is not sent.
    if (!entry.lifetime.hasExpired())
        sendFrame(entry, frame);
    askNextChecksum();
}

void ControlSession::onChecksumFailed(bool offline, const platform::Error &error) {
    if (closed_ || !orders_.inFlight())
        return;
    const OrderQueue::Entry entry = *orders_.inFlight();
    orders_.finishInFlight();
    if (offline)
        emit checksumServiceOffline();
    else
        emit checksumServiceFailed(error.localizedDescription());
    if (closed_)
        return;
    if (entry.origin == OrderQueue::Origin::Poll) {
        // The poll never went out: to the user that is a unit that did not answer.
        countReadTimeout();
    } else if (entry.origin == OrderQueue::Origin::Command && !offline) {
        const bool invalid = error.domain() == ChecksumClient::ErrorDomain &&
                             error.code() == ChecksumClient::InvalidAnswer;
        emit commandNotSent(entry.order, invalid ? NotSentReason::InvalidAnswer
                                                 : NotSentReason::ServiceUnreachable);
    }
    askNextChecksum();
}

void ControlSession::sendFrame(const OrderQueue::Entry &entry,
                               const ChecksumClient::OutgoingFrame &frame) {
    if (!frame.data)
        return; // the EUI or station are not whole hexadecimal bytes: nothing can be written
    // A socket that is still connecting keeps its place: the frame waits in its write queue.
    if (!clientSocket_ || clientSocket_->isDisconnected()) {
        if (!hasValidPort()) {
            emit connectFailed();
            return;
        }
        replaceSocket();
        platform::Error error;
        if (!startConnect(FrameConnectTimeout, &error)) {
            emit connectFailed();
            return;
        }
    }
    sent_.append(SentFrame{entry, frame.text, false, {}});
    clientSocket_->writeData(*frame.data, -1, FrameTag);
}

bool ControlSession::isOutstanding(const QString &order) const {
    for (const SentFrame &frame : sent_) {
        if (frame.entry.order == order)
            return true;
    }
    return false;
}

void ControlSession::queueRead() {
    // Exactly one read waits at any time, without a time-out: it takes whatever arrives, and the
    // replies are cut from it by their own length.
    clientSocket_->readDataWithTimeout(-1, FrameTag);
}

void ControlSession::onSocketDidConnectToHost(net::AsyncSocket *sock, const QString &, quint16) {
    if (sock != clientSocket_.get() || closed_)
        return;
    if (!sock->isConnected()) {
        emit connectReportedWithoutConnection();
        return;
    }
    socketConnected_ = true;
    queueRead();
    emit connected();
}

void ControlSession::onSocketDidWriteDataWithTag(net::AsyncSocket *sock, qint64) {
    if (sock != clientSocket_.get() || closed_)
        return;
    // Writes complete in the order they were queued.
    for (SentFrame &frame : sent_) {
        if (frame.written)
            continue;
        frame.written = true;
        frame.replyDue = QDeadlineTimer(replyTimeout_);
        if (frame.entry.origin != OrderQueue::Origin::Poll)
            unconfirmed_.noteWritten(frame.entry.order, frame.entry.sequence);
        armReplyTimer();
        emit frameSent(frame.text);
        return;
    }
}

void ControlSession::onSocketDidReadData(net::AsyncSocket *sock, const QByteArray &data, qint64) {
    if (sock != clientSocket_.get() || closed_)
        return;
    const QList<QByteArray> replies = assembler_.append(data);
    for (const QByteArray &reply : replies) {
        handleReply(reply);
        if (closed_ || sock != clientSocket_.get() || !sock->isConnected())
            return; // the reply closed the connection
    }
    if (!assembler_.hasFragment())
        fragmentTimer_.stop();
    else if (!fragmentTimer_.isActive())
        fragmentTimer_.start(replyTimeout_);
    queueRead();
}

void ControlSession::handleReply(const QByteArray &reply) {
    // Bytes whose checksum does not match were garbled on the way: they are not decoded into the
    // record (nor stored) and count as a reply this session does not understand.
    ReplyEffects effects;
    if (modbus::hasValidCrc(reply))
        effects = ReplyDecoder::apply(reply, *device_);
    else
        effects.text = ReplyDecoder::replyText(reply);
    platform::ConsoleLog::log(QStringLiteral("返回的数据:%1").arg(effects.text));
    // The gateway answers in the order it was asked: this reply belongs to the oldest frame
    // written.
    std::optional<SentFrame> answered;
    if (!sent_.isEmpty() && sent_.first().written)
        answered = sent_.takeFirst();
    countError_ = 0;
    if (!effects.recognised()) {
        if (answered && answered->entry.origin != OrderQueue::Origin::Poll &&
            isModbusException(reply) && unconfirmed_.contains(answered->entry.order)) {
            unconfirmed_.drop(answered->entry.order);
            emit commandRefused(answered->entry.order, effects.text);
            if (closed_)
                return;
        }
        // Not an answer this session understands: start over on the next frame.
        forgetPendingReplies();
        assembler_.discardFragment();
        clientSocket_->disconnect();
        emit replyDecoded(effects);
        return;
    }
    QList<CommandEnd> ended;
    if (answered)
        ended = unconfirmed_.confirm(effects, answered->entry.sequence, answered->entry.order);
    armReplyTimer();
    armLifetimeTimer();
    emit replyDecoded(effects);
    tellEnded(ended);
    if (closed_)
        return;
    // A state answer may show a written command did not take: it goes out again at once.
    if (effects.kind == ReplyEffects::Kind::StateAnswer) {
        sendWantedCommands();
        askNextChecksum();
    }
}

void ControlSession::onSocketWillDisconnectWithError(net::AsyncSocket *sock,
                                                     const platform::Error &err) {
    if (sock != clientSocket_.get() || closed_)
        return;
    if (isReadTimeout(err)) {
        countReadTimeout();
        return;
    }
    forgetPendingReplies();
    assembler_.discardFragment();
    if (socketConnected_ || err.isNull())
        return; // the gateway closed a working connection: the next frame reconnects
    // The connection never came up (refused, unreachable, connect time-out): as a connect that
    // could not start, and the frames waiting for it were not sent (their commands go out with
    // a later poll while they live).
    emit connectFailed();
}

void ControlSession::onSocketDidDisconnect(net::AsyncSocket *) {
    platform::ConsoleLog::log(QStringLiteral("SocketDidDisconnect断开连接"));
}

void ControlSession::countReadTimeout() {
    ++countError_;
    if (countError_ >= OfflineAfterTimeouts)
        emit unitOffline();
}

void ControlSession::checkReplyDeadlines() {
    while (!sent_.isEmpty() && sent_.first().written && sent_.first().replyDue.hasExpired()) {
        sent_.removeFirst();
        countReadTimeout();
        if (closed_)
            return;
    }
    armReplyTimer();
}

void ControlSession::armReplyTimer() {
    if (sent_.isEmpty() || !sent_.first().written) {
        replyTimer_.stop();
        return;
    }
    replyTimer_.start(std::max<qint64>(0, sent_.first().replyDue.remainingTime()));
}

void ControlSession::forgetPendingReplies() {
    sent_.clear();
    replyTimer_.stop();
}

void ControlSession::connectHost() {
    if (closed_)
        return;
    connectTimer_.stop();
    if (clientSocket_)
        clientSocket_->disconnect();
    replaceSocket();
    platform::Error error;
    if (!startConnect(-1, &error))
        emit reconnectFailed(error.localizedDescription());
}

void ControlSession::close() {
    if (closed_)
        return;
    closed_ = true;
    connectTimer_.stop();
    fragmentTimer_.stop();
    lifetimeTimer_.stop();
    orders_.clear();
    unconfirmed_.clear();
    forgetPendingReplies();
    if (clientSocket_)
        clientSocket_->disconnect();
}

} // namespace splitac::control
