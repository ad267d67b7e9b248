// The splitac-checksumd program: help, serving, clean stop on SIGTERM and SIGINT, bad options.

#include "support/ServingProgram.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(SPLITAC_CHECKSUMD_PROGRAM);

} // namespace

class TestChecksumProgram : public QObject {
    Q_OBJECT
private slots:
    void help() {
        QProcess process;
        process.start(kProgram, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const char *part : {"--listen", "--threads", "127.0.0.1:8089", "/kelvorant/CRC16"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }

    void servesAndStopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void servesAndStopsOnSignal() {
        QFETCH(int, signal);
        QProcess process;
        const quint16 port = splitac::testing::startServing(process, kProgram);
        QVERIFY(port != 0);
        {
            httplib::Client client("127.0.0.1", port);
            const auto result = client.Get("/kelvorant/CRC16?crc=010300000005");
            QVERIFY(result);
            QCOMPARE(result->body, std::string("85C9"));
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("stopped"));
    }

    void refusesBadOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("bad listen")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("8089")};
        QTest::newRow("bad port") << QStringList{QStringLiteral("--listen"),
                                                 QStringLiteral("127.0.0.1:70000")};
        QTest::newRow("no threads")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--threads"), QStringLiteral("0")};
    }

    void refusesBadOptions() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(kProgram, arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(!process.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestChecksumProgram)
#include "tst_ChecksumProgram.moc"
