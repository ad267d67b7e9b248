/*
 * Runs the HTTP client against a checksum service started inside the test on loopback. checksum
 * builds a new session manager per request, gives it a response serializer that accepts text and
 * JSON bodies, and issues a GET with the hex string as the crc parameter. The success or failure
 * callback fills a shared Outcome. finish then spins a local event loop until that outcome is done
 * or ten seconds pass. One test runs 100 requests in a row with alternating inputs; the other
 * waits past the server's keep-alive time before sending a second request.
 */
#include "checksum/ChecksumService.h"
#include "net/http/HTTPSessionManager.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace splitac;

// The HTTP client against the real checksum service, used the way the app uses it: a fresh
// manager per request, connections kept alive by the server and closed by it when idle.
class TestChecksumRoundTrip : public QObject {
    Q_OBJECT

    struct Outcome {
        // Set by the success callback; it stays empty when the failure callback fires.
        QByteArray body;
        platform::Error error;
        // Set by whichever callback runs. finish waits only on this flag.
        bool done = false;
    };

    static std::shared_ptr<Outcome> checksum(quint16 port, const QString &hex) {
        auto manager = net::HTTPSessionManager::manager();
        auto serializer = net::HTTPResponseSerializer::serializer();
        serializer->setAcceptableContentTypes(
            QSet<QString>{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                          QStringLiteral("application/json"), QStringLiteral("text/json")});
        manager->setResponseSerializer(serializer);
        // Both callbacks capture this shared pointer, so the Outcome stays alive after checksum
        // returns, whenever the callbacks fire.
        auto outcome = std::make_shared<Outcome>();
        manager->GET(
            QStringLiteral("http://127.0.0.1:%1/kelvorant/CRC16").arg(port),
            QVariantMap{{QStringLiteral("crc"), hex}}, nullptr,
            [outcome](const auto &, const QByteArray &body) {
                outcome->body = body;
                outcome->done = true;
            },
            [outcome](const auto &, const platform::Error &error) {
                outcome->error = error;
                outcome->done = true;
            });
        return outcome;
    }

    // Waits for the outcome without the 50 ms polling steps of QTRY_*, so the run time shows the
    // real round trips.
    static bool finish(const std::shared_ptr<Outcome> &outcome) {
        QEventLoop loop;
        QTimer poll;
        // Checks the flag every 1 ms instead of being told by the callbacks, so the Outcome needs
        // no reference to the loop.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (outcome->done)
                loop.quit();
        });
        poll.start(1);
        // Upper bound: if neither callback fires within 10 s the loop ends anyway and finish
        // returns false.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // Skips the loop when the outcome is already done, because nothing else would quit it
        // immediately.
        if (!outcome->done)
            loop.exec();
        return outcome->done;
    }

private slots:
    void sequentialRequestsWithFreshManagers() {
        tools::checksum::ChecksumService service;
        platform::Error error;
        // Port 0 lets the service pick a free port. A returned 0 means start failed, and error
        // then carries the reason shown by QVERIFY2.
        const quint16 port = service.start(QStringLiteral("127.0.0.1"), 0, &error);
        QVERIFY2(port != 0, qPrintable(error.localizedDescription()));
        // Odd and even iterations alternate two inputs, so a body carried over from the previous
        // request would fail the comparison.
        for (int i = 0; i < 100; ++i) {
            const auto outcome = checksum(port, i % 2 ? QStringLiteral("010300000005")
                                                      : QStringLiteral("01030000000A"));
            QVERIFY(finish(outcome));
            QVERIFY2(!outcome->error, qPrintable(outcome->error.localizedDescription()));
            QCOMPARE(outcome->body, i % 2 ? QByteArray("85C9") : QByteArray("C5CD"));
        }
    }

    void requestAfterTheServerClosedTheIdleConnection() {
        tools::checksum::ChecksumService::Options options;
        // Keep-alive of 1 s, so the 1.6 s wait below outlasts it and the second request cannot
        // reuse the first connection.
        options.keepAliveTimeoutSeconds = 1;
        tools::checksum::ChecksumService service(options);
        const quint16 port = service.start();
        QVERIFY(port != 0);
        auto first = checksum(port, QStringLiteral("010300000002"));
        QVERIFY(finish(first));
        QCOMPARE(first->body, QByteArray("C40B"));
        QTest::qWait(1600); // the server drops the kept-alive connection meanwhile
        auto second = checksum(port, QStringLiteral("010300000002"));
        QVERIFY(finish(second));
        QVERIFY2(!second->error, qPrintable(second->error.localizedDescription()));
        QCOMPARE(second->body, QByteArray("C40B"));
    }
};

QTEST_GUILESS_MAIN(TestChecksumRoundTrip)
#include "tst_ChecksumRoundTrip.moc"
