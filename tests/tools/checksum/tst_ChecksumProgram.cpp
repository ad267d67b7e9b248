// The splitac-checksumd program: help, serving, clean stop on SIGTERM and SIGINT, bad options.

#include "RawClient.h"

#include "support/ServingProgram.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// Path of the program under test, taken from the SPLITAC_CHECKSUMD_PROGRAM macro.
const QString kProgram = QStringLiteral(SPLITAC_CHECKSUMD_PROGRAM);

} // namespace

class TestChecksumProgram : public QObject {
    Q_OBJECT
private slots:
    // --help must exit with 0, and its text must name both options, the default listen address and
    // the route.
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

    // startServing() launches the program and returns its port, or 0 if that failed. A normal exit
    // with code 0 and "stopped" on standard output shows the signal was handled rather than fatal.
    void servesAndStopsOnSignal() {
        QFETCH(int, signal);
        QProcess process;
        const quint16 port = splitac::testing::startServing(process, kProgram);
        QVERIFY(port != 0);
        {
            // One served request proves the program is answering before the signal is sent.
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

    void stopsAtOnceWhateverClientsDo() {
        QProcess process;
        const quint16 port = splitac::testing::startServing(process, kProgram);
        QVERIFY(port != 0);
        std::vector<std::unique_ptr<RawClient>> clients;
        // Thirty clients, ten of each kind by i % 3.
        for (int i = 0; i < 30; ++i) {
            auto client = std::make_unique<RawClient>(port);
            QVERIFY(client->connected());
            switch (i % 3) {
            case 0: // still sending its head
                QVERIFY(client->send(std::string_view("GET /kelvorant/CRC16?crc=01")));
                break;
            case 1: // still sending its body
                QVERIFY(client->send(std::string_view(
                    "POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Length: 8000\r\n\r\npart")));
                break;
            default: // answered, then idle on a kept-alive connection
                QVERIFY(client->send(
                    std::string_view("GET /kelvorant/CRC16?crc=00 HTTP/1.1\r\nHost: x\r\n\r\n")));
                // The idle clients wait for their reply first, so their connections are known to
                // sit between requests when SIGTERM arrives.
                QVERIFY(client->waitReadable(10000));
                QCOMPARE(parseReplies(client->readAvailable()).size(), 1);
                break;
            }
            clients.push_back(std::move(client));
        }
        // The clock starts before the signal, so it measures the whole shutdown.
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        qInfo("stopped %lld ms after SIGTERM, with 30 busy or idle clients", clock.elapsed());
        // Generous for a loaded machine; it takes a few milliseconds, where waiting for any of
        // these clients would take the five-second head time-out or longer.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("stopped"));
    }

    void listensOnLocalhost() {
        QProcess process;
        // The last --listen given is the one taken.
        const quint16 port = splitac::testing::startServing(
            process, kProgram, {QStringLiteral("--listen"), QStringLiteral("localhost:0")});
        QVERIFY(port != 0);
        httplib::Client client("127.0.0.1", port);
        const auto result = client.Get("/kelvorant/CRC16?crc=010300000005");
        QVERIFY(result);
        QCOMPARE(result->body, std::string("85C9"));
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    // The rows are a listen value with no host, a port above 65,535, and zero threads.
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

    // Each row must end with exit code 2 and some text on standard error.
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
