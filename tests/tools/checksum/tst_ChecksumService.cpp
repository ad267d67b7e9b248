/*
 * Tests the checksum answer in two ways: answerCrcQuery() on its own, which maps an optional query
 * value to a status and a body, and a running ChecksumService reached over loopback with httplib
 * and QTcpSocket clients. Qt Test calls init() before each test function and cleanup() after it.
 * So every server test begins with a service already listening on a free port, chosen through port
 * 0 and kept in port_. parseRaw() and expectedCrc() serve the concurrent test, where each raw
 * reply is checked against answerCrcQuery() for the same value. The last tests call start() and
 * stop() themselves, partly on the service that init() started.
 */
#include "checksum/ChecksumService.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <httplib.h>

#include <memory>

using namespace splitac::tools::checksum;

namespace {

// The status line and body of a raw HTTP/1.1 exchange.
struct RawReply {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// Everything after the first blank line is the body, which holds for replies sent with Connection:
// close. Bytes that do not start with an HTTP/1.1 status line, or that lack the blank line, give
// status 0, which fails any comparison with 200.
RawReply parseRaw(const QByteArray &bytes) {
    RawReply reply;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (!bytes.startsWith("HTTP/1.1 ") || end < 0)
        return reply;
    reply.status = bytes.mid(9, 3).toInt();
    reply.headers = bytes.left(end);
    reply.body = bytes.mid(end + 4);
    return reply;
}

// Uses the function under test as the reference, so the concurrent test checks that served answers
// match direct ones for values no fixed vector covers.
QByteArray expectedCrc(const QByteArray &hex) {
    return QByteArray::fromStdString(answerCrcQuery(hex.toStdString()).body);
}

} // namespace

class TestChecksumService : public QObject {
    Q_OBJECT
private slots:
    // A missing value and a present empty one differ: the first gives 400, the second 200. Hex
    // digits of either case are accepted. An odd length, a non-hex digit, a blank or non-ASCII
    // bytes give 400.
    void answers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("read 10") << QByteArray("01030000000A") << true << 200 << QByteArray("C5CD");
        QTest::newRow("poll") << QByteArray("010300000005") << true << 200 << QByteArray("85C9");
        QTest::newRow("read 2") << QByteArray("010300000002") << true << 200 << QByteArray("C40B");
        QTest::newRow("lower case")
            << QByteArray("01030000000a") << true << 200 << QByteArray("C5CD");
        QTest::newRow("probe value") << QByteArray("1234") << true << 200 << QByteArray("0CC7");
        QTest::newRow("empty") << QByteArray("") << true << 200 << QByteArray("FFFF");
        QTest::newRow("missing") << QByteArray() << false << 400 << QByteArray();
        QTest::newRow("odd") << QByteArray("0103000000050") << true << 400 << QByteArray();
        QTest::newRow("non-hex") << QByteArray("01030000000G") << true << 400 << QByteArray();
        QTest::newRow("blank") << QByteArray("0103 0000000") << true << 400 << QByteArray();
        QTest::newRow("utf-8") << QByteArray("\xC3\xA9") << true << 400 << QByteArray();
    }

    void answers() {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // When `present` is false, std::nullopt is passed, which is what the missing-value row
        // needs.
        const ChecksumAnswer answer =
            answerCrcQuery(present ? std::optional(value.toStdString()) : std::nullopt);
        QCOMPARE(answer.status, status);
        // Error bodies must not be empty, but their text is not fixed.
        if (status == 200)
            QCOMPARE(QByteArray::fromStdString(answer.body), body);
        else
            QVERIFY(!answer.body.empty());
    }

    // Port 0 lets the system pick a free port. start() returns that port, or 0 with `error` filled
    // in.
    void init() {
        service_ = std::make_unique<ChecksumService>();
        splitac::platform::Error error;
        port_ = service_->start(QStringLiteral("127.0.0.1"), 0, &error);
        QVERIFY2(port_ != 0, qPrintable(error.localizedDescription()));
        QVERIFY(service_->isRunning());
    }

    void cleanup() { service_.reset(); }

