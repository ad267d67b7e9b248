#include "mqtt/MqttConnection.h"
#include "support/MosquittoBroker.h"
#include "support/MqttPeer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using splitac::mqtt::BrokerSettings;
using splitac::mqtt::MqttConnection;
using splitac::testing::MosquittoBroker;
using splitac::testing::MqttPeer;

namespace {

BrokerSettings loopback(quint16 port, const QString &user = {}, const QString &password = {}) {
    BrokerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = user;
    settings.password = password;
    return settings;
}

// A certificate authority of the test's own and a broker certificate it signed for 127.0.0.1,
// made with openssl in a temporary folder.
class TestCertificates {
public:
    // A second authority signs nothing the broker shows.
    bool make() {
        if (!dir_.isValid())
            return false;
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=IP:127.0.0.1\n");
        extensions.close();
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"),
                    "-out", path("ca.crt"), "-days", "2", "-subj", "/CN=splitac test CA"}) &&
               run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("other.key"),
                    "-out", path("other.crt"), "-days", "2", "-subj", "/CN=another CA"}) &&
               run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out",
                    path("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
               run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey",
                    path("ca.key"), "-CAcreateserial", "-out", path("server.crt"), "-days", "2",
                    "-extfile", path("server.ext")});
    }
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    bool run(const QStringList &arguments) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(arguments.join(u' ')),
                     openssl.readAll().constData());
            return false;
        }
        return true;
    }
    QTemporaryDir dir_;
};

MqttConnection::LastWill will() {
    return {QStringLiteral("test/availability"), QByteArrayLiteral("offline"), true};
}

} // namespace

class TestMqttConnection : public QObject {
    Q_OBJECT

private slots:
    // Connected, it takes what is published on its subscription and publishes retained
    // messages; closed, the broker keeps the last word it said and not its last will.
    void publishesAndReceives() {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttConnection connection(loopback(broker.port()), QStringLiteral("t-publishes"), will());
        QSignalSpy connected(&connection, &MqttConnection::connected);
        QSignalSpy received(&connection, &MqttConnection::messageReceived);
        connection.subscribe(QStringLiteral("test/in/#"));
        QVERIFY(connection.open().isNull());
        QVERIFY(connected.wait(10000));
        QVERIFY(connection.isConnected());

        MqttPeer peer(broker.port());
        QVERIFY(peer.subscribe({QStringLiteral("test/#")}));
        // The subscription is the connection's: what arrives on it is told, in order.
        QTRY_VERIFY_WITH_TIMEOUT(
            peer.publish(QStringLiteral("test/in/a"), "first") && !received.isEmpty(), 10000);
        QCOMPARE(received.constFirst().at(0).toString(), QStringLiteral("test/in/a"));
        QCOMPARE(received.constFirst().at(1).toByteArray(), QByteArray("first"));

        QVERIFY(connection.publish(QStringLiteral("test/availability"), "online", true).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(peer.last(QStringLiteral("test/availability")), 10000);
        QCOMPARE(peer.last(QStringLiteral("test/availability"))->payload, QByteArray("online"));

        QVERIFY(connection.publish(QStringLiteral("test/availability"), "bye", true).isNull());
        connection.close();
        QVERIFY(!connection.isConnected());
        // A fresh subscriber sees the retained last word, not the will.
        MqttPeer late(broker.port());
        QVERIFY(late.subscribe({QStringLiteral("test/availability")}));
        QTRY_VERIFY_WITH_TIMEOUT(late.last(QStringLiteral("test/availability")), 10000);
        QCOMPARE(late.last(QStringLiteral("test/availability"))->payload, QByteArray("bye"));
        QVERIFY(late.last(QStringLiteral("test/availability"))->retained);
        QVERIFY(!connection.publish(QStringLiteral("test/x"), "late", false).isNull());
    }

    // The broker goes away and comes back on the same port: the connection says it lost it,
    // connects again by itself and subscribes again.
    void reconnectsWhenTheBrokerReturns() {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        MqttConnection connection(loopback(broker.port()), QStringLiteral("t-reconnects"), will());
        connection.setRetryDelays(std::chrono::milliseconds(100), std::chrono::milliseconds(400));
        QSignalSpy connected(&connection, &MqttConnection::connected);
        QSignalSpy lost(&connection, &MqttConnection::disconnected);
        QSignalSpy failed(&connection, &MqttConnection::connectionFailed);
        QSignalSpy received(&connection, &MqttConnection::messageReceived);
        connection.subscribe(QStringLiteral("test/in"));
        QVERIFY(connection.open().isNull());
        QVERIFY(connected.wait(10000));

        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
        QVERIFY(!connection.isConnected());
        // Tried again, and refused, while it is down.
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 3, 10000);
        QVERIFY(broker.start());
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);

