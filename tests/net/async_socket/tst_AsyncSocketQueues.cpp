// Read and write queues of AsyncSocket over loopback connections: read forms, ordering, partial
// progress, time-outs, scheduled disconnects and what is dropped.
#include "SocketTestSupport.h"

#include "net/async_socket/AsyncSocketError.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <memory>

using namespace splitac::net;
using namespace splitac::net::testing;

namespace {

// One socket connected to one loopback peer. The socket is declared last so that it closes
// (and reports to its delegate) before the delegate and the peer go away.
struct Connection {
    // Far end of the connection. Tests write to it through send() and read back with received()
    // what the socket wrote.
    LoopbackPeer peer;
    RecordingDelegate delegate;
    // A unique_ptr, so a delegate callback can reset it in the middle of a read, as
    // delegateMayDestroySocketInsideRead does.
    std::unique_ptr<AsyncSocket> sock = std::make_unique<AsyncSocket>(&delegate);

    // Connects with a 3 s timeout, waits for the peer to accept, then waits for the socket itself
    // to report connected. The && chain stops at the first failing step.
    bool open() {
        return sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 3.0) &&
               peer.waitForConnection() && QTest::qWaitFor([this] { return sock->isConnected(); });
    }
    // flush hands the bytes to the kernel at once, so each send arrives as its own burst while the
    // test keeps control.
    void send(const QByteArray &bytes) {
        peer.socket()->write(bytes);
        peer.socket()->flush();
    }
};

// Lowercase filler with no period-26 repeat, because the i/251 term shifts the sequence every 251
// bytes. Example: i=1 gives 'h' (7 % 26); i=251 gives (1757 + 1) % 26 = 16, 'q'. A lost or
// reordered piece therefore changes the comparison.
QByteArray pattern(int size) {
    // Left uninitialized because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

} // namespace

