#include "mqtt/MqttConnection.h"

#include "mqtt/MosquittoLibrary.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <mosquitto.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace splitac::mqtt {

namespace {

// The library's housekeeping sends the keep-alive ping once 30 s passed without traffic and sees
// whether the broker answered it. Every 5 s is often enough for that (a ping at most 5 s late,
// well inside the broker's 45 s), where the library's suggested second cost an agent that idles
// between polls 60 wake-ups a minute (about 4 ms of CPU a minute).
constexpr std::chrono::milliseconds HousekeepingInterval{5000};
// Used for TLS when no CA file is given: Debian's certificate store.
constexpr const char *SystemCertificates = "/etc/ssl/certs";

QString libraryText(int result) {
    if (result == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(result));
}

} // namespace

MqttConnection::MqttConnection(BrokerSettings settings, QString clientId, LastWill will,
                               QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , clientId_(std::move(clientId))
    , will_(std::move(will)) {
    housekeeping_.setInterval(HousekeepingInterval);
    connect(&housekeeping_, &QTimer::timeout, this, &MqttConnection::onHousekeeping);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MqttConnection::connectNow);
}

MqttConnection::~MqttConnection() {
    close(std::chrono::milliseconds(0));
}

void MqttConnection::setRetryDelays(std::chrono::milliseconds first,
                                    std::chrono::milliseconds longest) {
    firstRetryDelay_ = first;
    longestRetryDelay_ = longest;
    nextRetryDelay_ = first;
}

