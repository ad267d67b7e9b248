// The pure parts of the checksum service's HTTP server: where a head ends and whether it is too
// large, what a head says, which bytes a Range asks for, and query values.

#include "checksum/ByteRange.h"
#include "checksum/HeadScanner.h"
#include "checksum/RequestHead.h"

#include <QTest>

using namespace splitac::tools::checksum;

namespace {

std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

class TestHttpParts : public QObject {
    Q_OBJECT
private slots:
    void headScanner_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("refusal"); // 0: a whole head, ending where `bytes` end
        const QByteArray line = "GET / HTTP/1.1\r\n";
        QTest::newRow("bare head") << line + "\r\n" << 0;
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 0;
        QTest::newRow("blank lines first") << "\r\n\r\n" + line + "\r\n" << 0;
        QTest::newRow("longest line") << line + "X: " + QByteArray(8189, 'x') + "\r\n\r\n" << 0;
        QTest::newRow("line one byte longer") << line + "X: " + QByteArray(8190, 'x') + "\r\n\r\n"
                                              << 431;
        QTest::newRow("request line too long")
            << "GET /" + QByteArray(8200, 'a') + " HTTP/1.1\r\n\r\n"
            << 414;
        QTest::newRow("100 headers") << line + QByteArray("X: 1\r\n").repeated(100) + "\r\n" << 0;
        QTest::newRow("101 headers") << line + QByteArray("X: 1\r\n").repeated(101) + "\r\n" << 431;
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
        for (; at < bytes.size() && state == HeadScanner::State::NeedMore; ++at)
            state = scanner.scan(view(bytes).substr(0, static_cast<std::size_t>(at + 1)));
        if (refusal == 0) {
            QCOMPARE(state, HeadScanner::State::Complete);
            QCOMPARE(at, bytes.size());
            QCOMPARE(scanner.headEnd(), static_cast<std::size_t>(bytes.size()));
        } else {
            QCOMPARE(state, HeadScanner::State::TooLarge);
            QCOMPARE(scanner.refusal(), refusal);
            QVERIFY(at < bytes.size());
        }
        // All at once: the same answer.
        HeadScanner whole;
        QCOMPARE(whole.scan(view(bytes)), state);
    }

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
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET / HTTP/1.0\r\nconnection: keep-alive\r\n\r\n") << 0 << true << 0ULL;
        QTest::newRow("length") << QByteArray("POST / HTTP/1.1\r\nContent-Length:  12 \r\n\r\n")
                                << 0 << true << 12ULL;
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
        QTest::newRow("folded header")
            << QByteArray("GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << 400 << false << 0ULL;
        QTest::newRow("blank before colon")
            << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << 400 << false << 0ULL;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400 << false << 0ULL;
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
        const std::optional<RequestHead> request = RequestHead::parse(view(head), &refused);
        QCOMPARE(request.has_value(), status == 0);
        if (!request) {
            QCOMPARE(refused, status);
            return;
        }
        QCOMPARE(request->keepAlive, keepAlive);
        QCOMPARE(request->contentLength, contentLength);
    }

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
        QTest::newRow("past the end") << QByteArray("bytes=2-1000") << 4 << part << 2 << 3;
        QTest::newRow("open") << QByteArray("bytes=0-") << 4 << part << 0 << 3;
        QTest::newRow("suffix") << QByteArray("bytes=-1") << 4 << part << 3 << 3;
        QTest::newRow("blanks and case") << QByteArray(" Bytes=1-1 ") << 4 << part << 1 << 1;
        QTest::newRow("empty elements") << QByteArray("bytes=,1-1,") << 4 << part << 1 << 1;
        QTest::newRow("starts at the end") << QByteArray("bytes=4-5") << 4 << none << 0 << 0;
        QTest::newRow("empty body") << QByteArray("bytes=-5") << 0 << none << 0 << 0;
        QTest::newRow("none of several") << QByteArray("bytes=4-,9-9") << 4 << none << 0 << 0;
        QTest::newRow("one of several") << QByteArray("bytes=4-,0-0") << 4 << whole << 0 << 0;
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

    void queryValues_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("alone") << QByteArray("crc=0103") << true << QByteArray("0103");
        QTest::newRow("among others") << QByteArray("a=1&crc=0103&b") << true << QByteArray("0103");
        QTest::newRow("first of two") << QByteArray("crc=01&crc=02") << true << QByteArray("01");
        QTest::newRow("no value") << QByteArray("crc") << true << QByteArray();
        QTest::newRow("escaped") << QByteArray("cr%63=%30%31+2") << true << QByteArray("01 2");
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
};

QTEST_APPLESS_MAIN(TestHttpParts)
#include "tst_HttpParts.moc"
