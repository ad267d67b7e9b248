/*
 * Feeds HTTPResponseParser recorded response bytes and checks what it reports: completion,
 * failure, status, body, whether the connection can be kept, and how many bytes it consumed. The
 * parse helper runs each case twice, whole and one byte at a time. It collects the body with
 * takeBody after each feed and, when asked, calls connectionClosed at the end. Data rows cover
 * bodies by length, chunked and until close, responses without a body, interim 100 responses,
 * connection reuse and input the parser must refuse.
 */
#include "platform/url_session/HTTPResponseParser.h"

#include <QTest>

using splitac::url_session::HTTPResponseParser;

namespace {

// Holds what one run of parse saw. status stays 0 when no head was read, and used sums the counts
// feed returned.
struct Outcome {
    bool complete = false;
    bool failed = false;
    int status = 0;
    QByteArray body;
    bool keeps = false;
    qsizetype used = 0;
};

// Feeds the bytes in pieces of `step` bytes (the whole at once when step is 0), then, when asked,
// tells the parser that the connection closed.
Outcome parse(const QByteArray &bytes, qsizetype step, bool closeAfter, bool headRequest) {
    // headRequest tells the parser the request was HEAD, so it expects no body.
    HTTPResponseParser parser(headRequest);
    Outcome outcome;
    // Taking the max with 1 keeps the piece size positive even for empty input, so at always
    // advances.
    const qsizetype piece = step == 0 ? std::max<qsizetype>(1, bytes.size()) : step;
    // Feeding stops once the parser is complete or has failed, so used shows where the response
    // ended.
    for (qsizetype at = 0; at < bytes.size() && !parser.isComplete() && !parser.hasFailed();
         at += piece) {
        // The last piece is cut to the bytes left: 10 bytes in steps of 3 give pieces of 3, 3, 3
        // and 1.
        const QByteArrayView view =
            QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at));
        outcome.used += parser.feed(view);
        // Taking the body after every feed checks that body handed out in pieces adds up to the
        // whole.
        outcome.body += parser.takeBody();
    }
    // connectionClosed can end a body read until close, so the body is taken once more after it.
    if (closeAfter) {
        parser.connectionClosed();
        outcome.body += parser.takeBody();
    }
    outcome.complete = parser.isComplete();
    outcome.failed = parser.hasFailed();
    // head() is read only after hasHead confirms there is one.
    outcome.status = parser.hasHead() ? parser.head().statusCode : 0;
    outcome.keeps = parser.keepsConnection();
    return outcome;
}

} // namespace

