#pragma once

// The other side of the agent's MQTT connection in tests: mosquitto_sub collects every message on
// the topics it is given (with its retained flag), mosquitto_pub publishes. Both are Debian's
// clients, independent of the agent's own client.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <optional>

namespace splitac::testing {

class MqttPeer {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    explicit MqttPeer(quint16 port, QString user = {}, QString password = {})
        : port_(port)
        , user_(std::move(user))
        , password_(std::move(password)) {}
    ~MqttPeer() { unsubscribe(); }
    MqttPeer(const MqttPeer &) = delete;
    MqttPeer &operator=(const MqttPeer &) = delete;

    // Starts collecting what arrives on `filters` (retained messages first).
    bool subscribe(const QStringList &filters) {
        unsubscribe();
        messages_.clear();
        pending_.clear();
        sub_ = std::make_unique<QProcess>();
        QStringList arguments = common();
        // One line a message: retained flag, topic, payload in hexadecimal.
        arguments << QStringLiteral("-F") << QStringLiteral("%r %t %x");
        for (const QString &filter : filters)
            arguments << QStringLiteral("-t") << filter;
        sub_->start(QStringLiteral("/usr/bin/mosquitto_sub"), arguments);
        return sub_->waitForStarted(10000);
    }
    void unsubscribe() {
        if (!sub_)
            return;
        sub_->terminate();
        if (!sub_->waitForFinished(5000))
            sub_->kill();
        sub_->waitForFinished(5000);
        sub_.reset();
    }

    // Publishes and waits for the broker to take it (QoS 1).
    bool publish(const QString &topic, const QByteArray &payload, bool retain = false) {
        QProcess pub;
        QStringList arguments = common();
        arguments << QStringLiteral("-q") << QStringLiteral("1") << QStringLiteral("-t") << topic;
        if (retain)
            arguments << QStringLiteral("-r");
        arguments << (payload.isEmpty() ? QStringLiteral("-n") : QStringLiteral("-s"));
        pub.start(QStringLiteral("/usr/bin/mosquitto_pub"), arguments);
        if (!pub.waitForStarted(10000))
            return false;
        pub.write(payload);
        pub.closeWriteChannel();
        return pub.waitForFinished(10000) && pub.exitStatus() == QProcess::NormalExit &&
               pub.exitCode() == 0;
    }

    // Everything received so far, in order.
    const QList<Message> &messages() {
        read();
        return messages_;
    }
    QList<Message> messagesOn(const QString &topic) {
        QList<Message> found;
        for (const Message &message : messages()) {
            if (message.topic == topic)
                found << message;
        }
        return found;
    }
    std::optional<Message> last(const QString &topic) {
        const QList<Message> found = messagesOn(topic);
        if (found.isEmpty())
            return std::nullopt;
        return found.constLast();
    }
    // The last payload on `topic` as a JSON object (empty when none or no object).
    QJsonObject lastJson(const QString &topic) {
        const std::optional<Message> message = last(topic);
        return message ? QJsonDocument::fromJson(message->payload).object() : QJsonObject();
    }

private:
    QStringList common() const {
        QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(port_)};
        if (!user_.isEmpty())
            arguments << QStringLiteral("-u") << user_ << QStringLiteral("-P") << password_;
        return arguments;
    }
    void read() {
        if (!sub_)
            return;
        pending_ += sub_->readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            messages_.append({QString::fromUtf8(fields[1]),
                              fields.size() > 2 ? QByteArray::fromHex(fields[2]) : QByteArray(),
                              fields[0] == "1"});
        }
    }

    quint16 port_;
    QString user_;
    QString password_;
    std::unique_ptr<QProcess> sub_;
    QByteArray pending_;
    QList<Message> messages_;
};

} // namespace splitac::testing