platform::Error MqttConnection::open() {
    const auto fail = [](const QString &what) {
        return platform::Error::make(ErrorDomain, SetupFailed, what);
    };
    if (client_)
        return {};
    MosquittoLibrary::ensureInitialised();
    client_ = mosquitto_new(clientId_.toUtf8().constData(), /*clean_session=*/true, this);
    if (!client_)
        return fail(QStringLiteral("the MQTT client cannot be made: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A state message goes out when the unit has confirmed a command, not after Nagle's wait.
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    int result = MOSQ_ERR_SUCCESS;
    if (!settings_.user.isEmpty()) {
        const QByteArray password = settings_.password.toUtf8();
        result = mosquitto_username_pw_set(client_, settings_.user.toUtf8().constData(),
                                           password.isEmpty() ? nullptr : password.constData());
        if (result != MOSQ_ERR_SUCCESS) {
            close(std::chrono::milliseconds(0));
            return fail(
                QStringLiteral("the MQTT login cannot be set: %1").arg(libraryText(result)));
        }
    }
    if (settings_.tls) {
        const QByteArray caFile = QFile::encodeName(settings_.caFile);
        result = mosquitto_tls_set(client_, caFile.isEmpty() ? nullptr : caFile.constData(),
                                   caFile.isEmpty() ? SystemCertificates : nullptr, nullptr,
                                   nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            close(std::chrono::milliseconds(0));
            return fail(QStringLiteral("TLS cannot be set up with %1: %2")
                            .arg(caFile.isEmpty() ? QString::fromLatin1(SystemCertificates)
                                                  : settings_.caFile,
                                 libraryText(result)));
        }
    }
    const QByteArray willTopic = will_.topic.toUtf8();
    if (!willTopic.isEmpty()) {
        result = mosquitto_will_set(client_, willTopic.constData(), int(will_.payload.size()),
                                    will_.payload.constData(), 1, will_.retain);
        if (result != MOSQ_ERR_SUCCESS) {
            close(std::chrono::milliseconds(0));
            return fail(QStringLiteral("the last will cannot be set: %1").arg(libraryText(result)));
        }
    }
    mosquitto_connect_callback_set(client_, &MqttConnection::onConnectCallback);
    mosquitto_disconnect_callback_set(client_, &MqttConnection::onDisconnectCallback);
    mosquitto_message_callback_set(client_, &MqttConnection::onMessageCallback);
    open_ = true;
    nextRetryDelay_ = firstRetryDelay_;
    housekeeping_.start();
    connectNow();
    return {};
}

void MqttConnection::close(std::chrono::milliseconds flushFor) {
    open_ = false;
    retryTimer_.stop();
    housekeeping_.stop();
    if (!client_)
        return;
    if (connected_) {
        // The goodbye makes the broker drop the last will; what was published before it goes
        // out first, so a last "offline" reaches the broker.
        mosquitto_disconnect(client_);
        const QDeadlineTimer deadline(flushFor);
        while (mosquitto_want_write(client_) && mosquitto_socket(client_) >= 0 &&
               !deadline.hasExpired()) {
            pollfd descriptor{mosquitto_socket(client_), POLLOUT, 0};
            if (::poll(&descriptor, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
                break;
            if (mosquitto_loop_write(client_, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
    }
    connected_ = false;
    if (readNotifier_)
        readNotifier_->setEnabled(false);
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    readNotifier_.reset();
    writeNotifier_.reset();
    notifiedSocket_ = -1;
    mosquitto_destroy(client_);
    client_ = nullptr;
}

void MqttConnection::subscribe(const QString &pattern) {
    if (!subscriptions_.contains(pattern))
        subscriptions_ << pattern;
    if (connected_) {
        // QoS 0: a command is delivered at most once; a repeated delivery would be a second
        // command.
        mosquitto_subscribe(client_, nullptr, pattern.toUtf8().constData(), 0);
        syncNotifiers();
    }
}

platform::Error MqttConnection::publish(const QString &topic, const QByteArray &payload,
                                        bool retain) {
    if (!connected_)
        return platform::Error::make(ErrorDomain, NotConnected,
                                     QStringLiteral("not connected to the MQTT broker"));
    const int result = mosquitto_publish(client_, nullptr, topic.toUtf8().constData(),
                                         int(payload.size()), payload.constData(), 1, retain);
    syncNotifiers();
    if (result != MOSQ_ERR_SUCCESS)
        return platform::Error::make(
            ErrorDomain, PublishFailed,
            QStringLiteral("%1 not published: %2").arg(topic, libraryText(result)));
    return {};
}

void MqttConnection::connectNow() {
    if (!open_ || !client_)
        return;
    // A name is looked up here, on this thread; the TCP connection itself does not block.
    const int result = mosquitto_connect_async(client_, settings_.host.toUtf8().constData(),
                                               settings_.port, int(KeepAlive.count()));
    syncNotifiers();
    if (result != MOSQ_ERR_SUCCESS)
        scheduleRetry(libraryText(result));
}

void MqttConnection::scheduleRetry(const QString &reason, bool tell) {
    if (!open_ || retryTimer_.isActive())
        return;
    const std::chrono::milliseconds delay = nextRetryDelay_;
    nextRetryDelay_ = std::min(nextRetryDelay_ * 2, longestRetryDelay_);
    retryTimer_.start(delay);
    if (tell)
        emit connectionFailed(reason, delay);
}

void MqttConnection::onConnectCallback(struct mosquitto *, void *self, int result) {
    static_cast<MqttConnection *>(self)->handleConnack(result);
}

void MqttConnection::onDisconnectCallback(struct mosquitto *, void *self, int result) {
    static_cast<MqttConnection *>(self)->handleDisconnect(result);
}

void MqttConnection::onMessageCallback(struct mosquitto *, void *self,
                                       const struct mosquitto_message *message) {
    auto *connection = static_cast<MqttConnection *>(self);
    const QByteArray payload(static_cast<const char *>(message->payload),
                             message->payload ? message->payloadlen : 0);
    emit connection->messageReceived(QString::fromUtf8(message->topic), payload);
}

void MqttConnection::handleConnack(int result) {
    if (result != 0) {
        // The library closes the connection next; the refusal is the reason told.
        scheduleRetry(QString::fromUtf8(mosquitto_connack_string(result)));
        return;
    }
    connected_ = true;
    nextRetryDelay_ = firstRetryDelay_;
    for (const QString &pattern : std::as_const(subscriptions_))
        mosquitto_subscribe(client_, nullptr, pattern.toUtf8().constData(), 0);
    emit connected();
}

void MqttConnection::handleDisconnect(int result) {
    const bool wasConnected = connected_;
    connected_ = false;
    if (!open_)
        return;
    const QString reason =
        result == MOSQ_ERR_SUCCESS ? QStringLiteral("the broker closed it") : libraryText(result);
    if (wasConnected) {
        emit disconnected(reason);
        // A connection that was up is tried again soon, then with the back-off; the loss has
        // been told.
        nextRetryDelay_ = firstRetryDelay_;
        scheduleRetry(reason, /*tell=*/false);
        return;
    }
    scheduleRetry(reason);
}

void MqttConnection::handleLoopResult(int result) {
    // The library has closed the socket and told its disconnect callback already; a socket
    // that is gone without it (no connection at all) is retried here.
    if (result != MOSQ_ERR_SUCCESS && open_ && client_ && mosquitto_socket(client_) < 0)
        scheduleRetry(libraryText(result));
}

void MqttConnection::syncNotifiers() {
    const int socket = client_ ? mosquitto_socket(client_) : -1;
    if (socket != notifiedSocket_) {
        // Called from the notifiers' own signals: the old ones are only switched off here and
        // deleted once their signal has returned.
        for (std::unique_ptr<QSocketNotifier> *notifier : {&readNotifier_, &writeNotifier_}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        notifiedSocket_ = socket;
        if (socket >= 0) {
            readNotifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            connect(readNotifier_.get(), &QSocketNotifier::activated, this,
                    &MqttConnection::onReadable);
            writeNotifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
            connect(writeNotifier_.get(), &QSocketNotifier::activated, this,
                    &MqttConnection::onWritable);
        }
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(mosquitto_want_write(client_));
}

void MqttConnection::onReadable() {
    if (!client_)
        return;
    handleLoopResult(mosquitto_loop_read(client_, 1));
    syncNotifiers();
}

void MqttConnection::onWritable() {
    if (!client_)
        return;
    // While a TLS handshake is under way the library moves it on from its read step.
    if (settings_.tls && !connected_)
        handleLoopResult(mosquitto_loop_read(client_, 1));
    if (client_ && mosquitto_socket(client_) >= 0)
        handleLoopResult(mosquitto_loop_write(client_, 1));
    syncNotifiers();
}

void MqttConnection::onHousekeeping() {
    if (!client_ || mosquitto_socket(client_) < 0)
        return;
    handleLoopResult(mosquitto_loop_misc(client_));
    syncNotifiers();
}

} // namespace splitac::mqtt
