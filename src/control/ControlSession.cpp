#include "control/ControlSession.h"

#include "control/Frame.h"
#include "control/OrderCatalogue.h"
#include "net/async_socket/AsyncSocket.h"
#include "net/async_socket/AsyncSocketException.h"
#include "platform/ConsoleLog.h"
#include "registry/Device.h"

namespace splitac::control {

namespace {
const QString ReadTimedOut = QStringLiteral("Read operation timed out");
constexpr qint64 FrameTag = 1;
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
    // The client runs these only while this session lives (it is the context of every order).
    checksumClient_.setSendStep(
        [this](const ChecksumClient::OutgoingFrame &frame) { sendFrame(frame); });
    checksumClient_.setOfflineStep([this] {
        if (!closed_)
            emit checksumServiceOffline();
    });
    checksumClient_.setFailureStep([this](const platform::Error &error) {
        if (!closed_)
            emit checksumServiceFailed(error.localizedDescription());
    });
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

bool ControlSession::isConnected() const {
    return clientSocket_ && clientSocket_->isConnected();
}

void ControlSession::replaceSocket() {
    forgetPendingReplies();
    socketConnected_ = false;
    clientSocket_ = std::make_unique<net::AsyncSocket>(this);
}

bool ControlSession::startConnect(double timeout, platform::Error *error) {
    if (!clientSocket_ || !clientSocket_->isDisconnected())
        replaceSocket();
    try {
        const bool started = clientSocket_->connectToHost(
            device_->ip(), quint16(quint64(device_->port()) & 0xFFFF), timeout, error);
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
    if (startConnect(FirstConnectTimeout, &error)) {
        firstConnectPending_ = true;
        setTimer();
    } else {
        emit connectFailed();
    }
}

void ControlSession::setTimer() {
    connectTimer_.start();
}

void ControlSession::getState() {
    orderOperationWithOrderTag(OrderCatalogue::StatePoll);
}

void ControlSession::orderOperationWithOrderTag(const QString &order) {
    if (closed_)
        return;
    checksumClient_.orderOperationWithOrderTag(device_->EUI(), device_->station(), order, this);
}

void ControlSession::sendFrame(const ChecksumClient::OutgoingFrame &frame) {
    if (closed_)
        return; // a checksum that answers after the unit was left sends nothing
    if (!isConnected()) {
        // Also while a connection is still being set up: a fresh socket takes over.
        replaceSocket();
        platform::Error error;
        if (!startConnect(FrameConnectTimeout, &error)) {
            emit connectFailed();
            return;
        }
    }
    if (!frame.data)
        return; // the text is not whole hexadecimal bytes: nothing can be written
    clientSocket_->writeData(*frame.data, -1, FrameTag);
    replyDeadlines_.append(QDeadlineTimer(replyTimeout_));
    armReplyTimer();
    emit frameSent(frame.text);
}

void ControlSession::queueRead() {
    // Exactly one read waits at any time, without a time-out: it takes whatever arrives, and the
    // replies are cut from it by their own length.
    clientSocket_->readDataWithTimeout(-1, FrameTag);
}

void ControlSession::onSocketDidConnectToHost(net::AsyncSocket *sock, const QString &, quint16) {
    if (sock != clientSocket_.get() || closed_)
        return;
    firstConnectPending_ = false;
    if (!sock->isConnected()) {
        emit connectReportedWithoutConnection();
        return;
    }
    socketConnected_ = true;
    queueRead();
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
    if (ReplyAssembler::hasValidChecksum(reply))
        effects = ReplyDecoder::apply(reply, *device_);
    else
        effects.text = ReplyDecoder::replyText(reply);
    platform::ConsoleLog::log(QStringLiteral("返回的数据:%1").arg(effects.text));
    if (!effects.recognised()) {
        // Not an answer this session understands: start over on the next frame.
        countError_ = 0;
        forgetPendingReplies();
        assembler_.discardFragment();
        clientSocket_->disconnect();
        emit replyDecoded(effects);
        return;
    }
    countError_ = 0;
    if (!replyDeadlines_.isEmpty())
        replyDeadlines_.removeFirst();
    armReplyTimer();
    emit replyDecoded(effects);
}

void ControlSession::onSocketWillDisconnectWithError(net::AsyncSocket *sock,
                                                     const platform::Error &err) {
    if (sock != clientSocket_.get() || closed_)
        return;
    if (!err.isNull() && err.localizedDescription() == ReadTimedOut) {
        countReadTimeout();
        return;
    }
    forgetPendingReplies();
    assembler_.discardFragment();
    if (socketConnected_ || err.isNull())
        return; // the gateway closed a working connection: the next frame reconnects
    // The connection never came up (refused, unreachable, connect time-out): as a connect that
    // could not start. When it was the first one, polling stops as it would then.
    if (firstConnectPending_) {
        firstConnectPending_ = false;
        connectTimer_.stop();
    }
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
    while (!replyDeadlines_.isEmpty() && replyDeadlines_.first().hasExpired()) {
        replyDeadlines_.removeFirst();
        countReadTimeout();
        if (closed_)
            return;
    }
    armReplyTimer();
}

void ControlSession::armReplyTimer() {
    if (replyDeadlines_.isEmpty()) {
        replyTimer_.stop();
        return;
    }
    replyTimer_.start(std::max<qint64>(0, replyDeadlines_.first().remainingTime()));
}

void ControlSession::forgetPendingReplies() {
    replyDeadlines_.clear();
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
    forgetPendingReplies();
    if (clientSocket_)
        clientSocket_->disconnect();
}

} // namespace splitac::control
