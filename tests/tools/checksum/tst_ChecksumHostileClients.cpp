// The checksum service against careless and hostile clients, through real loopback sockets:
// ranges, slow and idle connections, oversized heads and bodies, pipelining and half-closes.

#include "RawClient.h"

#include "checksum/ChecksumService.h"

#include <QElapsedTimer>
#include <QTest>

#include <httplib.h>

#include <memory>
#include <vector>

using namespace splitac::tools::checksum;

namespace {

// The request line and Host header, with no closing blank line, so each test appends its own
// headers and the final CRLF. The body answered for this crc value is the four bytes "C5CD", which
// is where the "/4" in the expected Content-Range values comes from.
const QByteArray kGet = "GET /kelvorant/CRC16?crc=01030000000A HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// How long a test waits for something that should happen within a second or two.
constexpr int kPatienceMs = 10000;

// A request whose lines before the closing blank line take exactly `size` bytes (line endings
// included), in header lines of at most 8,005 bytes, the last one saying "Connection: close".
QByteArray headOfSize(qsizetype size) {
    const QByteArray close = "Connection: close\r\n";
    QByteArray head = kGet;
    while (head.size() + close.size() < size) {
        const qsizetype remaining = size - close.size() - head.size();
        const qsizetype line = remaining > 8005 ? 8000 : remaining;
        head += "X: " + QByteArray(line - 5, 'h') + "\r\n";
    }
    return head + close + "\r\n";
}

// Builds `count` lines of the form "X-Header-<i>: " followed by `valueBytes` letters. The names
// differ, so every line counts as its own header. With 90 lines of 1,000 bytes the head reaches
// about 91 KB; with 90 lines of 600 it reaches about 55 KB.
QByteArray headers(int count, int valueBytes) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "X-Header-" + QByteArray::number(i) + ": " + QByteArray(valueBytes, 'v') + "\r\n";
    return lines;
}

} // namespace

// Each test function starts its own service through start(), and cleanup() discards it, so every
// data row meets a fresh service on its own port. RawClient produces byte streams that httplib
// would not send, while the httplib clients stand in for ordinary requests.
class TestChecksumHostileClients : public QObject {
    Q_OBJECT

    // A service with short time-outs, so that the tests see them pass.
    quint16 start(int headerTimeoutSeconds = 1, int keepAliveSeconds = 1) {
        // Only two worker threads, so the hundred held connections in
        // slowAndIdleClientsDoNotHoldOthersUp far outnumber them. The time-outs are given in
        // seconds.
        ChecksumService::Options options;
        options.threads = 2;
        options.headerTimeoutSeconds = headerTimeoutSeconds;
        options.keepAliveTimeoutSeconds = keepAliveSeconds;
        service_ = std::make_unique<ChecksumService>(options);
        // Returns the bound port; every caller treats 0 as a failed start.
        return service_->start();
    }

private slots:
    // Runs after each test function and each data row, so the next start() builds a new service.
    void cleanup() { service_.reset(); }

    void rangeStaysWithinTheBody_data() {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("past the end")
            << QByteArray("bytes=2-1000") << 206 << QByteArray("CD") << QByteArray("bytes 2-3/4");
        QTest::newRow("far past the end") << QByteArray("bytes=0-60000") << 206
                                          << QByteArray("C5CD") << QByteArray("bytes 0-3/4");
        QTest::newRow("one byte") << QByteArray("bytes=1-1") << 206 << QByteArray("5")
                                  << QByteArray("bytes 1-1/4");
        QTest::newRow("open end") << QByteArray("bytes=3-") << 206 << QByteArray("D")
                                  << QByteArray("bytes 3-3/4");
        QTest::newRow("suffix") << QByteArray("bytes=-3") << 206 << QByteArray("5CD")
                                << QByteArray("bytes 1-3/4");
        QTest::newRow("suffix longer than the body")
            << QByteArray("bytes=-100") << 206 << QByteArray("C5CD") << QByteArray("bytes 0-3/4");
        QTest::newRow("starts at the end")
            << QByteArray("bytes=4-") << 416 << QByteArray() << QByteArray("bytes */4");
        QTest::newRow("huge start") << QByteArray("bytes=99999999999999999999999-") << 416
                                    << QByteArray() << QByteArray("bytes */4");
        QTest::newRow("empty suffix")
            << QByteArray("bytes=-0") << 416 << QByteArray() << QByteArray("bytes */4");
        QTest::newRow("several ranges")
            << QByteArray("bytes=0-1,3-") << 200 << QByteArray("C5CD") << QByteArray();
        QTest::newRow("backwards")
            << QByteArray("bytes=3-1") << 200 << QByteArray("C5CD") << QByteArray();
        QTest::newRow("other unit")
            << QByteArray("lines=0-1") << 200 << QByteArray("C5CD") << QByteArray();
    }

