// The pure parts of the checksum service's HTTP server: where a head ends and whether it is too
// large, what a head says, which bytes a Range asks for, query values, and a connection's
// requests answered without a socket.

#include "checksum/ByteRange.h"
#include "checksum/ChecksumService.h"
#include "checksum/HeadScanner.h"
#include "checksum/RequestHead.h"
#include "checksum/RequestStream.h"

#include <QTest>

using namespace splitac::tools::checksum;

namespace {

// Wraps the array's bytes as a non-owning view with no copy, so the view is valid only while
// `bytes` lives and stays unchanged; every call below passes a local that outlives the call using
// it.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Splits the input into one-byte pieces so that a stream can be fed as if each byte came in its
// own read; an empty input gives an empty list.
QList<QByteArray> oneByteEach(const QByteArray &bytes) {
    QList<QByteArray> pieces;
    for (const char c : bytes)
        pieces.append(QByteArray(1, c));
    return pieces;
}

} // namespace

// Each slot named with a _data suffix fills a table, and QTest runs the slot of the same name
// without the suffix once for each row of that table.
class TestHttpParts : public QObject {
    Q_OBJECT
private slots:
    void headScanner_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A nonzero refusal is the status the scanner must report when it gives up with TooLarge.
        QTest::addColumn<int>("refusal"); // 0: a whole head, ending where `bytes` end
        const QByteArray line = "GET / HTTP/1.1\r\n";
        QTest::newRow("bare head") << line + "\r\n" << 0;
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 0;
        QTest::newRow("blank lines first") << "\r\n\r\n" + line + "\r\n" << 0;
        // The header line is 3 + 8189 = 8192 bytes before its CR LF and is still accepted; the
        // next row's 8193 bytes are refused with 431.
        QTest::newRow("longest line") << line + "X: " + QByteArray(8189, 'x') + "\r\n\r\n" << 0;
        QTest::newRow("line one byte longer") << line + "X: " + QByteArray(8190, 'x') + "\r\n\r\n"
                                              << 431;
        // The request line passes 8200 bytes on its own, and the refusal is 414 rather than 431,
        // so an overlong request line is told apart from an overlong header line.
        QTest::newRow("request line too long")
            << "GET /" + QByteArray(8200, 'a') + " HTTP/1.1\r\n\r\n"
            << 414;
        QTest::newRow("100 headers") << line + QByteArray("X: 1\r\n").repeated(100) + "\r\n" << 0;
        // 100 header lines pass and the 101st brings 431, whatever the lines hold.
        QTest::newRow("101 headers") << line + QByteArray("X: 1\r\n").repeated(101) + "\r\n" << 431;
        // Each line is 3 + 997 + 2 = 1002 bytes, 66 of them make 66132, and 16 + 66132 + 2 = 66150
        // bytes in all. No line is too long and 66 lines stay under the count, so only the size of
        // the whole head can refuse it.
        QTest::newRow("head too large")
            << line + QByteArray("X: " + QByteArray(997, 'x') + "\r\n").repeated(66) + "\r\n"
            << 431;
    }

    void headScanner() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, refusal);
        // Byte by byte: the answer comes once, at the first byte that decides it.
        HeadScanner scanner;
        HeadScanner::State state = HeadScanner::State::NeedMore;
        qsizetype at = 0;
        // `at` is incremented after each scan, so when the loop stops it is one past the byte that
        // decided the state.
        for (; at < bytes.size() && state == HeadScanner::State::NeedMore; ++at)
            state = scanner.scan(view(bytes).substr(0, static_cast<std::size_t>(at + 1)));
        if (refusal == 0) {
            QCOMPARE(state, HeadScanner::State::Complete);
            // A whole head must be decided only by its last byte, the final line feed of the blank
            // line, never earlier.
            QCOMPARE(at, bytes.size());
            // The head end counts past the closing blank line, and any blank lines before the
            // request line are inside it too.
            QCOMPARE(scanner.headEnd(), static_cast<std::size_t>(bytes.size()));
        } else {
            QCOMPARE(state, HeadScanner::State::TooLarge);
            QCOMPARE(scanner.refusal(), refusal);
            // A refusal must come before the input runs out, at the first byte that crosses a
            // limit.
            QVERIFY(at < bytes.size());
        }
        // All at once: the same answer.
        HeadScanner whole;
        // A fresh scanner given everything in one call must land in the same state, so the answer
        // does not depend on how the bytes were split.
        QCOMPARE(whole.scan(view(bytes)), state);
    }

    // keepAlive and contentLength are checked only in rows with status 0; the other rows fill them
    // with false and 0.
    void requestHead_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status"); // 0: parsed
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<qulonglong>("contentLength");
        QTest::newRow("1.1 keeps alive")
            << QByteArray("GET / HTTP/1.1\r\n\r\n") << 0 << true << 0ULL;
        QTest::newRow("1.1 close")
            << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << 0 << false << 0ULL;
        QTest::newRow("1.0 closes") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0 << false << 0ULL;
        // Header names match regardless of case, and HTTP/1.0 keeps the connection alive only when
        // asked.
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET / HTTP/1.0\r\nconnection: keep-alive\r\n\r\n") << 0 << true << 0ULL;
        // Blanks on both sides of the value are dropped before the number is read, giving 12.
        QTest::newRow("length") << QByteArray("POST / HTTP/1.1\r\nContent-Length:  12 \r\n\r\n")
                                << 0 << true << 12ULL;
        // A repeated Content-Length is accepted when every copy agrees, and refused with 400 as
        // soon as two copies differ.
        QTest::newRow("same length twice")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\n") << 0
            << true << 3ULL;
        QTest::newRow("two lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n")
            << 400 << false << 0ULL;
        QTest::newRow("negative length")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400 << false << 0ULL;
        QTest::newRow("length and transfer coding")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n"
                          "\r\n")
            << 400 << false << 0ULL;
        // A line that begins with a blank continues the header before it; this obsolete folding is
        // refused, not joined.
        QTest::newRow("folded header")
            << QByteArray("GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << 400 << false << 0ULL;
        QTest::newRow("blank before colon")
            << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << 400 << false << 0ULL;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400 << false << 0ULL;
        // A well-formed version other than 1.0 or 1.1 gets 505, while a missing or broken one gets
        // 400.
        QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << false << 0ULL;
        QTest::newRow("garbage") << QByteArray("\x01\x02 \xFF HTTP/1.1\r\n\r\n") << 400 << false
                                 << 0ULL;
    }

    void requestHead() {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        QFETCH(bool, keepAlive);
        QFETCH(qulonglong, contentLength);
        int refused = 0;
        // `refused` is compared only when parsing fails; its value after a successful parse is
        // never checked.
        const std::optional<RequestHead> request = RequestHead::parse(view(head), &refused);
        QCOMPARE(request.has_value(), status == 0);
        if (!request) {
            QCOMPARE(refused, status);
            return;
        }
        QCOMPARE(request->keepAlive, keepAlive);
        QCOMPARE(request->contentLength, contentLength);
    }

    // first and last are inclusive byte offsets into a body of `size` bytes, and they are compared
    // only for Part.
    void byteRange_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("kind"); // ByteRange::Kind
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        const int whole = int(ByteRange::Kind::Whole);
        const int part = int(ByteRange::Kind::Part);
        const int none = int(ByteRange::Kind::Unsatisfiable);
        QTest::newRow("inside") << QByteArray("bytes=1-2") << 4 << part << 1 << 2;
        // A last offset past the end is clipped to size - 1: with 4 bytes, 2-1000 becomes 2..3.
        QTest::newRow("past the end") << QByteArray("bytes=2-1000") << 4 << part << 2 << 3;
        QTest::newRow("open") << QByteArray("bytes=0-") << 4 << part << 0 << 3;
        // A suffix counts back from the end: the last byte of 4 is offset 3.
        QTest::newRow("suffix") << QByteArray("bytes=-1") << 4 << part << 3 << 3;
        QTest::newRow("blanks and case") << QByteArray(" Bytes=1-1 ") << 4 << part << 1 << 1;
        // Empty list elements are skipped, so one real element remains and is served as a part.
        QTest::newRow("empty elements") << QByteArray("bytes=,1-1,") << 4 << part << 1 << 1;
        // A first offset at or past the size makes the range unsatisfiable, and an empty body
        // cannot satisfy even a suffix range.
        QTest::newRow("starts at the end") << QByteArray("bytes=4-5") << 4 << none << 0 << 0;
        QTest::newRow("empty body") << QByteArray("bytes=-5") << 0 << none << 0 << 0;
        QTest::newRow("none of several") << QByteArray("bytes=4-,9-9") << 4 << none << 0 << 0;
        // If several elements remain and any of them fits, the whole body is sent instead of
        // several parts.
        QTest::newRow("one of several") << QByteArray("bytes=4-,0-0") << 4 << whole << 0 << 0;
        // Any malformed value, including a leading sign, makes the header ignored and the whole
        // body sent, not a refusal.
        QTest::newRow("no dash") << QByteArray("bytes=1") << 4 << whole << 0 << 0;
        QTest::newRow("not a number") << QByteArray("bytes=a-1") << 4 << whole << 0 << 0;
        QTest::newRow("nothing") << QByteArray("bytes=") << 4 << whole << 0 << 0;
        QTest::newRow("signed") << QByteArray("bytes=+1-2") << 4 << whole << 0 << 0;
    }

    void byteRange() {
        QFETCH(QByteArray, header);
        QFETCH(int, size);
        QFETCH(int, kind);
        QFETCH(int, first);
        QFETCH(int, last);
        const ByteRange range = ByteRange::choose(view(header), static_cast<std::size_t>(size));
        QCOMPARE(int(range.kind), kind);
        if (range.kind == ByteRange::Kind::Part) {
            QCOMPARE(range.first, static_cast<std::size_t>(first));
            QCOMPARE(range.last, static_cast<std::size_t>(last));
        }
    }

    // Each row looks up the name crc in the query; the value is the decoded bytes expected when
    // the name is found.
    void queryValues_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("alone") << QByteArray("crc=0103") << true << QByteArray("0103");
        QTest::newRow("among others") << QByteArray("a=1&crc=0103&b") << true << QByteArray("0103");
        // When the name repeats, the first value wins.
        QTest::newRow("first of two") << QByteArray("crc=01&crc=02") << true << QByteArray("01");
        // A name with no '=' is present with an empty value.
        QTest::newRow("no value") << QByteArray("crc") << true << QByteArray();
        // Escapes are decoded in names as well as values, so cr%63 matches crc, and '+' turns into
        // a blank.
        QTest::newRow("escaped") << QByteArray("cr%63=%30%31+2") << true << QByteArray("01 2");
        // Escapes that are malformed or cut short are kept as they are.
        QTest::newRow("bad escape kept") << QByteArray("crc=%G1%4") << true << QByteArray("%G1%4");
        QTest::newRow("missing") << QByteArray("crd=01&") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }

    void queryValues() {
        QFETCH(QByteArray, query);
        QFETCH(bool, present);
        QFETCH(QByteArray, value);
        const std::optional<std::string> found = queryValue(view(query), "crc");
        QCOMPARE(found.has_value(), present);
        if (found)
            QCOMPARE(QByteArray::fromStdString(*found), value);
    }

    // Bytes in, answers out, as a connection of the service gets them: each request answered
    // once, in order, the connection closed after an answer that says so and nothing answered
    // after it.
    void requestStream_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        // A HEAD answer shows as its status and a blank, since no body follows its head.
        QTest::addColumn<QByteArray>("answers"); // status and body of each, "|" between them
        QTest::addColumn<bool>("closes");
        // The index counts answers from 0, as the parsing loop counts them in `seen`.
        QTest::addColumn<int>("headAnswer"); // the answer to a HEAD, which has no body; or -1
        const QByteArray get = "GET /kelvorant/CRC16?crc=010300000005 HTTP/1.1\r\n\r\n";
        // The same request goes to the service in every row, and its answer is expected as 200
        // 85C9.
        QTest::newRow("one query")
            << QList<QByteArray>{get} << QByteArray("200 85C9") << false << -1;
        // Split into one-byte pieces with a serve after each, the request must give the same
        // single answer.
        QTest::newRow("byte by byte") << oneByteEach(get) << QByteArray("200 85C9") << false << -1;
        // Three requests arrive in one piece and are answered in order. The HEAD at index 1 gets a
        // head with no body, and the GET with Range bytes=2- gets 206 with the answer from offset
        // 2 on.
        QTest::newRow("pipelined, HEAD without a body")
            << QList<QByteArray>{get + "HEAD /kelvorant/CRC16?crc=01030000000A HTTP/1.1\r\n\r\n" +
                                 "GET /kelvorant/CRC16?crc=01030000000A HTTP/1.1\r\nRange: "
                                 "bytes=2-\r\n\r\n"}
            << QByteArray("200 85C9|200 |206 CD") << false << 1;
        // The header name, the body and the next request are split across pieces. The 5-byte body
        // must be skipped exactly, so the GET after it parses from its first byte.
        QTest::newRow("a body skipped, split anywhere")
            << QList<QByteArray>{"POST /kelvorant/CRC16 HTTP/1.1\r\nContent-Le",
                                 "ngth: 5\r\n\r\nhel", "lo" + get}
            << QByteArray("404 not found\n|200 85C9") << false << -1;
        // A 400 from the handler keeps the connection open, so the next pipelined request is still
        // answered.
        QTest::newRow("a bad value, then a good one")
            << QList<QByteArray>{"GET /kelvorant/CRC16?crc=0G HTTP/1.1\r\n\r\n" + get}
            << QByteArray("400 crc is not hexadecimal\n|200 85C9") << false << -1;
        // The 1.0 request closes the connection, so the GET pipelined after it never gets an
        // answer.
        QTest::newRow("HTTP/1.0 closes")
            << QList<QByteArray>{"GET /kelvorant/CRC16?crc=010300000005 HTTP/1.0\r\n\r\n" + get}
            << QByteArray("200 85C9") << true << -1;
        // A chunked body with no length cannot be skipped, so the stream answers 411, closes and
        // reads nothing after it.
        QTest::newRow("a body of unknown length is refused")
            << QList<QByteArray>{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + get}
            << QByteArray("411 length required\n") << true << -1;
        // A declared length of 8193 is refused with 413 before any body is read, and the
        // connection closes.
        QTest::newRow("a body too large is refused unread")
            << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 8193\r\n\r\n" + get}
            << QByteArray("413 content too large\n") << true << -1;
        QTest::newRow("not HTTP") << QList<QByteArray>{"hello\r\n\r\n" + get}
                                  << QByteArray("400 bad request\n") << true << -1;
    }

    void requestStream() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, answers);
        QFETCH(bool, closes);
        QFETCH(int, headAnswer);
        const HttpServer::Options options;
        const HttpServer::Handler handler = [](const RequestHead &request) {
            ChecksumAnswer answer = answerRequest(request);
            return HttpServer::Reply{answer.status, std::move(answer.body)};
        };
        // The stream is built with default options, and the handler turns each parsed head into
        // the service's status and body.
        RequestStream stream(options, ChecksumAnswer::ContentType, handler);
        for (const QByteArray &piece : pieces) {
            // New bytes go after any left in the input, so serve sees everything not yet consumed.
            stream.in.append(piece.constData(), static_cast<std::size_t>(piece.size()));
            // Serve runs after each piece, as after each read on a real socket.
            stream.serve(RequestStream::Clock::now(), false);
        }
        QCOMPARE(stream.closeAfterReply, closes);

        // Each answer: its status line, its head, then as many body bytes as it says.
        QByteArray out = QByteArray::fromStdString(stream.out);
        QList<QByteArray> seen;
        while (!out.isEmpty()) {
            QVERIFY2(out.startsWith("HTTP/1.1 "), out.constData());
            const qsizetype headEnd = out.indexOf("\r\n\r\n");
            QVERIFY(headEnd > 0);
            // The head keeps the CR LF of its last header line, so every header line, the last
            // included, ends in CR LF for the searches below.
            const QByteArray head = out.left(headEnd + 2);
            // Starting the match with CR LF finds the header only at the start of a line, never
            // inside another line or the status line.
            const qsizetype at = head.indexOf("\r\nContent-Length: ");
            QVERIFY(at > 0);
            // 18 is the length of CR LF plus "Content-Length: ". The value runs to the next CR LF,
            // searched from at + 2 so that the CR LF opening the match is skipped.
            const qsizetype length =
                head.mid(at + 18, head.indexOf("\r\n", at + 2) - at - 18).toLongLong();
            // A HEAD answer states a length but sends no body, so its body is taken as empty and
            // the next answer starts right after its blank line.
            const QByteArray body =
                seen.size() == headAnswer ? QByteArray() : out.mid(headEnd + 4, length);
            // The status code is the 3 bytes after "HTTP/1.1 ", which is 9 bytes long.
            seen.append(head.mid(9, 3) + ' ' + body);
            QCOMPARE(head.contains("\r\nConnection: close\r\n"),
                     closes && out.size() == headEnd + 4 + body.size());
            // Dropping this answer leaves the next status line at the front for the next pass of
            // the loop.
            out.remove(0, headEnd + 4 + body.size());
        }
        QCOMPARE(seen.join('|'), answers);
    }
};

// Runs without an application object, since every part here is called directly.
QTEST_APPLESS_MAIN(TestHttpParts)
#include "tst_HttpParts.moc"