        MqttPeer peer(broker.port());
        QVERIFY(peer.publish(QStringLiteral("test/in"), "again"));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.constFirst().at(1).toByteArray(), QByteArray("again"));
    }

    // A broker with a password file takes the right password only; a refusal is told with the
    // broker's reason and tried again.
    void logsInWithItsPassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "splitac"
                                        << "pass word 1" << true;
        QTest::newRow("wrong password") << "splitac"
                                        << "guess" << false;
        QTest::newRow("no login") << ""
                                  << "" << false;
    }
    void logsInWithItsPassword() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        MosquittoBroker broker;
        QVERIFY(broker.addUser(QStringLiteral("splitac"), QStringLiteral("pass word 1")));
        QVERIFY(broker.start());
        MqttConnection connection(loopback(broker.port(), user, password),
                                  QStringLiteral("t-login"), will());
        QSignalSpy connected(&connection, &MqttConnection::connected);
        QSignalSpy failed(&connection, &MqttConnection::connectionFailed);
        QVERIFY(connection.open().isNull());
        if (accepted) {
            QVERIFY(connected.wait(10000));
            QVERIFY(failed.isEmpty());
        } else {
            QVERIFY(failed.wait(10000));
            QVERIFY2(failed.constFirst().at(0).toString().contains(QStringLiteral("authori")),
                     qPrintable(failed.constFirst().at(0).toString()));
            QVERIFY(connected.isEmpty());
            QVERIFY(!connection.isConnected());
        }
    }

    // mqtts: the broker's certificate is checked against the authority given; one another
    // authority signed is refused and never connected.
    void speaksTlsWithTheGivenAuthority_data() {
        QTest::addColumn<QString>("authority");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the authority that signed the broker") << "ca.crt" << true;
        QTest::newRow("another authority") << "other.crt" << false;
    }
    void speaksTlsWithTheGivenAuthority() {
        QFETCH(QString, authority);
        QFETCH(bool, accepted);
        TestCertificates certificates;
        QVERIFY(certificates.make());
        MosquittoBroker broker;
        broker.useTls(certificates.path("server.crt"), certificates.path("server.key"));
        QVERIFY(broker.start());
        BrokerSettings settings = loopback(broker.port());
        settings.tls = true;
        settings.caFile = certificates.path(qPrintable(authority));
        MqttConnection connection(settings, QStringLiteral("t-tls"), will());
        QSignalSpy connected(&connection, &MqttConnection::connected);
        QSignalSpy failed(&connection, &MqttConnection::connectionFailed);
        QVERIFY(connection.open().isNull());
        if (accepted) {
            QVERIFY(connected.wait(10000));
            QVERIFY(connection.publish(QStringLiteral("test/tls"), "over TLS", false).isNull());
        } else {
            QVERIFY(failed.wait(10000));
            QVERIFY(connected.isEmpty());
            QVERIFY(!connection.isConnected());
        }
    }
};

QTEST_GUILESS_MAIN(TestMqttConnection)
#include "tst_MqttConnection.moc"