    void rangeStaysWithinTheBody() {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);
        const quint16 port = start();
        QVERIFY(port != 0);
        RawClient client(port);
        QVERIFY(client.connected());
        // Connection: close lets readUntilClosed return as soon as the service closes, rather than
        // waiting out the full patience.
        QVERIFY(client.send(kGet + "Range: " + range + "\r\nConnection: close\r\n\r\n"));
        QByteArray rest;
        // parseReplies takes exactly Content-Length bytes as each body, so any byte sent beyond it
        // ends up in `rest`.
        const QList<RawReply> replies = parseReplies(client.readUntilClosed(kPatienceMs), &rest);
        QVERIFY(client.closed());
        QCOMPARE(replies.size(), 1);
        QVERIFY2(rest.isEmpty(), rest.constData()); // not one byte beyond the announced body
        QCOMPARE(replies[0].status, status);
        QCOMPARE(replies[0].header("Content-Range"), contentRange);
        // A 416 reply's body is left unchecked; only its status and Content-Range are fixed.
        if (status != 416)
            QCOMPARE(replies[0].body, body);
    }

    void slowAndIdleClientsDoNotHoldOthersUp() {
        // Time-outs far longer than the test: every slow and idle connection stays open.
        const quint16 port = start(60, 60);
        QVERIFY(port != 0);
        // The raw clients stay in `holders` until the test ends, so all hundred connections are
        // open while the twenty requests below are made.
        std::vector<std::unique_ptr<RawClient>> holders;
        for (int i = 0; i < 100; ++i) {
            auto client = std::make_unique<RawClient>(port);
            QVERIFY(client->connected());
            if (i % 2 == 0) // half send part of a request, half nothing at all
                QVERIFY(client->send(std::string_view("GET /kelvorant/CRC16?crc=01")));
            holders.push_back(std::move(client));
        }
        {
            // And some that were answered and keep their connection idle.
            httplib::Client kept("127.0.0.1", port);
            kept.set_keep_alive(true);
            QVERIFY(kept.Get("/kelvorant/CRC16?crc=00"));
        }
        QElapsedTimer clock;
        clock.start();
        // Each request uses a new httplib client and connection, one after another. The elapsed
        // time is only logged, never compared.
        for (int i = 0; i < 20; ++i) {
            // Patient clients: what shows a hold-up is the slow ones being cut off meanwhile.
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            const auto result = client.Get("/kelvorant/CRC16?crc=010300000005");
            QVERIFY(result);
            QCOMPARE(result->status, 200);
            QCOMPARE(result->body, std::string("85C9"));
        }
        qInfo("20 requests beside 100 slow or idle connections: %lld ms", clock.elapsed());
        // readAvailable() drains whatever is pending and sets closed() on end of stream or reset.
        // No holder may have been dropped while the others were being served.
        for (const auto &holder : holders) {
            holder->readAvailable();
            QVERIFY(!holder->closed());
        }
    }

    // The first row's head trickles on after kGet and must get 408 once the header time-out
    // passes. A connection that sends nothing is closed with no reply. One answered request
    // followed by idling gets 200, then a close at the keep-alive time-out. The POST gets 404, and
    // its connection is still closed although the ten announced body bytes never come.
    void slowAndIdleConnectionsAreClosed_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("trickled"); // one byte every 100 ms after `sent`
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("head sent byte by byte")
            << kGet << QByteArray("X-Slow: ") + QByteArray(200, 's') << QList<int>{408};
        QTest::newRow("nothing sent") << QByteArray() << QByteArray() << QList<int>{};
        QTest::newRow("idle after a request") << kGet + "\r\n" << QByteArray() << QList<int>{200};
        QTest::newRow("body never sent")
            << QByteArray("POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Length: 10\r\n\r\n")
            << QByteArray() << QList<int>{404};
    }

    void slowAndIdleConnectionsAreClosed() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, trickled);
        QFETCH(QList<int>, statuses);
        // One-second time-outs for both the head and the idle connection, so each row ends well
        // within kPatienceMs.
        const quint16 port = start(1, 1);
        QVERIFY(port != 0);
        RawClient client(port);
        QVERIFY(client.connected());
        QVERIFY(client.send(sent));
        QByteArray received;
        // The trickle would take 20 s; the service cuts it off after its one-second time-out.
        for (qsizetype i = 0; i < trickled.size() && !client.closed(); ++i) {
            // A failed send means the service has already closed; MSG_NOSIGNAL in RawClient keeps
            // this from raising SIGPIPE.
            if (!client.send(trickled.mid(i, 1)))
                break;
            // Waiting up to 100 ms both paces the trickle and collects a 408 that arrives partway
            // through it.
            if (client.waitReadable(100))
                received += client.readAvailable();
        }
        received += client.readUntilClosed(kPatienceMs);
        QVERIFY(client.closed());
        QList<int> got;
        for (const RawReply &reply : parseReplies(received))
            got << reply.status;
        QCOMPARE(got, statuses);
    }

    // Each row's requests are joined into one send, so the service sees them pipelined. A request
    // ends at the CRLF added after kGet or `poll`, or at `close`, which also asks the service to
    // close after answering.
    void exchanges_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("halfClose");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<QByteArray>>("bodies"); // of the 200 answers

        const QByteArray close = "Connection: close\r\n\r\n";
        const QByteArray poll = "GET /kelvorant/CRC16?crc=010300000005 HTTP/1.1\r\nHost: x\r\n";
        // The three answers must come in request order, which their distinct bodies show; the
        // third request carries Connection: close.
        QTest::newRow("three pipelined")
            << kGet + "\r\n" + poll + "\r\n" +
                   "GET /kelvorant/CRC16?crc=010300000002 HTTP/1.1\r\n" + close
            << false << QList<int>{200, 200, 200} << QList<QByteArray>{"C5CD", "85C9", "C40B"};
        // There is no Connection header, so the close must follow from the half-close alone.
        QTest::newRow("half-closed after its request")
            << kGet + "\r\n"
            << true << QList<int>{200} << QList<QByteArray>{"C5CD"};
        QTest::newRow("two pipelined, then half-closed")
            << kGet + "\r\n" + poll + "\r\n"
            << true << QList<int>{200, 200} << QList<QByteArray>{"C5CD", "85C9"};
        // An HTTP/1.0 request without keep-alive: one answer, then the service closes.
        QTest::newRow("HTTP/1.0 closes")
            << QByteArray("GET /kelvorant/CRC16?crc=00 HTTP/1.0\r\n\r\n") << false
            << QList<int>{200} << QList<QByteArray>{"BF40"};

        // A 9,000-byte target gets 414. A single 9,000-byte header value gets 431, as do a
        // thousand headers, and 90 headers of about 1 KB each, which make a head of about 91 KB.
        QTest::newRow("request line too long")
            << "GET /kelvorant/CRC16?crc=" + QByteArray(9000, '0') + " HTTP/1.1\r\n\r\n"
            << false << QList<int>{414} << QList<QByteArray>{};
        QTest::newRow("header line too long") << kGet + headers(1, 9000) + "\r\n"
                                              << false << QList<int>{431} << QList<QByteArray>{};
        QTest::newRow("too many headers") << kGet + headers(1000, 1) + "\r\n"
                                          << false << QList<int>{431} << QList<QByteArray>{};
        QTest::newRow("head too large") << kGet + headers(90, 1000) + "\r\n"
                                        << false << QList<int>{431} << QList<QByteArray>{};
        // About 63 KB in all: kGet, 90 headers of about 615 bytes, one 8,010-byte line and the
        // close line, so this request is answered.
        QTest::newRow("large head within the limits")
            << kGet + headers(90, 600) + "X-Line: " + QByteArray(8000, 'l') + "\r\n" + close
            << false << QList<int>{200} << QList<QByteArray>{"C5CD"};

        // The head before its blank line is exactly 65,536 bytes and must pass; one byte more must
        // give 431.
        QTest::newRow("head of 64 KiB")
            << headOfSize(64 * 1024) << false << QList<int>{200} << QList<QByteArray>{"C5CD"};
        QTest::newRow("head one byte over 64 KiB")
            << headOfSize(64 * 1024 + 1) << false << QList<int>{431} << QList<QByteArray>{};

        // Only 4,000 of the announced bytes are sent; the 413 and the close must come without the
        // rest.
        QTest::newRow("huge body announced")
            << "POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Length: 500000000\r\n\r\n" +
                   QByteArray(4000, 'b')
            << false << QList<int>{413} << QList<QByteArray>{};
        // A chunked body with no Content-Length is answered 411.
        QTest::newRow("body of unknown length")
            << QByteArray("POST /kelvorant/CRC16 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\nhello\r\n0\r\n\r\n")
            << false << QList<int>{411} << QList<QByteArray>{};
        // Each body is read and passed over, so the request behind it still parses. The POST gets
        // 404, the GET with a three-byte body gets 200, and the closing `poll` gets 200.
        QTest::newRow("small bodies are skipped")
            << "POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" + kGet +
                   "Content-Length: 3\r\n\r\nabc" + poll + close
            << false << QList<int>{404, 200, 200} << QList<QByteArray>{"C5CD", "85C9"};
        // After the 400 the connection is closed, so the kGet sent behind it gets no answer.
        QTest::newRow("malformed, then nothing more is read")
            << "GET /kelvorant/CRC16?crc=01 HTTP/1.1\r\nContent-Length: -5\r\n\r\n" + kGet + close
            << false << QList<int>{400} << QList<QByteArray>{};
    }

    void exchanges() {
        QFETCH(QByteArray, request);
        QFETCH(bool, halfClose);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<QByteArray>, bodies);
        // Time-outs far beyond the patience below: a close seen within it is the service's own.
        const quint16 port = start(60, 60);
        QVERIFY(port != 0);
        RawClient client(port);
        QVERIFY(client.connected());
        QVERIFY(client.send(request));
        // The half-close tells the service that no more requests follow; it must still answer
        // those already sent.
        if (halfClose)
            client.shutdownWrite();
        QByteArray rest;
        const QList<RawReply> replies = parseReplies(client.readUntilClosed(kPatienceMs), &rest);
        QVERIFY(client.closed());
        // Whatever the row, nothing may follow the last whole reply.
        QVERIFY(rest.isEmpty());
        QList<int> got;
        QList<QByteArray> gotBodies;
        for (const RawReply &reply : replies) {
            got << reply.status;
            if (reply.status == 200)
                gotBodies << reply.body;
        }
        QCOMPARE(got, statuses);
        QCOMPARE(gotBodies, bodies);
    }

    void stopClosesBusyConnectionsAtOnce() {
        const quint16 port = start(60, 60);
        QVERIFY(port != 0);
        // Three connections in different states: half a request line, connected but silent, and a
        // body with 10 of its 8,000 bytes sent.
        RawClient slow(port);
        RawClient idle(port);
        RawClient body(port);
        QVERIFY(slow.send(std::string_view("GET /kelvorant/CRC16?crc=01")));
        QVERIFY(body.send(std::string_view(
            "POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Length: 8000\r\n\r\nsome of it")));
        QElapsedTimer clock;
        clock.start();
        // stop() is timed while all three connections are still open.
        service_->stop();
        qInfo("stop() with slow, idle and body-sending clients: %lld ms", clock.elapsed());
        // Waiting for these clients would mean waiting for the 60-second time-outs.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // Each client must then see its connection closed.
        for (RawClient *client : {&slow, &idle, &body}) {
            client->readUntilClosed(kPatienceMs);
            QVERIFY(client->closed());
        }
    }

private:
    // Created by start() in each test and reset by cleanup().
    std::unique_ptr<ChecksumService> service_;
};

QTEST_GUILESS_MAIN(TestChecksumHostileClients)
#include "tst_ChecksumHostileClients.moc"