    void servesTheVectors_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("read 10") << QByteArray("01030000000A") << QByteArray("C5CD");
        QTest::newRow("poll") << QByteArray("010300000005") << QByteArray("85C9");
        QTest::newRow("read 2") << QByteArray("010300000002") << QByteArray("C40B");
    }

    void servesTheVectors() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, body);
        httplib::Client client("127.0.0.1", port_);
        const auto result = client.Get("/kelvorant/CRC16?crc=" + value.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QCOMPARE(result->get_header_value("Content-Type"), std::string("text/plain"));
        QCOMPARE(QByteArray::fromStdString(result->body), body);

        // Clients that accept compression (Qt's does) still get the four digits as they are.
        client.set_decompress(false);
        const auto plain = client.Get("/kelvorant/CRC16?crc=" + value.toStdString(),
                                      {{"Accept-Encoding", "br, gzip, deflate"}});
        QVERIFY(plain);
        QVERIFY(!plain->has_header("Content-Encoding"));
        QCOMPARE(QByteArray::fromStdString(plain->body), body);
    }

    // Each target reaches the route but carries no usable crc value. All must get 400 as
    // text/plain with a message.
    void badValuesGet400_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("missing") << QByteArray("/kelvorant/CRC16");
        QTest::newRow("other key") << QByteArray("/kelvorant/CRC16?crd=0103");
        QTest::newRow("odd") << QByteArray("/kelvorant/CRC16?crc=010");
        QTest::newRow("non-hex") << QByteArray("/kelvorant/CRC16?crc=0x10");
        QTest::newRow("escaped blank") << QByteArray("/kelvorant/CRC16?crc=01%2003");
        QTest::newRow("bad escape") << QByteArray("/kelvorant/CRC16?crc=%G1");
        QTest::newRow("escaped nul") << QByteArray("/kelvorant/CRC16?crc=%0000");
    }

    void badValuesGet400() {
        QFETCH(QByteArray, target);
        httplib::Client client("127.0.0.1", port_);
        const auto result = client.Get(target.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, 400);
        QCOMPARE(result->get_header_value("Content-Type"), std::string("text/plain"));
        QVERIFY(!result->body.empty());
    }

    // The route matches only the exact, case-sensitive path. Longer, shorter, lower-case or
    // slash-ended paths get 404.
    void otherPathsGet404_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("lower-case path") << QByteArray("/kelvorant/crc16?crc=0103");
        QTest::newRow("longer path") << QByteArray("/kelvorant/CRC16/x?crc=0103");
        QTest::newRow("shorter path") << QByteArray("/kelvorant?crc=0103");
        QTest::newRow("trailing slash") << QByteArray("/kelvorant/CRC16/?crc=0103");
    }

    void otherPathsGet404() {
        QFETCH(QByteArray, target);
        httplib::Client client("127.0.0.1", port_);
        const auto result = client.Get(target.toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, 404);
    }

    // Only GET is routed; a POST to the right path and query gets 404.
    void otherMethodsGet404() {
        httplib::Client client("127.0.0.1", port_);
        const auto result = client.Post("/kelvorant/CRC16?crc=0103", "x", "text/plain");
        QVERIFY(result);
        QCOMPARE(result->status, 404);
    }

    void twoHundredConcurrentRequests() {
        // 200 connections open at once, each with its own value; all are answered correctly.
        constexpr int count = 200;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        QList<QByteArray> replies(count);
        QList<QByteArray> values;
        int finished = 0;
        for (int i = 0; i < count; ++i) {
            // Values count up from 010300000000 in hex, padded to 12 digits. For i = 10 that gives
            // "01030000000a", in lower case, which answers_data shows is accepted.
            values << QByteArray::number(0x010300000000LL + i, 16).rightJustified(12, '0');
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            // Each socket writes its request once connected. Connection: close makes the service's
            // close emit disconnected, which counts the socket as finished.
            connect(raw, &QTcpSocket::connected, this, [raw, value = values.last()] {
                raw->write("GET /kelvorant/CRC16?crc=" + value +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            });
            connect(raw, &QTcpSocket::readyRead, this,
                    [raw, &replies, i] { replies[i] += raw->readAll(); });
            connect(raw, &QTcpSocket::disconnected, this, [&finished] { ++finished; });
            raw->connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
            sockets.push_back(std::move(socket));
        }
        // Runs the event loop for up to 60 s until all 200 connections have closed; the lambdas
        // above only run inside it.
        QTRY_COMPARE_WITH_TIMEOUT(finished, count, 60000);
        for (int i = 0; i < count; ++i) {
            const RawReply reply = parseRaw(replies[i]);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, expectedCrc(values[i]));
        }
    }

    void badInputNeverCrashesIt() {
        // Sent one at a time on fresh connections: binary bytes, given an explicit length so the
        // NUL and what follows it are kept. Then a request line with no target or version, a
        // 20,000-byte value, a negative Content-Length, repeated crc keys, broken escapes, raw
        // UTF-8 and a line cut short.
        const QList<QByteArray> requests{
            QByteArray("\x00\xFF\xFE garbage\r\n\r\n", 15),
            QByteArray("GET\r\n\r\n"),
            QByteArray("GET /kelvorant/CRC16?crc=") + QByteArray(20000, 'A') + " HTTP/1.1\r\n\r\n",
            QByteArray("GET /kelvorant/CRC16?crc=01 HTTP/1.1\r\nContent-Length: -5\r\n\r\n"),
            QByteArray("GET /kelvorant/CRC16?crc=01&crc=02&crc HTTP/1.1\r\nHost: x\r\n\r\n"),
            QByteArray("GET /kelvorant/CRC16?crc=%%%% HTTP/1.1\r\nHost: x\r\n\r\n"),
            QByteArray("GET /kelvorant/CRC16?crc=\xC3\xA9\xC3\xA9 HTTP/1.1\r\nHost: x\r\n\r\n"),
            QByteArray("GET /kelvorant/CRC16?crc=0102"), // cut short, then closed
        };
        for (const QByteArray &request : requests) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
            QVERIFY(socket.waitForConnected(5000));
            socket.write(request);
            socket.waitForBytesWritten(5000);
            // Gives the service up to 300 ms to answer or close before abort() drops the
            // connection.
            socket.waitForReadyRead(300);
            socket.abort();
        }
        // The service must still answer a well-formed request after all of them.
        httplib::Client client("127.0.0.1", port_);
        const auto result = client.Get("/kelvorant/CRC16?crc=010300000005");
        QVERIFY(result);
        QCOMPARE(result->body, std::string("85C9"));
    }

    void startErrors() {
        splitac::platform::Error error;
        // init() has already started service_, so a second start() fails with AlreadyRunning.
        QCOMPARE(service_->start(QStringLiteral("127.0.0.1"), 0, &error), quint16(0));
        QCOMPARE(error.domain(), ChecksumService::ErrorDomain);
        QCOMPARE(error.code(), qint64(ChecksumService::AlreadyRunning));

        ChecksumService second;
        // port_ is held by service_, so listening there fails and the second service stays
        // stopped.
        QCOMPARE(second.start(QStringLiteral("127.0.0.1"), port_, &error), quint16(0));
        QCOMPARE(error.code(), qint64(ChecksumService::ListenFailed));
        QVERIFY(!second.isRunning());
    }

    void stopsRightAfterStarting() {
        // stop() straight after start() must not hang however the threads interleave.
        for (int i = 0; i < 20; ++i) {
            ChecksumService service;
            QVERIFY(service.start() != 0);
            service.stop();
            QVERIFY(!service.isRunning());
            // After stop(), port() reads 0 again.
            QCOMPARE(service.port(), quint16(0));
        }
    }

    void stopWhileAClientKeepsItsConnection() {
        httplib::Client client("127.0.0.1", port_);
        client.set_keep_alive(true);
        QVERIFY(client.Get("/kelvorant/CRC16?crc=00"));
        service_->stop(); // returns although the client keeps its connection
        QVERIFY(!service_->isRunning());
        // The kept connection is gone and nothing is listening, so this request fails.
        QVERIFY(!client.Get("/kelvorant/CRC16?crc=00"));
    }

private:
    std::unique_ptr<ChecksumService> service_;
    quint16 port_ = 0;
};

QTEST_GUILESS_MAIN(TestChecksumService)
#include "tst_ChecksumService.moc"
