#pragma once

#include "mqtt/BrokerSettings.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

namespace splitac::mqtt {

// One MQTT 3.1.1 client connection to a broker over libmosquitto, driven by the Qt event loop
// of the thread that owns it: the client's socket is watched by socket notifiers (read always,
// write while the library has something to send), and a timer does the library's housekeeping
// (keep-alive pings). The library starts no thread. A lost or refused connection is tried again
// with a back-off (1 s doubling to 30 s) until close(); the subscriptions are made again with
// every connection (the broker keeps no session for us).
class MqttConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttConnection)
public:
    static inline const QString ErrorDomain = QStringLiteral("MqttConnectionErrorDomain");
    enum ErrorCode { NotConnected = 1, PublishFailed = 2, SetupFailed = 3 };

    static constexpr std::chrono::seconds KeepAlive{30};
    static constexpr std::chrono::milliseconds FirstRetryDelay{1000};
    static constexpr std::chrono::milliseconds LongestRetryDelay{30'000};

    // What the broker publishes for us when the connection ends without a goodbye.
    struct LastWill {
        QString topic;
        QByteArray payload;
        bool retain = true;
    };

    MqttConnection(BrokerSettings settings, QString clientId, LastWill will,
                   QObject *parent = nullptr);
    ~MqttConnection() override; // closes without waiting

    // Sets the client up (login, TLS, last will) and starts connecting; an error says why it
    // could not be set up at all (a bad CA file, say). Failures to reach the broker are no
    // error: they are retried and told by connectionFailed.
    platform::Error open();
    // Says goodbye (the last will is not published), waits at most `flushFor` for what is
    // queued to be written, and stops trying to connect.
    void close(std::chrono::milliseconds flushFor = std::chrono::milliseconds(1000));

    bool isConnected() const { return connected_; }
    const BrokerSettings &settings() const { return settings_; }

    // Subscribes now when connected, and again with every new connection.
    void subscribe(const QString &pattern);
    // QoS 1. Refused (an error) while not connected: what a retained topic should say is
    // published again by the caller once connected.
    platform::Error publish(const QString &topic, const QByteArray &payload, bool retain);

    // Shorter back-off for tests.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);

signals:
    // The broker took our login; subscriptions are on their way.
    void connected();
    // A connection that was up has gone (not after close()).
    void disconnected(const QString &reason);
    // A connection could not be made, or the broker refused it; retried after `retryIn`.
    void connectionFailed(const QString &reason, std::chrono::milliseconds retryIn);
    void messageReceived(const QString &topic, const QByteArray &payload);

private:
    static void onConnectCallback(struct mosquitto *client, void *self, int result);
    static void onDisconnectCallback(struct mosquitto *client, void *self, int result);
    static void onMessageCallback(struct mosquitto *client, void *self,
                                  const struct ::mosquitto_message *message);

    void connectNow();
    void handleConnack(int result);
    void handleDisconnect(int result);
    // Tries again after the back-off; `tell` emits connectionFailed.
    void scheduleRetry(const QString &reason, bool tell = true);
    // After every call into the library: the notifiers follow its socket, the write notifier is
    // on only while it has bytes to send.
    void syncNotifiers();
    void onReadable();
    void onWritable();
    void onHousekeeping();
    // A library call that failed with the connection: the library has closed the socket.
    void handleLoopResult(int result);

    BrokerSettings settings_;
    QString clientId_;
    LastWill will_;
    struct mosquitto *client_ = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    int notifiedSocket_ = -1;
    QTimer housekeeping_;
    QTimer retryTimer_;
    std::chrono::milliseconds firstRetryDelay_ = FirstRetryDelay;
    std::chrono::milliseconds longestRetryDelay_ = LongestRetryDelay;
    std::chrono::milliseconds nextRetryDelay_ = FirstRetryDelay;
    QStringList subscriptions_;
    bool open_ = false;
    bool connected_ = false;
};

} // namespace splitac::mqtt
