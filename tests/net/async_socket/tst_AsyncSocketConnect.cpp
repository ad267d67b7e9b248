// Connection lifecycle of AsyncSocket against real loopback peers: connecting, every way a
// connection ends, the order of the callbacks, misuse and ownership.
#include "SocketTestSupport.h"

#include "net/async_socket/AsyncSocketError.h"
#include "net/async_socket/AsyncSocketException.h"

#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <thread>

using namespace splitac::net;
using namespace splitac::net::testing;
using splitac::platform::Error;

// Each test drives a real AsyncSocket against a loopback peer and compares the delegate's event
// log, so the expected lists fix the order of callbacks.
class TestAsyncSocketConnect : public QObject {
    Q_OBJECT

private slots:
    // Runs pending deferred deletions after each test, so anything scheduled with deleteLater is
    // gone before the next test starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The socket's own disconnect() closes the connection; QObject's overloads, reached through
    // the socket's type, still cut signal connections and close nothing.
    void qobjectDisconnectStaysBesideTheSocketsOwn() {
        LoopbackPeer peer;
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        QObject receiver;
        bool renamed = false;
        // This signal link shows whether QObject::disconnect acted: renamed turns true only if the
        // link survives.
        QObject::connect(&sock, &QObject::objectNameChanged, &receiver, [&] { renamed = true; });
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 3.0));
        QTRY_VERIFY(sock.isConnected());

        // An overload that takes a receiver resolves to QObject's version, which cuts the signal
        // link and leaves the TCP connection open.
        QVERIFY(sock.disconnect(&receiver));
        sock.setObjectName(QStringLiteral("renamed"));
        QVERIFY(!renamed);
        QVERIFY(sock.isConnected());

        // The overload with no arguments is the socket's own, and it closes the connection
        // synchronously, so the check below needs no waiting.
        sock.disconnect();
        QVERIFY(sock.isDisconnected());
    }

    void connectsAndReportsPeer_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("address") << QStringLiteral("127.0.0.1");
        QTest::newRow("name") << QStringLiteral("localhost");
    }
    void connectsAndReportsPeer() {
        QFETCH(QString, host);
        LoopbackPeer peer;
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        // The error is filled in beforehand to show that a successful connect clears the
        // out-parameter.
        Error err = Error::make(QStringLiteral("stale"), 9, QStringLiteral("x"));

        QVERIFY(sock.connectToHost(host, peer.port(), 3.0, &err));
        QVERIFY(err.isNull());
        // Only willConnect arrives synchronously; didConnect comes later from the event loop.
        QCOMPARE(delegate.events, QStringList{QStringLiteral("willConnect")});
        QVERIFY(!sock.isConnected()); // not before the connection has opened
        QVERIFY(!sock.isDisconnected());

        QTRY_VERIFY(delegate.events.contains(QStringLiteral("didConnect")));
        QVERIFY(delegate.connectedDuringDidConnect);
        // Even in the localhost row the reported host is the numeric address, so the name has been
        // resolved by the time didConnect runs.
        QCOMPARE(delegate.connectedHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(delegate.connectedPort, peer.port());
        QVERIFY(sock.isConnected());
        QVERIFY(sock.isIPv4());
        QCOMPARE(sock.localHost(), QStringLiteral("127.0.0.1"));
        QVERIFY(peer.waitForConnection());
        // The socket's local port matches the port the peer sees as remote, which ties both ends
        // to the same connection.
        QCOMPARE(sock.localPort(), peer.socket()->peerPort());
        QVERIFY(
            sock.description().contains(QStringLiteral("remote 127.0.0.1:%1").arg(peer.port())));

        // The connect time-out was stopped by the connection: nothing more happens.
        QTest::qWait(50);
        // Any event after the wait would mean the connect timer fired even though the connection
        // had opened.
        QCOMPARE(delegate.events,
                 (QStringList{QStringLiteral("willConnect"), QStringLiteral("didConnect")}));
    }

    void closedPortReportsRefusal() {
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        // Nothing listens on this port, so the connect fails quickly with a POSIX ECONNREFUSED
        // error and no didConnect comes before it.
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), closedLoopbackPort(), 3.0));
        QTRY_VERIFY(delegate.disconnected());
        QCOMPARE(
            delegate.events,
            (QStringList{QStringLiteral("willConnect"),
                         QStringLiteral("willDisconnect:NSPOSIXErrorDomain:%1").arg(ECONNREFUSED),
                         QStringLiteral("didDisconnect")}));
        QVERIFY(sock.isDisconnected());
        QVERIFY(!sock.isConnected());
    }

    void connectTimesOutAgainstFullBacklog() {
        // Backlog 0 plus fillBacklog leaves new SYNs unanswered, so the connect is neither
        // accepted nor refused, and only the 1.0 s time-out can end it.
        SilentListener listener(0);
        QVERIFY(listener.fillBacklog());
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), listener.port(), 1.0));
        // The 30 s wait is only an upper bound; the elapsed-time and error checks below show that
        // the socket's own time-out ended the attempt.
        QTRY_VERIFY_WITH_TIMEOUT(delegate.disconnected(), 30000);
        // Not before its time-out; the error below says it was the time-out that ended it.
        const qint64 elapsed = clock.elapsed();
        // The 950 ms bound allows for timer slack against the 1.0 s time-out.
        QVERIFY2(elapsed >= 950, qPrintable(QString::number(elapsed)));
        // Code 2 in AsyncSocketErrorDomain is ConnectTimeoutError, as the error tests show.
        QCOMPARE(delegate.eventsStartingWith(QStringLiteral("will")).last(),
                 QStringLiteral("willDisconnect:AsyncSocketErrorDomain:2"));
        QCOMPARE(delegate.disconnectError.localizedDescription(),
                 QStringLiteral("Attempt to connect to host timed out"));
        QCOMPARE(delegate.events.last(), QStringLiteral("didDisconnect"));
    }

    void disconnectWhileConnectingReportsOnlyDidDisconnect() {
        SilentListener listener(0);
        QVERIFY(listener.fillBacklog());
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), listener.port(), 0.3));
        // This read is queued before the connection opens, so the test can check that it is
        // dropped along with the connection.
        sock.readDataWithTimeout(-1, 1);
        QTest::qWait(50);
        QVERIFY(!sock.isConnected());
        // A disconnect before didConnect gives only didDisconnect, with no willDisconnect, and it
        // happens synchronously.
        sock.disconnect();
        QCOMPARE(delegate.events,
                 (QStringList{QStringLiteral("willConnect"), QStringLiteral("didDisconnect")}));
        QVERIFY(sock.isDisconnected());
        // Neither the connect timer nor the queued read survives.
        QTest::qWait(400);
        QCOMPARE(delegate.events.size(), 2);
        // Calling disconnect again on a closed socket adds nothing.
        sock.disconnect();
        QCOMPARE(delegate.events.size(), 2);
    }

    void unresolvableHostReportsNameLookupError() {
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        // An empty label is refused by the resolver itself, without asking any name server.
        QVERIFY(sock.connectToHost(QStringLiteral("no..such.invalid"), 80, 3.0));
        QTRY_VERIFY(delegate.disconnected());
        // Name lookup failures use the NetDB domain, with the getaddrinfo code and its
        // gai_strerror text.
        QCOMPARE(delegate.disconnectError.domain(), QStringLiteral("kCFStreamErrorDomainNetDB"));
        QCOMPARE(delegate.disconnectError.code(), qint64(EAI_NONAME));
        QCOMPARE(delegate.disconnectError.localizedDescription(),
                 QString::fromLatin1(gai_strerror(EAI_NONAME)));
        QCOMPARE(delegate.events.last(), QStringLiteral("didDisconnect"));
    }

    void peerClosingGivesNullErrorAndUnreadData() {
        LoopbackPeer peer;
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        // Passes a negative time-out; in this test the peer closing, not a timer, ends the
        // connection.
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), peer.port(), -1));
        QVERIFY(peer.waitForConnection());
        QTRY_VERIFY(sock.isConnected());
        peer.socket()->write("left over");
        peer.socket()->flush();
        // The bytes are written before the close, so they are still unread in the socket when the
        // close is noticed.
        peer.socket()->disconnectFromHost();
        QTRY_VERIFY(delegate.disconnected());
        QCOMPARE(
            delegate.eventsStartingWith(QStringLiteral("will")),
            (QStringList{QStringLiteral("willConnect"), QStringLiteral("willDisconnect:null")}));
        // RecordingDelegate captured the leftover bytes inside willDisconnect, while they were
        // still readable.
        QCOMPARE(delegate.unreadAtDisconnect, QByteArray("left over"));
        QVERIFY(sock.unreadData().isNull()); // only meaningful while closing
        QVERIFY(sock.isDisconnected());
    }

    void willConnectCanCancel() {
        RecordingDelegate delegate;
        delegate.allowConnect = false;
        AsyncSocket sock(&delegate);
        LoopbackPeer peer;
        Error err;
        // A refusal from willConnect makes connectToHost return false synchronously and fills err
        // with CanceledError, code 1.
        QVERIFY(!sock.connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0, &err));
        QCOMPARE(err.domain(), AsyncSocketErrorDomain);
        QCOMPARE(err.code(), qint64(1));
        QCOMPARE(err.localizedDescription(), QStringLiteral("Connection canceled"));
        QVERIFY(sock.isDisconnected());
        QTest::qWait(50);
        QCOMPARE(delegate.events, QStringList{QStringLiteral("willConnect")});
        // After 50 ms the peer has still accepted nothing, which shows no connection attempt was
        // made.
        QVERIFY(!peer.socket());
    }

    void misuseRaisesAndReconnectWorks() {
        LoopbackPeer first;
        // The socket is built without a delegate, and connectToHost refuses that case by throwing.
        AsyncSocket sock;
        try {
            sock.connectToHost(QStringLiteral("127.0.0.1"), first.port(), 1.0);
            QFAIL("connect without delegate did not raise");
        } catch (const AsyncSocketException &e) {
            QCOMPARE(AsyncSocketException::name(), QStringLiteral("AsyncSocketException"));
            QCOMPARE(
                e.reason(),
                QStringLiteral("Attempting to connect without a delegate. Set a delegate first."));
        }
        // The rejected call leaves the socket idle, so it can be reused once a delegate is set.
        QVERIFY(sock.isDisconnected());

        RecordingDelegate delegate;
        sock.setDelegate(&delegate);
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), first.port(), 1.0));
        QTRY_VERIFY(sock.isConnected());
        try {
            sock.connectToHost(QStringLiteral("127.0.0.1"), first.port(), 1.0);
            QFAIL("second connect did not raise");
        } catch (const AsyncSocketException &e) {
            QCOMPARE(e.reason(), QStringLiteral("Attempting to connect while connected or "
                                                "accepting connections. Disconnect first."));
        }
        QVERIFY(sock.isConnected()); // the failed call left the connection alone

        sock.disconnect();
        // waitForConnection must succeed first, because the peer only connects its disconnected
        // handler after it has accepted.
        QVERIFY(first.waitForConnection());
        QTRY_VERIFY(first.peerClosed());
        LoopbackPeer second;
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), second.port(), 1.0));
        QTRY_VERIFY(sock.isConnected());
        QCOMPARE(sock.connectedPort(), second.port());
        // A disconnect started by the socket itself reports didDisconnect with no willDisconnect,
        // and reconnecting repeats the willConnect and didConnect pair.
        QCOMPARE(delegate.events,
                 (QStringList{QStringLiteral("willConnect"), QStringLiteral("didConnect"),
                              QStringLiteral("didDisconnect"), QStringLiteral("willConnect"),
                              QStringLiteral("didConnect")}));
    }

    void destroyingConnectedSocketReportsDidDisconnect() {
        LoopbackPeer peer;
        RecordingDelegate delegate;
        auto sock = std::make_unique<AsyncSocket>(&delegate);
        QVERIFY(sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
        QTRY_VERIFY(sock->isConnected());
        // A pending read is left queued so that destruction also has queued work to clear.
        sock->readDataWithTimeout(-1, 1);
        sock.reset();
        // Destruction reports didDisconnect before reset returns, and it never reports
        // willDisconnect.
        QCOMPARE(delegate.events.last(), QStringLiteral("didDisconnect"));
        QVERIFY(delegate.eventsStartingWith(QStringLiteral("willDisconnect")).isEmpty());
        QVERIFY(peer.waitForConnection());
        QTRY_VERIFY(peer.peerClosed());
    }

    // The usual owner: a QObject that is the delegate and keeps the socket as a child.
    void destroyingOwnerIsSafe() {
        // Bases are destroyed in reverse order, so the RecordingDelegate part is gone before
        // ~QObject deletes the child socket.
        struct Owner : QObject, RecordingDelegate {
            AsyncSocket *sock = new AsyncSocket(this, 0, this);
        };
        LoopbackPeer peer;
        auto owner = std::make_unique<Owner>();
        QPointer<AsyncSocket> sock = owner->sock;
        QVERIFY(sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
        QTRY_VERIFY(sock->isConnected());
        sock->readDataWithTimeout(0.05, 1); // a timer that must not fire into a dead owner
        owner.reset();
        // A null QPointer shows that the parent deleted the socket during ~QObject.
        QVERIFY(sock.isNull());
        QVERIFY(peer.waitForConnection());
        QTRY_VERIFY(peer.peerClosed());
        // Waits past the 50 ms read time-out so that a leftover timer would fire while the test is
        // still running.
        QTest::qWait(100);
    }

    // A delegate that has gone is never called, whatever the order of its bases: the QObject
    // delegate listed after AsyncSocketDelegate (its QObject part deletes the child socket while
    // the delegate part still stands) and one that owns its socket as a member and detaches first.
    void goneDelegateIsNeverCalled() {
        struct Witness {
            bool gone = false;
            int lateCalls = 0;
        };
        struct Watched : RecordingDelegate {
            Witness *witness = nullptr;
            void onSocketWillDisconnectWithError(AsyncSocket *sock, const Error &err) override {
                witness->lateCalls += witness->gone ? 1 : 0;
                RecordingDelegate::onSocketWillDisconnectWithError(sock, err);
            }
            void onSocketDidDisconnect(AsyncSocket *sock) override {
                witness->lateCalls += witness->gone ? 1 : 0;
                RecordingDelegate::onSocketDidDisconnect(sock);
            }
        };
        // With Watched first, ~QObject runs first and deletes the socket while the delegate part
        // still exists, after the destructor body has already set gone.
        struct DelegateFirst : Watched, QObject {
            AsyncSocket *sock = new AsyncSocket(this, 0, this);
            ~DelegateFirst() override { witness->gone = true; }
        };
        struct SocketMember : Watched {
            std::unique_ptr<AsyncSocket> sock = std::make_unique<AsyncSocket>(this);
            ~SocketMember() override {
                witness->gone = true;
                // This runs in the destructor body, before the sock member is destroyed, so the
                // socket is detached while it still exists.
                detachFromSockets();
            }
        };

        Witness first;
        Witness member;
        {
            LoopbackPeer peer;
            auto owner = std::make_unique<DelegateFirst>();
            owner->witness = &first;
            QPointer<AsyncSocket> sock = owner->sock;
            QVERIFY(sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
            QTRY_VERIFY(sock->isConnected());
            owner.reset();
            QVERIFY(sock.isNull());
        }
        {
            LoopbackPeer peer;
            auto owner = std::make_unique<SocketMember>();
            owner->witness = &member;
            QVERIFY(owner->sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
            QTRY_VERIFY(owner->sock->isConnected());
            owner.reset();
        }
        // lateCalls counts disconnect callbacks made after gone was set; both ways of owning the
        // socket must leave it at zero.
        QVERIFY(first.gone);
        QCOMPARE(first.lateCalls, 0);
        QVERIFY(member.gone);
        QCOMPARE(member.lateCalls, 0);
    }

    void destroyingDelegateDetachesIt() {
        LoopbackPeer peer;
        AsyncSocket sock;
        {
            RecordingDelegate delegate;
            sock.setDelegate(&delegate);
            QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
            QTRY_VERIFY(sock.isConnected());
        }
        // Destroying the delegate cleared the socket's pointer to it.
        QCOMPARE(sock.delegate(), nullptr);
        sock.readDataWithTimeout(0.05, 1);
        QVERIFY(peer.waitForConnection());
        QTRY_VERIFY(sock.isDisconnected()); // the read time-out closes it, with nobody to tell
    }

    void delegateMayDestroySocketFromDidDisconnect() {
        LoopbackPeer peer;
        RecordingDelegate delegate;
        // The socket is on the heap and tracked by a QPointer, so the test can see the delegate
        // delete it.
        QPointer<AsyncSocket> sock = new AsyncSocket(&delegate);
        delegate.afterDidDisconnect = [](AsyncSocket *s) { delete s; };
        QVERIFY(sock->connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
        QVERIFY(peer.waitForConnection());
        QTRY_VERIFY(sock && sock->isConnected());
        peer.socket()->disconnectFromHost(); // the close arrives inside a QTcpSocket signal
        QTRY_VERIFY(sock.isNull());
        // Exactly one willDisconnect line: deleting the socket inside didDisconnect causes no
        // second round of callbacks.
        QCOMPARE(delegate.eventsStartingWith(QStringLiteral("willDisconnect")),
                 QStringList{QStringLiteral("willDisconnect:null")});
    }

    void threadCheckRaisesOnlyFromAnotherThread() {
        LoopbackPeer peer;
        RecordingDelegate delegate;
        AsyncSocket sock(&delegate);
        sock.checkForThreadSafety(); // idle: nothing to check
        QVERIFY(sock.connectToHost(QStringLiteral("127.0.0.1"), peer.port(), 1.0));
        // After connectToHost the owning thread still passes the check.
        sock.checkForThreadSafety();
        QString reason;
        // A call from any other thread raises; the exception is caught on that thread, because it
        // cannot cross join().
        std::thread other([&] {
            try {
                sock.checkForThreadSafety();
            } catch (const AsyncSocketException &e) {
                reason = e.reason();
            }
        });
        other.join();
        QCOMPARE(reason, QStringLiteral(
                             "Attempting to access AsyncSocket instance from incorrect thread."));
    }

    void descriptionWhenIdle() {
        AsyncSocket sock;
        const QString text = sock.description();
        // The address in the middle varies, so only the fixed prefix and suffix are checked.
        QVERIFY2(text.startsWith(QStringLiteral("<AsyncSocket 0x")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(", not connected>")), qPrintable(text));
        sock.disconnect(); // never connected: nothing happens
        QVERIFY(sock.isDisconnected());
    }
};

QTEST_GUILESS_MAIN(TestAsyncSocketConnect)
#include "tst_AsyncSocketConnect.moc"