class TestAsyncSocketQueues : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test. It delivers pending deleteLater events so objects queued for deletion
    // by one test are destroyed before the next begins.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void readQueuedOnConnectCompletesWithFirstBurst() {
        Connection c;
        // The read is queued from inside the connect callback, so it is the first request the
        // connected socket has. The expected list puts read:1 right after didConnect.
        c.delegate.afterConnect = [](AsyncSocket *s) { s->readDataWithTimeout(-1, 1); };
        QVERIFY(c.open());
        c.send("x");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"x"});
        QCOMPARE(c.delegate.events,
                 (QStringList{QStringLiteral("willConnect"), QStringLiteral("didConnect"),
                              QStringLiteral("read:1")}));
    }

    void bytesWithoutReadGoToNextRead() {
        Connection c;
        QVERIFY(c.open());
        c.send("hello");
        // Lets "hello" arrive while no read is queued; the socket must hold it for the next read.
        QTest::qWait(50);
        c.sock->readDataWithTimeout(-1, 5);
        QVERIFY(c.delegate.reads.isEmpty()); // a read never starts inside the call
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"hello"});
        QCOMPARE(c.delegate.events.last(), QStringLiteral("read:5"));
    }

    // Read 1 takes whatever is available, so it completes with both bytes "ab". Read 2 must then
    // wait for the next burst rather than finish empty.
    void twoReadsBackToBack() {
        Connection c;
        QVERIFY(c.open());
        c.sock->readDataWithTimeout(-1, 1);
        c.sock->readDataWithTimeout(-1, 2);
        c.send("ab");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"ab"});
        // Gives read 2 time to complete wrongly on an empty buffer before checking that only
        // read:1 fired.
        QTest::qWait(30);
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("read")),
                 QStringList{QStringLiteral("read:1")});
        c.send("cd");
        QTRY_COMPARE(c.delegate.reads, (QList<QByteArray>{"ab", "cd"}));
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("read")),
                 (QStringList{QStringLiteral("read:1"), QStringLiteral("read:2")}));
    }

    // Requests made before connectToHost are discarded. Read 7 and write 7 leave no callback, and
    // only read 8, queued from the connect callback, runs.
    void requestsQueuedBeforeConnectAreDiscarded() {
        Connection c;
        c.sock->readDataWithTimeout(-1, 7);
        c.sock->writeData("early", -1, 7);
        c.delegate.afterConnect = [](AsyncSocket *s) { s->readDataWithTimeout(-1, 8); };
        QVERIFY(c.open());
        c.send("data");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"data"});
        QTest::qWait(30);
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("read")),
                 QStringList{QStringLiteral("read:8")});
        QVERIFY(c.delegate.eventsStartingWith(QStringLiteral("wrote")).isEmpty());
        // "early" was never sent.
        QVERIFY(c.peer.received().isEmpty());
    }

    // How the control panel talks: write and read queued right after the connect call.
    void requestsQueuedWhileConnectingRunOnceConnected() {
        // Unlike the case above, requests made after connectToHost returns are kept and run once
        // connected, in call order: write before read.
        Connection c;
        QVERIFY(c.sock->connectToHost(QStringLiteral("127.0.0.1"), c.peer.port(), 3.0));
        c.sock->writeData("ping", -1, 1);
        c.sock->readDataWithTimeout(-1, 1);
        QVERIFY(c.peer.waitForConnection());
        QTRY_COMPARE(c.peer.received(), QByteArray("ping"));
        c.send("pong");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"pong"});
        QCOMPARE(c.delegate.events,
                 (QStringList{QStringLiteral("willConnect"), QStringLiteral("didConnect"),
                              QStringLiteral("wrote:1"), QStringLiteral("read:1")}));
    }

    // 10000 bytes go out as 4096 + 4096 + 1808. The two full pieces each report partialWrite, and
    // the last piece gives wrote:4 instead of a third partialWrite.
    void largeWriteGoesOutInPieces() {
        Connection c;
        QVERIFY(c.open());
        const QByteArray data = pattern(10000);
        c.sock->writeData(data, -1, 4);
        c.sock->writeData(QByteArray(), -1, 5); // empty: dropped, no callback
        QTRY_VERIFY(c.delegate.events.contains(QStringLiteral("wrote:4")));
        QTRY_COMPARE(c.peer.received().size(), data.size());
        QCOMPARE(c.peer.received(), data);
        // Each 4096-byte piece counts once the kernel has it; the last one completes the write.
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("partialWrite")),
                 (QStringList{QStringLiteral("partialWrite:4:4096"),
                              QStringLiteral("partialWrite:4:4096")}));
        // Gives the socket time for a duplicate completion callback before checking that wrote:4
        // occurs once.
        QTest::qWait(30);
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("wrote")),
                 QStringList{QStringLiteral("wrote:4")});
        // With no write in progress, progress is NaN and null out-pointers are accepted.
        QVERIFY(std::isnan(c.sock->progressOfWriteReturningTag(nullptr, nullptr, nullptr)));
    }

    void stalledWriteResumesAndDisconnectsAfterWriting() {
        SilentListener listener; // completes handshakes but never reads
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), listener.port(), 3.0));
        QTRY_VERIFY(sock.isConnected());
        // 8 MiB to a peer that never reads fills the kernel buffers, so the write stalls part way.
        const QByteArray data = pattern(8 * 1024 * 1024);
        sock.writeData(data, -1, 3);
        QTRY_VERIFY(!delegate.eventsStartingWith(QStringLiteral("partialWrite")).isEmpty());
        // Lets further writes stall before progress is sampled.
        QTest::qWait(100);

        qint64 tag = 0;
        quint64 done = 0;
        quint64 total = 0;
        const float progress = sock.progressOfWriteReturningTag(&tag, &done, &total);
        QCOMPARE(tag, qint64(3));
        QCOMPARE(total, quint64(data.size()));
        QVERIFY(done > 0 && done < total);
        // Progress counts only whole 4096-byte pieces.
        QCOMPARE(done % 4096, quint64(0));
        QVERIFY(progress > 0.0f && progress < 1.0f);
        QVERIFY(!delegate.events.contains(QStringLiteral("wrote:3")));

        // After the disconnect is scheduled, the write and read with tag 9 are dropped. The write
        // already in progress still finishes once the listener drains it.
        sock.disconnectAfterWriting();
        sock.writeData("dropped", -1, 9);
        sock.readDataWithTimeout(-1, 9);
        // The drained byte count equals the 8 MiB exactly, so "dropped" never went out.
        QCOMPARE(listener.acceptAndDrain(10000), qint64(data.size()));
        QTRY_VERIFY(delegate.disconnected());
        QVERIFY(delegate.eventsStartingWith(QStringLiteral("willDisconnect")).isEmpty());
        QCOMPARE(delegate.eventsStartingWith(QStringLiteral("wrote")),
                 QStringList{QStringLiteral("wrote:3")});
        QVERIFY(delegate.reads.isEmpty());
    }

    // The peer never reads, so the 8 MiB write cannot finish within 0.3 s. The socket disconnects
    // with write time-out code 5.
    void writeTimeoutEndsConnection() {
        SilentListener listener;
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), listener.port(), 3.0));
        QTRY_VERIFY(sock.isConnected());
        sock.writeData(pattern(8 * 1024 * 1024), 0.3, 6);
        QTRY_VERIFY(delegate.disconnected());
        QCOMPARE(delegate.disconnectError.code(), qint64(5));
        QCOMPARE(delegate.disconnectError.localizedDescription(),
                 QStringLiteral("Write operation timed out"));
    }

    // extensions lists what the delegate grants at each read time-out; elapsedSeen lists the
    // elapsed time it is shown. With a 0.2 s time-out and grants of 0.1 then 0.15, it sees 0.2,
    // 0.3 and 0.45, then times out. minimumMs sits 10 ms below 200 and 450.
    void readTimeout_data() {
        QTest::addColumn<QList<double>>("extensions");
        QTest::addColumn<QList<double>>("elapsedSeen");
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("no extension") << QList<double>{} << QList<double>{0.2} << 190;
        QTest::newRow("extended twice")
            << QList<double>{0.1, 0.15} << QList<double>{0.2, 0.3, 0.45} << 440;
    }
    void readTimeout() {
        QFETCH(QList<double>, extensions);
        QFETCH(QList<double>, elapsedSeen);
        QFETCH(int, minimumMs);
        Connection c;
        c.delegate.readExtensions = extensions;
        QVERIFY(c.open());
        c.send("ab");
        QElapsedTimer clock;
        clock.start();
        c.sock->readDataToLength(5, 0.2, 2); // gets 2 of 5 bytes, then silence
        QTRY_VERIFY(c.delegate.disconnected());
        QVERIFY(clock.elapsed() >= minimumMs);
        QCOMPARE(c.delegate.readElapsedSeen.size(), elapsedSeen.size());
        for (int i = 0; i < elapsedSeen.size(); ++i)
            QCOMPARE(c.delegate.readElapsedSeen[i], elapsedSeen[i]);
        QCOMPARE(c.delegate.disconnectError.domain(), AsyncSocketErrorDomain);
        QCOMPARE(c.delegate.disconnectError.code(), qint64(4));
        QCOMPARE(c.delegate.disconnectError.localizedDescription(),
                 QStringLiteral("Read operation timed out"));
        QCOMPARE(c.delegate.unreadAtDisconnect, QByteArray("ab")); // the partial read, recovered
        QCOMPARE(c.delegate.events.last(), QStringLiteral("didDisconnect"));
    }

    // A 1.0 s grant after the 0.1 s time-out keeps the read pending, so "late" completes it and
    // the connection stays open.
    void extendedReadCanStillComplete() {
        Connection c;
        c.delegate.readExtensions = {1.0};
        QVERIFY(c.open());
        c.sock->readDataWithTimeout(0.1, 3);
        QTRY_COMPARE(c.delegate.readElapsedSeen.size(), 1);
        c.send("late");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"late"});
        QTest::qWait(50);
        QVERIFY(!c.delegate.disconnected());
        QVERIFY(c.sock->isConnected());
    }

    // reads lists the requests in queue order: "term" reads up to the terminator, "avail" takes
    // what is buffered, "len:N" reads N bytes. pieces lists the segments sent to the socket.
    void terminatorReads_data() {
        QTest::addColumn<QByteArray>("term");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QByteArray crlf = AsyncSocket::CRLFData();
        QTest::newRow("lines split across segments")
            << crlf << QList<QByteArray>{"li", "ne one\r", "\nline t", "wo\r\nrest"}
            << QStringList{"term", "term", "len:4"}
            << QList<QByteArray>{"line one\r\n", "line two\r\n", "rest"};
        QTest::newRow("byte by byte")
            << crlf << QList<QByteArray>{"a", "b", "\r", "\n", "c", "\r", "\n"}
            << QStringList{"term", "term"} << QList<QByteArray>{"ab\r\n", "c\r\n"};
        QTest::newRow("several lines in one segment")
            << AsyncSocket::LFData() << QList<QByteArray>{"one\ntwo\nthree\nfour"}
            << QStringList{"term", "term", "term", "avail"}
            << QList<QByteArray>{"one\n", "two\n", "three\n", "four"};
        // The partial match "EN" in "yyENE" must restart at the next 'E'. The second read
        // therefore ends at the final "END" and keeps "yyEN" before it.
        QTest::newRow("long terminator across segments")
            << QByteArray("END") << QList<QByteArray>{"xxE", "N", "DyyE", "NE", "ND"}
            << QStringList{"term", "term"} << QList<QByteArray>{"xxEND", "yyENEND"};
        // The explicit lengths keep the embedded zero bytes, which act as the terminator here.
        QTest::newRow("zero terminator")
            << AsyncSocket::ZeroData()
            << QList<QByteArray>{QByteArray("ab\0c", 4), QByteArray("\0", 1)}
            << QStringList{"term", "term"}
            << QList<QByteArray>{QByteArray("ab\0", 3), QByteArray("c\0", 2)};
    }
    void terminatorReads() {
        QFETCH(QByteArray, term);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, reads);
        QFETCH(QList<QByteArray>, expected);
        Connection c;
        QVERIFY(c.open());
        // Every request is queued before any byte arrives, and the loop index is the tag.
        // Completions must therefore come in order read:0, read:1, …
        for (int i = 0; i < reads.size(); ++i) {
            if (reads[i] == QLatin1String("term"))
                c.sock->readDataToData(term, 2.0, i);
            else if (reads[i] == QLatin1String("avail"))
                c.sock->readDataWithTimeout(2.0, i);
            else
                c.sock->readDataToLength(reads[i].mid(4).toULongLong(), 2.0, i);
        }
        c.peer.sendInPieces(pieces);
        QTRY_COMPARE(c.delegate.reads, expected);
        QStringList order;
        for (int i = 0; i < reads.size(); ++i)
            order << QStringLiteral("read:%1").arg(i);
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("read:")), order);
        QVERIFY(!c.delegate.disconnected());
    }

    // The maximum length below is 8. "abc\r\n" is 5 bytes and "abcdef\r\n" exactly 8, so both fit.
    // "abcdefgh\r\n" would need 10, so it fails.
    void terminatorReadWithMaximum_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("fits");
        QTest::newRow("terminator within maximum") << QByteArray("abc\r\nmore") << true;
        QTest::newRow("terminator ends at maximum") << QByteArray("abcdef\r\n") << true;
        QTest::newRow("no terminator within maximum") << QByteArray("abcdefgh\r\n") << false;
    }
    void terminatorReadWithMaximum() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, fits);
        Connection c;
        QVERIFY(c.open());
        // The arguments are terminator, no time-out (-1), maximum length 8, tag 1.
        c.sock->readDataToData(AsyncSocket::CRLFData(), -1, 8, 1);
        c.send(sent);
        if (fits) {
            QTRY_COMPARE(c.delegate.reads.size(), 1);
            // The read ends just after the first CRLF. Example: "abc\r\nmore" has CRLF at index 3,
            // so it reads 3 + 2 = 5 bytes, "abc\r\n", and "more" stays buffered.
            QCOMPARE(c.delegate.reads.first(), sent.left(sent.indexOf("\r\n") + 2));
            QVERIFY(!c.delegate.disconnected());
        } else {
            QTRY_VERIFY(c.delegate.disconnected());
            QVERIFY(c.delegate.reads.isEmpty());
            // Code 3 is the maximum-length error; the buffered bytes are handed back whole at
            // disconnect.
            QCOMPARE(c.delegate.disconnectError.code(), qint64(3));
            QCOMPARE(c.delegate.disconnectError.localizedDescription(),
                     QStringLiteral("Read operation reached set maximum length"));
            QCOMPARE(c.delegate.unreadAtDisconnect, sent); // nothing is lost
        }
    }

    // The read appends after the buffer's two existing bytes. The first 3 of 6 give
    // partialRead:1:3 and progress 3/6 = 0.5. "defg" then finishes the read with "def", and "g"
    // goes to read 2.
    void fixedLengthIntoCallerBuffer() {
        Connection c;
        QVERIFY(c.open());
        auto buffer = std::make_shared<QByteArray>("XY");
        c.sock->readDataToLength(6, -1, buffer, 2, 1);
        c.sock->readDataWithTimeout(-1, 2);
        c.send("abc");
        QTRY_COMPARE(c.delegate.eventsStartingWith(QStringLiteral("partialRead")),
                     QStringList{QStringLiteral("partialRead:1:3")});
        qint64 tag = 0;
        quint64 done = 0;
        quint64 total = 0;
        QCOMPARE(c.sock->progressOfReadReturningTag(&tag, &done, &total), 0.5f);
        QCOMPARE(tag, qint64(1));
        QCOMPARE(done, quint64(3));
        QCOMPARE(total, quint64(6));
        c.send("defg");
        QTRY_COMPARE(c.delegate.reads, (QList<QByteArray>{"abcdef", "g"}));
        QCOMPARE(*buffer, QByteArray("XYabcdef"));
    }

    // Read 1 is capped at 3 bytes and takes "abc". Read 2 keeps the caller buffer's first 6 bytes
    // and then holds the 7 remaining bytes, so the buffer grows to 13.
    void readAvailableHonoursMaximumAndCallerRoom() {
        Connection c;
        QVERIFY(c.open());
        auto buffer = std::make_shared<QByteArray>("0123456789");
        c.sock->readDataWithTimeout(-1, nullptr, 0, 3, 1); // at most 3 bytes
        c.sock->readDataWithTimeout(-1, buffer, 6, 2);     // into the last 4 bytes first
        c.send("abcdefghij");
        QTRY_COMPARE(c.delegate.reads.size(), 2);
        QCOMPARE(c.delegate.reads[0], QByteArray("abc"));
        QCOMPARE(c.delegate.reads[1], QByteArray("defghij"));
        QCOMPARE(*buffer, QByteArray("012345defghij"));
        QVERIFY(std::isnan(c.sock->progressOfReadReturningTag(nullptr, nullptr, nullptr)));
    }

    // Every kind is a request the socket must drop at once. The test then checks that no callback
    // fires for tag 1 and that the queue still serves the next read.
    void malformedRequestsAreDropped_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("fixed length 0") << 0;
        QTest::newRow("empty terminator") << 1;
        QTest::newRow("null terminator") << 2;
        QTest::newRow("offset beyond caller buffer") << 3;
        QTest::newRow("offset without caller buffer") << 4;
        QTest::newRow("maximum shorter than terminator") << 5;
    }
    void malformedRequestsAreDropped() {
        QFETCH(int, kind);
        Connection c;
        QVERIFY(c.open());
        auto small = std::make_shared<QByteArray>("ab");
        switch (kind) {
        case 0:
            c.sock->readDataToLength(0, -1, 1);
            break;
        case 1:
            c.sock->readDataToData(QByteArray(""), -1, 1);
            break;
        case 2:
            c.sock->readDataToData(QByteArray(), -1, 1);
            break;
        case 3:
            c.sock->readDataWithTimeout(-1, small, 3, 1);
            break;
        case 4:
            c.sock->readDataToLength(4, -1, nullptr, 1, 1);
            break;
        case 5:
            c.sock->readDataToData(QByteArray("END"), -1, 2, 1);
            break;
        }
        QVERIFY(c.sock->canSafelySetDelegate());
        c.sock->readDataWithTimeout(-1, 99);
        c.send("ok");
        QTRY_COMPARE(c.delegate.reads, QList<QByteArray>{"ok"});
        QCOMPARE(c.delegate.eventsStartingWith(QStringLiteral("read")),
                 QStringList{QStringLiteral("read:99")});
        // The out-of-range offset request left the caller buffer untouched.
        QCOMPARE(*small, QByteArray("ab"));
    }

    // disconnectAfterReading drops later reads (tag 2), keeps the connection open while read 1
    // waits, and disconnects after read 1 completes.
    void disconnectAfterReadingWaitsForReads() {
        Connection c;
        QVERIFY(c.open());
        c.sock->readDataWithTimeout(-1, 1);
        c.sock->disconnectAfterReading();
        c.sock->readDataWithTimeout(-1, 2); // dropped
        QVERIFY(c.sock->description().contains(QStringLiteral("will disconnect after reads")));
        QTest::qWait(30);
        QVERIFY(c.sock->isConnected());
        c.send("last");
        QTRY_VERIFY(c.delegate.disconnected());
        // mid(2) skips willConnect and didConnect.
        QCOMPARE(c.delegate.events.mid(2),
                 (QStringList{QStringLiteral("read:1"), QStringLiteral("didDisconnect")}));
        QTRY_VERIFY(c.peer.peerClosed());
    }

    // Disconnecting inside read 1's callback stops read 2, even though "two\r\n" is already
    // buffered.
    void delegateMayDisconnectInsideRead() {
        Connection c;
        QVERIFY(c.open());
        c.delegate.afterRead = [](AsyncSocket *s, const QByteArray &, qint64) { s->disconnect(); };
        c.sock->readDataToData(AsyncSocket::CRLFData(), -1, 1);
        c.sock->readDataToData(AsyncSocket::CRLFData(), -1, 2);
        c.send("one\r\ntwo\r\n");
        QTRY_VERIFY(c.delegate.disconnected());
        QTest::qWait(30);
        QCOMPARE(c.delegate.events.mid(2),
                 (QStringList{QStringLiteral("read:1"), QStringLiteral("didDisconnect")}));
        QVERIFY(c.sock->isDisconnected());
    }

    // The delegate destroys the socket inside its own read callback. The destruction still reports
    // didDisconnect, nothing follows it, and the peer sees the close.
    void delegateMayDestroySocketInsideRead() {
        Connection c;
        QVERIFY(c.open());
        c.delegate.afterRead = [&c](AsyncSocket *, const QByteArray &, qint64) { c.sock.reset(); };
        c.sock->readDataWithTimeout(-1, 1);
        c.send("bye");
        // Waits until the callback has reset the pointer.
        QTRY_VERIFY(!c.sock);
        QCOMPARE(c.delegate.events.mid(2),
                 (QStringList{QStringLiteral("read:1"), QStringLiteral("didDisconnect")}));
        QTRY_VERIFY(c.peer.peerClosed());
    }
};

QTEST_GUILESS_MAIN(TestAsyncSocketQueues)
#include "tst_AsyncSocketQueues.moc"
