/*
 * Runs plain-HTTP transfers through the URL session against a ScriptedHTTPServer, whose callback
 * chooses each reply from the connection index, the request index on that connection and the raw
 * request bytes. Each test hands a request to run or get. These create a fresh session with a
 * Collector as its delegate, resume one data task, wait for its single completion and then let the
 * session invalidate once its tasks finish. The test reads the Collector only after that wait, so
 * it sees one task's head, body, upload progress and error. It then checks the server's connection
 * count and recorded requests to see what actually went over the wire.
 */
#include "platform/url_session/ScriptedHTTPServer.h"
#include "platform/url_session/URLError.h"
#include "platform/url_session/URLSession.h"
#include "platform/url_session/URLSessionDelegate.h"

#include <QMutex>
#include <QTest>

#include <atomic>

using namespace splitac;
using platform::Error;
using url_session::URLError;
using url_session::URLRequest;
using url_session::URLResponse;
using url_session::URLSession;
using url_session::URLSessionConfiguration;
using url_session::URLSessionDataTaskPtr;
using url_session::URLSessionPtr;

namespace {

// What one task ended with.
class Collector final : public url_session::URLSessionDelegate {
public:
    // Callbacks arrive off the test thread, so each one takes the mutex. responses counts the
    // heads that reached the caller, and only the latest head is kept, so after a redirect a count
    // of one shows the intermediate head was hidden.
    void dataTaskDidReceiveResponse(const URLSessionPtr &, const URLSessionDataTaskPtr &,
                                    const URLResponse &received) override {
        QMutexLocker locker(&mutex);
        ++responses;
        response = received;
    }
    // Chunks are appended in arrival order, so body holds the whole payload once completion is
    // seen.
    void dataTaskDidReceiveData(const URLSessionPtr &, const URLSessionDataTaskPtr &,
                                const QByteArray &data) override {
        QMutexLocker locker(&mutex);
        body += data;
    }
    // Only the latest cumulative figures are kept; the per-call byte count in the first qint64 is
    // ignored.
    void taskDidSendBodyData(const URLSessionPtr &, const URLSessionDataTaskPtr &, qint64,
                             qint64 sent, qint64 total) override {
        QMutexLocker locker(&mutex);
        lastSent = sent;
        expectedToSend = total;
    }
    // The error is stored before completions is bumped, both under the mutex, so once run sees 1
    // on the atomic the error is already in place.
    void taskDidComplete(const URLSessionPtr &, const URLSessionDataTaskPtr &,
                         const Error &completedWith) override {
        QMutexLocker locker(&mutex);
        error = completedWith;
        ++completions;
    }

    // Guards every field below except completions, which is polled without it.
    QMutex mutex;
    int responses = 0;
    URLResponse response;
    QByteArray body;
    Error error;
    qint64 lastSent = 0;
    qint64 expectedToSend = 0;
    // Atomic so run's wait loop can read it from the test thread without taking the mutex.
    std::atomic<int> completions{0};
};

// Runs one request through a fresh session of the given configuration and waits for its end.
std::shared_ptr<Collector> run(const URLRequest &request,
                               const URLSessionConfiguration &configuration = {}) {
    // The collector is returned as a shared pointer so its fields stay readable after the session
    // lets go of its delegate.
    auto collector = std::make_shared<Collector>();
    const URLSessionPtr session = URLSession::create(configuration, collector);
    // A new task starts suspended, so it must be resumed or nothing is sent.
    session->dataTaskWithRequest(request)->resume();
    // qWaitFor keeps the event loop running while it polls, for up to 10000 ms. Hitting the
    // time-out only warns, and the caller's assertions then report the failure.
    if (!QTest::qWaitFor([&] { return collector->completions.load() == 1; }, 10000))
        qWarning("the request did not end");
    // The task has already ended, so this only invalidates the session and releases the delegate.
    session->finishTasksAndInvalidate();
    return collector;
}

// A plain GET of the given URL, with the session configuration defaulting as in run.
std::shared_ptr<Collector> get(const QString &url,
                               const URLSessionConfiguration &configuration = {}) {
    return run(URLRequest{QUrl(url)}, configuration);
}

} // namespace

