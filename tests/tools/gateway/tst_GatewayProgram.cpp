// The splitac-gateway program: help, serving, clean stop on SIGTERM and SIGINT, bad options.

#include "GatewayClient.h"

#include "support/ServingProgram.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

// The program path comes from the SPLITAC_GATEWAY_PROGRAM macro.
const QString kProgram = QStringLiteral(SPLITAC_GATEWAY_PROGRAM);

} // namespace

class TestGatewayProgram : public QObject {
    Q_OBJECT
private slots:
    void help() {
        QProcess process;
        process.start(kProgram, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const char *option :
             {"--listen", "--unit", "--delay", "--gap", "--silent", "--close-after", "--refuse",
              "--garbage", "--exception", "--split", "--pair", "--verbose", "127.0.0.1:9094"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }

    void servesAndStopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void servesAndStopsOnSignal() {
        QFETCH(int, signal);
        QProcess process;
        // The port returned is the one the program serves on; 0 is treated as a failure.
        const quint16 port = splitac::testing::startServing(
            process, kProgram, {QStringLiteral("--unit"), QStringLiteral("A1B2:07")});
        QVERIFY(port != 0);
        {
            // The client lives in a block, so its socket is destroyed and the connection closed
            // before the signal is sent.
            GatewayClient client(port);
            QVERIFY(client.waitConnected());
            // The frame is addressed to the unit given with --unit, and the 7-byte reply is
            // compared byte for byte.
            client.send(QByteArray::fromHex("FD1108A1B2"
                                            "070300030001"
                                            "746C"));
            QCOMPARE(client.read(7).toHex(), QByteArray("070302001ab18f"));
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        // A signal must lead to a normal exit with code 0 and a line containing "stopped", not a
        // death by the signal.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("stopped"));
    }

    void stopsOnSignalWhileAClientFloods() {
        QProcess process;
        const quint16 port =
            splitac::testing::startServing(process, kProgram,
                                           {QStringLiteral("--unit"), QStringLiteral("A1B2:07"),
                                            QStringLiteral("--gap"), QStringLiteral("0")});
        QVERIFY(port != 0);
        GatewayClient client(port);
        QVERIFY(client.waitConnected());
        // Two megabytes of frames, never a reply read.
        const QByteArray frame = QByteArray::fromHex("FD1108A1B2"
                                                     "070300030001"
                                                     "746C");
        // The frame is 5 + 6 + 2 = 13 bytes, so 2097152 / 13 = 161319 copies, or 2097147 bytes,
        // are written with no reply ever read.
        client.socket().write(frame.repeated(2 * 1024 * 1024 / frame.size()));
        // The wait lasts at most a second, so part of the flood may still be unsent when the
        // signal goes out.
        client.socket().waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // The flood never ends on its own: finishing at all means the signal stopped it.
        QVERIFY(process.waitForFinished(60000));
        // The time is only logged; the one bound checked is the 60-second wait above.
        qInfo("stopped %lld ms after SIGTERM with a flooding client", clock.elapsed());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void listensOnLocalhost() {
        QProcess process;
        // The last --listen given is the one taken.
        const quint16 port = splitac::testing::startServing(
            process, kProgram,
            {QStringLiteral("--listen"), QStringLiteral("localhost:0"), QStringLiteral("--unit"),
             QStringLiteral("A1B2:07")});
        QVERIFY(port != 0);
        GatewayClient client(port);
        QVERIFY(client.waitConnected());
        client.send(QByteArray::fromHex("FD1108A1B2"
                                        "070300030001"
                                        "746C"));
        QCOMPARE(client.read(7).toHex(), QByteArray("070302001ab18f"));
        // On Unix, terminate sends SIGTERM.
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    void refusesBadOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("odd EUI") << QStringList{QStringLiteral("--unit"),
                                                QStringLiteral("0006F000A973010:01")};
        QTest::newRow("empty EUI") << QStringList{QStringLiteral("--unit"), QStringLiteral(":01")};
        QTest::newRow("no station")
            << QStringList{QStringLiteral("--unit"), QStringLiteral("A1B2")};
        QTest::newRow("bad listen")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("nowhere")};
        QTest::newRow("bad exception code")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--exception"), QStringLiteral("300")};
        QTest::newRow("negative delay")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--delay"), QStringLiteral("-5")};
    }

    void refusesBadOptions() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(kProgram, arguments);
        QVERIFY(process.waitForFinished(10000));
        // Bad options must give exit code 2 and some text on standard error.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(!process.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGatewayProgram)
#include "tst_GatewayProgram.moc"