class TestHTTPResponseParser : public QObject {
    Q_OBJECT
private slots:
    // Every case is read whole and byte by byte: the pieces a connection delivers must not matter.
    void readsResponses_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("headRequest");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keeps");

        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nC5CD")
                                << false << false << true << 200 << QByteArray("C5CD") << true;
        QTest::newRow("length, no reason, bare line feeds")
            << QByteArray("HTTP/1.1 200\nContent-Length: 2\n\nok") << false << false << true << 200
            << QByteArray("ok") << true;
        QTest::newRow("chunked, with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n")
            << false << false << true << 200 << QByteArray("abc0123456789") << true;
        // With neither a length nor chunking, the body runs until the connection closes, so the
        // connection cannot be kept.
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nall of it") << false
                                     << true << true << 200 << QByteArray("all of it") << false;
        // Without the close the response is not complete, but the body read so far is already
        // handed out.
        QTest::newRow("until close, not yet closed")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\npart") << false << false << false << 200
            << QByteArray("part") << false;
        // For HEAD the Content-Length of 50 is not read as a body, so the response is complete
        // right after the head.
        QTest::newRow("head request ignores the length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n") << true << false << true
            << 200 << QByteArray() << true;
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false
                                         << false << true << 204 << QByteArray() << true;
        // The 100 Continue head is dropped and the 404 after it is reported, yet used still counts
        // both heads.
        QTest::newRow("interim 100 is skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n"
                          "Content-Length: 1\r\n\r\nx")
            << false << false << true << 404 << QByteArray("x") << true;
        QTest::newRow("asked to close")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n"
                          "Content-Length: 1\r\n\r\nx")
            << false << false << true << 200 << QByteArray("x") << false;
        // HTTP/1.0 is not kept unless the response says Connection: Keep-Alive, as the next row
        // does.
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx")
                                  << false << false << true << 200 << QByteArray("x") << false;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx")
            << false << false << true << 200 << QByteArray("x") << true;
        // Repeated Content-Length values are accepted when they all agree, whether listed in one
        // field or in several.
        QTest::newRow("same length twice")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1, 1\r\nContent-Length: 1\r\n\r\nx")
            << false << false << true << 200 << QByteArray("x") << true;
    }
    void readsResponses() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, headRequest);
        QFETCH(bool, closeAfter);
        QFETCH(bool, complete);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keeps);
        // Both runs must agree, and used equal to the input size means nothing was left over.
        for (const qsizetype step : {qsizetype(0), qsizetype(1)}) {
            const Outcome outcome = parse(bytes, step, closeAfter, headRequest);
            QVERIFY2(!outcome.failed, step == 0 ? "whole" : "byte by byte");
            QCOMPARE(outcome.complete, complete);
            QCOMPARE(outcome.status, status);
            QCOMPARE(outcome.body, body);
            QCOMPARE(outcome.keeps, keeps);
            QCOMPARE(outcome.used, bytes.size());
        }
    }

    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeAfter");
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << false;
        QTest::newRow("status of two digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false;
        QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << false;
        QTest::newRow("field without a name")
            << QByteArray("HTTP/1.1 200 OK\r\n: x\r\n\r\n") << false;
        // Two differing lengths are refused, unlike the agreeing ones above.
        QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n"
                                                   "Content-Length: 2\r\n\r\nxy")
                                     << false;
        // A negative length is refused rather than read as a number.
        QTest::newRow("length not a number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false;
        QTest::newRow("chunk size not hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false;
        // The chunk announces 2 bytes but three come before the line ending.
        QTest::newRow("chunk longer than its size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n")
            << false;
        // Unlike 100, a 101 interim status is refused rather than skipped.
        QTest::newRow("switching protocols")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false;
        // Closing before the announced 9 bytes have arrived is a failure, unlike a body that runs
        // until close.
        QTest::newRow("closed in the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc") << true;
        QTest::newRow("closed in a chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc") << true;
        QTest::newRow("closed in the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true;
        QTest::newRow("closed before anything") << QByteArray() << true;
        // The field value alone is MaxHeadSize bytes, so with the status line the head is larger
        // than the limit.
        QTest::newRow("head too large")
            << QByteArray("HTTP/1.1 200 OK\r\nX: " +
                          QByteArray(HTTPResponseParser::MaxHeadSize, 'a') + "\r\n\r\n")
            << false;
    }
    // A refused response must be neither complete nor keep the connection.
    void refusesWhatItCannotRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeAfter);
        for (const qsizetype step : {qsizetype(0), qsizetype(1)}) {
            const Outcome outcome = parse(bytes, step, closeAfter, false);
            QVERIFY2(outcome.failed, step == 0 ? "whole" : "byte by byte");
            QVERIFY(!outcome.complete);
            QVERIFY(!outcome.keeps);
        }
    }

    // A second response behind the first is not taken: the caller sees where the first ended.
    void stopsAtTheEndOfTheResponse() {
        // feed returns only the length of the first response; the start of the second is left for
        // the caller.
        const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        HTTPResponseParser parser;
        const QByteArray both = first + "HTTP/1.1 200 OK\r\n";
        QCOMPARE(parser.feed(both), first.size());
        QVERIFY(parser.isComplete());
        QCOMPARE(parser.takeBody(), QByteArray("ok"));
    }

    // Fields keep their order and their names' case, so the two Set-Cookie lines stay separate.
    // value matches names ignoring case and returns the first match. A folded line starting with a
    // space joins the previous value with one space, giving "one two".
    void headFieldsAreKeptInOrder() {
        HTTPResponseParser parser;
        parser.feed("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nX-Long: one\r\n"
                    " two\r\nContent-Length: 0\r\n\r\n");
        QVERIFY(parser.isComplete());
        const auto &fields = parser.head().fields;
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[1].second, QByteArray("b=2"));
        QCOMPARE(parser.head().value("SET-COOKIE"), QByteArray("a=1"));
        QCOMPARE(parser.head().value("x-long"), QByteArray("one two"));
    }
};

// Runs without an application object, since the parser tests use no widgets or event loop.
QTEST_APPLESS_MAIN(TestHTTPResponseParser)
#include "tst_HTTPResponseParser.moc"