class TestPlainHTTPTransfer : public QObject {
    Q_OBJECT
private slots:
    // Two requests one after the other to a server that keeps the connection share it.
    void aKeptConnectionCarriesTheNextRequest() {
        // "first" answers request 0 on a connection and "second" any later one, so getting
        // "second" proves the second GET reused the first connection.
        ScriptedHTTPServer server([](int, int request, const QByteArray &) {
            return ScriptedHTTPServer::ok(request == 0 ? "first" : "second");
        });
        const auto first = get(server.url(QStringLiteral("/kelvorant/CRC16?crc=010300000005")));
        const auto second = get(server.url(QStringLiteral("/kelvorant/CRC16?crc=010300000005")));
        QVERIFY(first->error.isNull());
        QVERIFY(second->error.isNull());
        QCOMPARE(first->body, QByteArray("first"));
        QCOMPARE(second->body, QByteArray("second"));
        // One connection even though each get creates its own session, so a kept connection
        // outlives the session that opened it.
        QCOMPARE(server.connections(), 1);
        // The query reaches the server as it was written, with the host and port named.
        QVERIFY(server.requests().value(0).startsWith(
            "GET /kelvorant/CRC16?crc=010300000005 HTTP/1.1\r\nHost: 127.0.0.1:"));
    }

    // The server closed the kept connection just as the next request went out on it (its idle
    // time-out): the request is sent again on a new connection and succeeds.
    void aKeptConnectionTheServerDroppedIsReplaced() {
        // Connection 0 answers its first request, then closes on its second. The session must
        // resend that request on connection 1, which answers "fresh".
        ScriptedHTTPServer server([](int connection, int request, const QByteArray &) {
            if (connection == 0 && request == 1)
                return ScriptedHTTPServer::Reply{}; // closes without answering
            return ScriptedHTTPServer::ok(connection == 0 ? "kept" : "fresh");
        });
        QCOMPARE(get(server.url(QStringLiteral("/a")))->body, QByteArray("kept"));
        const auto second = get(server.url(QStringLiteral("/a")));
        QVERIFY2(second->error.isNull(), qPrintable(second->error.localizedDescription()));
        QCOMPARE(second->body, QByteArray("fresh"));
        // Two connections: the one that was dropped and its replacement.
        QCOMPARE(server.connections(), 2);
    }

    // A new connection that fails is not tried again, and what a server gets wrong is an error
    // with the code a caller can tell apart.
    void failuresCarryTheirCodes_data() {
        // Each row gives the raw bytes the server writes before closing and the URLError code the
        // task must end with.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("code");
        QTest::newRow("closed unanswered")
            << QByteArray() << qint64(URLError::NetworkConnectionLost);
        // The head promises 10 bytes of body but only 3 arrive before the close.
        QTest::newRow("closed in the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
            << qint64(URLError::NetworkConnectionLost);
        QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n")
                                  << qint64(URLError::BadServerResponse);
        // "xyz" stands where a hexadecimal chunk size should be.
        QTest::newRow("broken chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n")
            << qint64(URLError::BadServerResponse);
    }
    void failuresCarryTheirCodes() {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, code);
        ScriptedHTTPServer server([reply](int, int, const QByteArray &) {
            // Every connection gets the same reply, so any retry would show up as a second
            // connection.
            return ScriptedHTTPServer::Reply{reply, true};
        });
        const auto outcome = get(server.url(QStringLiteral("/a")));
        QCOMPARE(outcome->error.domain(), URLError::Domain);
        QCOMPARE(outcome->error.code(), code);
        // A failing fresh connection is not tried again.
        QCOMPARE(server.connections(), 1);
    }

    // The head has neither Content-Length nor chunked encoding, so the body runs until the server
    // closes.
    void aBodyEndedByTheConnectionArrivesWhole() {
        ScriptedHTTPServer server([](int, int, const QByteArray &) {
            return ScriptedHTTPServer::Reply{"HTTP/1.1 200 OK\r\n\r\nto the end", true};
        });
        const auto outcome = get(server.url(QStringLiteral("/a")));
        QVERIFY(outcome->error.isNull());
        QCOMPARE(outcome->body, QByteArray("to the end"));
    }

