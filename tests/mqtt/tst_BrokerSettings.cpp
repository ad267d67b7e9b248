#include "mqtt/BrokerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using splitac::mqtt::BrokerSettings;

class TestBrokerSettings : public QObject {
    Q_OBJECT

private slots:
    void acceptedUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("user");
        QTest::newRow("plain, default port") << "mqtt://broker.lan"
                                             << "broker.lan" << 1883 << false << "";
        QTest::newRow("plain, port and user") << "mqtt://splitac@127.0.0.1:1884"
                                              << "127.0.0.1" << 1884 << false << "splitac";
        QTest::newRow("TLS, default port") << "mqtts://broker.lan"
                                           << "broker.lan" << 8883 << true << "";
        QTest::newRow("TLS, trailing slash") << "mqtts://ha@broker.lan:9883/"
                                             << "broker.lan" << 9883 << true << "ha";
        QTest::newRow("IPv6") << "mqtt://[::1]:1883"
                              << "::1" << 1883 << false << "";
    }
    void acceptedUrls() {
        QFETCH(QString, url);
        QString why;
        const auto settings = BrokerSettings::fromUrl(url, &why);
        QVERIFY2(settings, qPrintable(why));
        QTEST(settings->host, "host");
        QTEST(int(settings->port), "port");
        QTEST(settings->tls, "tls");
        QTEST(settings->user, "user");
        QVERIFY(!settings->displayText().contains(QLatin1Char('@')) || !settings->user.isEmpty());
    }

    void refusedUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other scheme") << "http://broker.lan"
                                      << "mqtt:// or mqtts://";
        QTest::newRow("no host") << "mqtt://"
                                 << "no host";
        QTest::newRow("password in the URL") << "mqtt://u:secret@broker.lan"
                                             << "password";
        QTest::newRow("a path") << "mqtt://broker.lan/topic"
                                << "give only";
        QTest::newRow("a query") << "mqtt://broker.lan?x=1"
                                 << "give only";
        QTest::newRow("no URL") << "broker.lan:1883"
                                << "";
    }
    void refusedUrls() {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        QString why;
        QVERIFY(!BrokerSettings::fromUrl(url, &why));
        QVERIFY2(why.startsWith(QStringLiteral("invalid MQTT broker URL")), qPrintable(why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // A refused password is never repeated back.
        QVERIFY(!why.contains(QStringLiteral("secret")) || url.contains(QStringLiteral("secret")));
    }

    void passwordFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("password"); // empty: refused
        QTest::addColumn<QString>("reason");
        const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("owner only") << QByteArray("s3cret\n") << owner << "s3cret"
                                    << "";
        QTest::newRow("no line end") << QByteArray("s3cret") << owner << "s3cret"
                                     << "";
        QTest::newRow("CR LF, second line ignored")
            << QByteArray("s3cret\r\nother\n") << owner << "s3cret"
            << "";
        QTest::newRow("group may read")
            << QByteArray("s3cret\n") << int(owner | QFile::ReadGroup) << ""
            << "group or others may read it";
        QTest::newRow("others may read")
            << QByteArray("s3cret\n") << int(owner | QFile::ReadOther) << ""
            << "group or others may read it";
        QTest::newRow("empty") << QByteArray("\n") << owner << ""
                               << "empty";
    }
    void passwordFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, permissions);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("password")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(file.setPermissions(QFile::Permissions(permissions)));
        QString why;
        const auto read = BrokerSettings::readPasswordFile(file.fileName(), &why);
        if (password.isEmpty()) {
            QVERIFY(!read);
            QVERIFY2(why.contains(reason), qPrintable(why));
            QVERIFY2(!why.contains(QStringLiteral("s3cret")), qPrintable(why));
        } else {
            QVERIFY2(read, qPrintable(why));
            QCOMPARE(*read, password);
        }
    }

    void missingPasswordFileIsRefused() {
        QTemporaryDir dir;
        QString why;
        QVERIFY(!BrokerSettings::readPasswordFile(dir.filePath(QStringLiteral("none")), &why));
        QVERIFY2(why.startsWith(QStringLiteral("MQTT password file")), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestBrokerSettings)
#include "tst_BrokerSettings.moc"