    // Redirects to plain HTTP are followed; the caller sees only the last response. A 303
    // after a POST is followed by a GET without the body.
    void redirectsAreFollowed() {
        // The server picks its reply from the request line: the POST gets a 303 to /done, and the
        // follow-up GET gets "done".
        ScriptedHTTPServer server([](int, int, const QByteArray &received) {
            if (received.startsWith("POST /form"))
                return ScriptedHTTPServer::Reply{
                    "HTTP/1.1 303 See Other\r\nLocation: /done\r\nContent-Length: 3\r\n\r\nxyz"};
            if (received.startsWith("GET /done"))
                return ScriptedHTTPServer::ok("done");
            return ScriptedHTTPServer::ok("?");
        });
        URLRequest request{QUrl(server.url(QStringLiteral("/form")))};
        request.setHTTPMethod(QStringLiteral("POST"));
        request.setHTTPBody("a=1");
        request.setValue(QStringLiteral("application/x-www-form-urlencoded"),
                         QStringLiteral("Content-Type"));
        const auto outcome = run(request);
        QVERIFY(outcome->error.isNull());
        QCOMPARE(outcome->body, QByteArray("done"));
        // A single head reached the delegate: the 303 was handled inside the session.
        QCOMPARE(outcome->responses, 1);
        QCOMPARE(outcome->response.statusCode(), 200);
        QCOMPARE(outcome->response.url().path(), QStringLiteral("/done"));
        // Upload progress counts the 3 bytes of "a=1" sent with the POST; the follow-up GET sends
        // no body.
        QCOMPARE(outcome->lastSent, qint64(3));
        QCOMPARE(outcome->expectedToSend, qint64(3));
        QCOMPARE(server.requests().size(), 2);
        // The body follows the blank line that ends the POST's head.
        QVERIFY(server.requests()[0].endsWith("\r\n\r\na=1"));
        // The GET made from the 303 drops the headers that described the POST's body.
        QVERIFY(!server.requests()[1].contains("Content-Type"));
        QVERIFY(!server.requests()[1].contains("Content-Length"));
    }

    // A line break in a field's value cannot add a field or a request of its own on the wire.
    void aLineBreakInAFieldStaysInItsField() {
        ScriptedHTTPServer server(
            [](int, int, const QByteArray &) { return ScriptedHTTPServer::ok("x"); });
        URLRequest request{QUrl(server.url(QStringLiteral("/a")))};
        // The value embeds CR LF followed by text shaped like a second header field.
        request.setValue(QStringLiteral("one\r\nX-Injected: yes"), QStringLiteral("X-Note"));
        QVERIFY(run(request)->error.isNull());
        QCOMPARE(server.requests().size(), 1);
        // Each of CR and LF becomes a space, so "one\r\nX-Injected: yes" arrives as "one
        // X-Injected: yes", with two spaces, inside X-Note.
        QVERIFY(server.requests()[0].contains("\r\nX-Note: one  X-Injected: yes\r\n"));
        QVERIFY(!server.requests()[0].contains("\r\nX-Injected"));
    }

    void aRedirectLoopEnds() {
        // Every request is redirected to /again, so following the redirects never ends on its own.
        ScriptedHTTPServer server([](int, int, const QByteArray &) {
            return ScriptedHTTPServer::Reply{
                "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n"};
        });
        const auto outcome = get(server.url(QStringLiteral("/again")));
        // The session stops at its redirect limit and reports this code instead of waiting for the
        // test's time-out.
        QCOMPARE(outcome->error.code(), qint64(URLError::HTTPTooManyRedirects));
    }

    // A cookie the server sets goes back with the next request, unless the session keeps none.
    void cookiesGoBackUnlessTheSessionKeepsNone_data() {
        // Each row chooses whether the session uses the ephemeral configuration or the default
        // one.
        QTest::addColumn<bool>("ephemeral");
        QTest::newRow("default session") << false;
        QTest::newRow("ephemeral session") << true;
    }
    void cookiesGoBackUnlessTheSessionKeepsNone() {
        QFETCH(bool, ephemeral);
        ScriptedHTTPServer server([](int, int, const QByteArray &) {
            // Every answer sets the same cookie through an extra header line.
            return ScriptedHTTPServer::ok("x", "Set-Cookie: visit=1; Path=/\r\n");
        });
        const URLSessionConfiguration configuration =
            ephemeral ? URLSessionConfiguration::ephemeralSessionConfiguration()
                      : URLSessionConfiguration::defaultSessionConfiguration();
        // Each get builds a new session, so a cookie that comes back shows the default
        // configuration's cookie store is shared between sessions.
        const QString url = server.url(QStringLiteral("/a"));
        get(url, configuration);
        get(url, configuration);
        QCOMPARE(server.requests().size(), 2);
        // The cookie goes back only when the session is not ephemeral.
        QCOMPARE(server.requests()[1].contains("\r\nCookie: visit=1\r\n"), !ephemeral);
    }
};

// Uses a QCoreApplication with no GUI, which is enough for sockets and the event loop.
QTEST_GUILESS_MAIN(TestPlainHTTPTransfer)
#include "tst_PlainHTTPTransfer.moc"
