/*
 * Tests the URL session's task life cycle, the threading and ordering of delegate callbacks,
 * invalidation, redirects, time-outs and the mapping of Qt network errors to URLError codes.
 * RecordingDelegate logs each callback as "<task id> <event>" under a mutex, together with
 * per-task bodies, errors and final states. It also raises flags when callbacks overlap or run on
 * the main thread, and tests poll its atomic counters with QTRY macros that keep the test thread's
 * event loop turning. Most tests use a LoopbackServer, selecting a body, delay, size or redirect
 * through the request path and query, and read back what it received through seen().
 * TricklingServer lives on the test thread's event loop and sends an endless slow body to exercise
 * the request's overall deadline.
 */
#include "platform/url_session/LoopbackServer.h"
#include "platform/url_session/URLError.h"
#include "platform/url_session/URLSession.h"
#include "platform/url_session/URLSessionDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>

using namespace splitac;
using platform::Error;
using url_session::URLError;
using url_session::URLRequest;
using url_session::URLResponse;
using url_session::URLSession;
using url_session::URLSessionConfiguration;
using url_session::URLSessionDataTask;
using url_session::URLSessionDataTaskPtr;
using url_session::URLSessionPtr;

namespace {

// Records every callback in order, and notices callbacks that overlap or run on the main thread.
class RecordingDelegate final : public url_session::URLSessionDelegate {
public:
    // Every task callback is wrapped in enter and leave, so the overlap and main-thread checks
    // cover the whole callback.
    void dataTaskDidReceiveResponse(const URLSessionPtr &, const URLSessionDataTaskPtr &task,
                                    const URLResponse &response) override {
        enter();
        add(task, QStringLiteral("response %1").arg(response.statusCode()));
        leave();
    }
    void dataTaskDidReceiveData(const URLSessionPtr &, const URLSessionDataTaskPtr &task,
                                const QByteArray &data) override {
        enter();
        QThread::msleep(2); // widens the window in which overlapping callbacks would show
        QMutexLocker locker(&mutex);
        // Chunks are keyed by task identifier, so interleaved tasks each get back their own whole
        // body.
        bodies[task->taskIdentifier()] += data;
        events.append(QStringLiteral("%1 data").arg(task->taskIdentifier()));
        locker.unlock();
        leave();
    }
    void taskDidComplete(const URLSessionPtr &, const URLSessionDataTaskPtr &task,
                         const Error &error) override {
        enter();
        QMutexLocker locker(&mutex);
        errors[task->taskIdentifier()] = error;
        // The state is sampled inside the completion callback, recording what the task reported at
        // that moment.
        states[task->taskIdentifier()] = task->state();
        events.append(QStringLiteral("%1 complete").arg(task->taskIdentifier()));
        // Overwritten at each completion; the deadline test reads it with only one task running.
        completedAt = std::chrono::steady_clock::now();
        ++completions;
        locker.unlock();
        leave();
    }
    // Not wrapped in enter and leave, so it takes no part in the overlap check. Its event has no
    // task-id prefix, so eventsOf never returns it.
    void sessionDidBecomeInvalid(const URLSessionPtr &, const Error &) override {
        QMutexLocker locker(&mutex);
        events.append(QStringLiteral("session invalid"));
        ++invalidated;
    }

    // Keeps the events whose prefix is this id followed by a space, and strips that prefix. For id
    // 7, "7 response 200" becomes "response 200". The trailing space stops id 1 from matching "12
    // data".
    QStringList eventsOf(quint64 id) const {
        QMutexLocker locker(&mutex);
        QStringList own;
        for (const QString &event : events) {
            if (event.startsWith(QString::number(id) + u' '))
                own.append(event.section(u' ', 1));
        }
        return own;
    }

    // Mutable so the const eventsOf can lock it.
    mutable QMutex mutex;
    QStringList events;
    QHash<quint64, QByteArray> bodies;
    QHash<quint64, Error> errors;
    QHash<quint64, URLSessionDataTask::State> states;
    std::chrono::steady_clock::time_point completedAt; // of the last completion
    std::atomic<int> completions{0};
    std::atomic<int> invalidated{0};
    // The number of task callbacks running right now.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onMainThread{false};

private:
    void add(const URLSessionDataTaskPtr &task, const QString &what) {
        QMutexLocker locker(&mutex);
        events.append(QStringLiteral("%1 %2").arg(task->taskIdentifier()).arg(what));
    }
    // fetch_add returns the earlier count, so a value other than zero means another callback was
    // still inside.
    void enter() {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        // The main thread is the one the application object lives on.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMainThread = true;
    }
    void leave() { --inside; }
};

// An HTTP server on 127.0.0.1, on the test's thread, that answers every request at once with a
// head promising a long body and then sends that body one byte at a time, a byte every
// `interval`: never idle for as long as a request's time-out, and never done.
class TricklingServer final : public QObject {
public:
    explicit TricklingServer(std::chrono::milliseconds interval) {
        timer_.setInterval(interval);
        // Each tick writes one byte to every client that has already been answered.
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QTcpSocket *client : std::as_const(clients_)) {
                // Counts only writes that were accepted, so bytesSent shows how much of the body
                // went out.
                if (client->write("x", 1) == 1)
                    ++bytesSent_;
            }
        });
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    // Requests from all clients collect in one buffer, and a client is answered
                    // once the buffer holds the blank line that ends a head.
                    request_ += client->readAll();
                    // Being in clients_ already means this client was answered, so later readyRead
                    // signals do not write a second head.
                    if (!request_.contains("\r\n\r\n") || clients_.contains(client))
                        return;
                    // The head promises 100000 bytes and sends the first at once. At one byte per
                    // tick the body can never finish within a test's time-out.
                    client->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                  "Content-Length: 100000\r\n\r\nx");
                    ++bytesSent_;
                    clients_.append(client);
                    // Ticks begin once the first client has been answered.
                    timer_.start();
                });
            }
        });
        // Listens on a port the system assigns; url() reads it back.
        server_.listen(QHostAddress::LocalHost);
    }

    QString url() const {
        // The path and query are fixed text that this server never reads.
        return QStringLiteral("http://127.0.0.1:%1/kelvorant/CRC16?crc=0103")
            .arg(server_.serverPort());
    }
    int bytesSent() const { return bytesSent_; }

private:
    QTcpServer server_;
    QTimer timer_;
    QList<QTcpSocket *> clients_;
    QByteArray request_;
    int bytesSent_ = 0;
};

// The time-out is in seconds; the default keeps the request's standard interval.
URLRequest requestFor(const QString &url, double timeout = URLRequest::DefaultTimeoutInterval) {
    URLRequest request{QUrl(url)};
    request.setTimeoutInterval(timeout);
    return request;
}

} // namespace

class TestURLSession : public QObject {
    Q_OBJECT
private slots:
    // Columns: the Qt error, Qt's text, the expected code and the expected description. Several
    // rows share UnknownNetworkError and differ only in their text, so the mapping also reads the
    // text. "Network unreachable" gives -1009 even inside a longer message, "Host unreachable"
    // gives -1004 and "Unknown error" falls back to -1.
    void networkErrorMapping_data() {
        QTest::addColumn<int>("qtError");
        QTest::addColumn<QString>("qtText");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("description");
        const QString offline = QStringLiteral("The Internet connection appears to be offline.");
        QTest::newRow("network unreachable") << int(QNetworkReply::UnknownNetworkError)
                                             << "Network unreachable" << qint64(-1009) << offline;
        QTest::newRow("network unreachable, with detail")
            << int(QNetworkReply::UnknownNetworkError)
            << "Error transferring http://127.0.0.1/ - server replied: Network unreachable"
            << qint64(-1009) << offline;
        QTest::newRow("no network up") << int(QNetworkReply::TemporaryNetworkFailureError)
                                       << "Temporary network failure." << qint64(-1009) << offline;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError)
                                 << "Connection refused" << qint64(-1004)
                                 << "Could not connect to the server.";
        QTest::newRow("host unreachable")
            << int(QNetworkReply::UnknownNetworkError) << "Host unreachable" << qint64(-1004)
            << "Could not connect to the server.";
        QTest::newRow("name lookup")
            << int(QNetworkReply::HostNotFoundError) << "Host checksum.invalid not found"
            << qint64(-1003) << "A server with the specified hostname could not be found.";
        QTest::newRow("time-out") << int(QNetworkReply::TimeoutError)
                                  << "Socket operation timed out" << qint64(-1001)
                                  << "The request timed out.";
        // The expected description for a cancel is the lowercase word "cancelled".
        QTest::newRow("cancelled") << int(QNetworkReply::OperationCanceledError)
                                   << "Operation canceled" << qint64(-999) << "cancelled";
        QTest::newRow("connection lost")
            << int(QNetworkReply::RemoteHostClosedError) << "Connection closed" << qint64(-1005)
            << "The network connection was lost.";
        QTest::newRow("other socket failure") << int(QNetworkReply::UnknownNetworkError)
                                              << "Unknown error" << qint64(-1) << "unknown error";
    }

    void networkErrorMapping() {
        QFETCH(int, qtError);
        QFETCH(QString, qtText);
        QFETCH(qint64, code);
        QFETCH(QString, description);
        const QUrl url(QStringLiteral("http://127.0.0.1:8089/kelvorant/CRC16?crc=1"));
        // The failing URL is passed in so the error can carry it.
        const Error error =
            URLError::fromNetworkError(QNetworkReply::NetworkError(qtError), qtText, url);
        QCOMPARE(error.domain(), QStringLiteral("NSURLErrorDomain"));
        QCOMPARE(error.code(), code);
        QCOMPARE(error.localizedDescription(), description);
        // The failing URL comes back from userInfo under its key, unchanged.
        QCOMPARE(error.userInfo().value(url_session::NSURLErrorFailingURLErrorKey).toUrl(), url);
    }

    // The cache policy reaches Qt: the session has no cache, so a cache-only request fails
    // without asking the server, and the others go to the server.
    void cachePolicyDecidesWhetherTheServerIsAsked_data() {
        QTest::addColumn<URLRequest::CachePolicy>("policy");
        QTest::addColumn<bool>("asksServer");
        QTest::newRow("protocol") << URLRequest::CachePolicy::UseProtocolCachePolicy << true;
        QTest::newRow("reload") << URLRequest::CachePolicy::ReloadIgnoringLocalCacheData << true;
        QTest::newRow("cache else load")
            << URLRequest::CachePolicy::ReturnCacheDataElseLoad << true;
        QTest::newRow("cache only") << URLRequest::CachePolicy::ReturnCacheDataDontLoad << false;
    }
    void cachePolicyDecidesWhetherTheServerIsAsked() {
        QFETCH(URLRequest::CachePolicy, policy);
        QFETCH(bool, asksServer);
        // Each row uses a fresh server, so seen() counts only this row's requests.
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        URLRequest request = requestFor(server.url(QStringLiteral("/kelvorant/CRC16")), 10);
        request.setCachePolicy(policy);
        const auto task = session->dataTaskWithRequest(request);
        task->resume();
        // A 15 s wait, longer than the request's own 10 s time-out, so the task ends first either
        // way.
        QTRY_COMPARE_WITH_TIMEOUT(delegate->completions.load(), 1, 15000);
        // A cache-only request never contacts the server; every other policy contacts it exactly
        // once.
        QCOMPARE(server.seen().size(), asksServer ? size_t(1) : size_t(0));
        // The session has no cache, so the cache-only request must fail, while the others succeed.
        QCOMPARE(delegate->errors.value(task->taskIdentifier()).isNull(), asksServer);
        session->invalidateAndCancel();
    }

    void tasksStartSuspendedWithUniqueIdentifiers() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto first = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?type=text/plain&body=one"))));
        const auto second = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?type=text/plain&body=two"))));
        QVERIFY(first->taskIdentifier() != second->taskIdentifier());
        QCOMPARE(first->state(), URLSessionDataTask::State::Suspended);
        // Gives a task that had started wrongly time to reach the server before checking that
        // nothing arrived.
        QTest::qWait(100);
        QVERIFY(server.seen().empty());

        second->resume();
        // resume switches the state at once, before any network activity.
        QCOMPARE(second->state(), URLSessionDataTask::State::Running);
        QTRY_COMPARE(delegate->completions.load(), 1);
        QVERIFY(server.seen().size() == 1);
        // The second task sees exactly one head, one data chunk and one completion, in that order.
        QCOMPARE(delegate->eventsOf(second->taskIdentifier()),
                 (QStringList{QStringLiteral("response 200"), QStringLiteral("data"),
                              QStringLiteral("complete")}));
        QCOMPARE(delegate->bodies.value(second->taskIdentifier()), QByteArray("two"));
        QCOMPARE(second->state(), URLSessionDataTask::State::Completed);
        QCOMPARE(second->response()->statusCode(), 200);
        QCOMPARE(second->response()->mimeType(), QStringLiteral("text/plain"));
        // Ends the first task, which was never resumed.
        first->cancel();
    }

    void callbacksRunOneAtATimeOffTheMainThread() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        QList<URLSessionDataTaskPtr> tasks;
        // Six tasks run at once, alternating between two chunked endpoints, so their callbacks
        // compete for the delegate.
        for (int i = 0; i < 6; ++i) {
            tasks.append(session->dataTaskWithRequest(requestFor(server.url(
                i % 2 ? QStringLiteral("/chunked") : QStringLiteral("/size?n=200000&chunked=1")))));
            tasks.last()->resume();
        }
        QTRY_COMPARE(delegate->completions.load(), 6);
        // The 2 ms sleep in the data callback means that unserialized callbacks from six busy
        // tasks would almost surely overlap.
        QVERIFY(!delegate->overlapped);
        QVERIFY(!delegate->onMainThread);
        for (int i = 0; i < 6; ++i) {
            const quint64 id = tasks[i]->taskIdentifier();
            QCOMPARE(delegate->bodies.value(id),
                     i % 2 ? QByteArray("abcdefghi") : QByteArray(200000, 'x'));
            const QStringList events = delegate->eventsOf(id);
            QCOMPARE(events.first(), QStringLiteral("response 200"));
            QCOMPARE(events.last(), QStringLiteral("complete"));
            // Exactly one completion per task, and it is the last event.
            QCOMPARE(events.count(QStringLiteral("complete")), 1);
            QVERIFY(delegate->errors.value(id).isNull());
        }
    }

    void cancelEndsWithCancelled_data() {
        // Each row chooses whether the task is cancelled before resuming or while the server
        // delays its answer.
        QTest::addColumn<bool>("started");
        QTest::newRow("before start") << false;
        QTest::newRow("while waiting for the server") << true;
    }

    void cancelEndsWithCancelled() {
        QFETCH(bool, started);
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?delay=500&body=late"))));
        // Waiting until the server has seen the request makes the cancel hit a request that is in
        // flight during the server's 500 ms delay.
        if (started) {
            task->resume();
            QTRY_VERIFY(!server.seen().empty());
        }
        task->cancel();
        QTRY_COMPARE(delegate->completions.load(), 1);
        const Error error = delegate->errors.value(task->taskIdentifier());
        QCOMPARE(error.code(), qint64(URLError::Cancelled));
        QCOMPARE(error.localizedDescription(), QStringLiteral("cancelled"));
        QCOMPARE(task->state(), URLSessionDataTask::State::Completed);
        // 600 ms is longer than the server's 500 ms delay, so a late answer would have had time to
        // cause a second completion.
        QTest::qWait(600);
        QCOMPARE(delegate->completions.load(), 1);
    }

    void idleTimeoutFails() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?delay=1500&body=late")), 0.2));
        task->resume();
        QTRY_COMPARE(delegate->completions.load(), 1);
        QCOMPARE(delegate->errors.value(task->taskIdentifier()).code(), qint64(URLError::TimedOut));
    }

    // An answer that keeps trickling in, never idle for as long as the time-out, still ends at the
    // request's deadline: its time-out counted from the start, with the time-out's error.
    void aTricklingAnswerFailsAtTheDeadline_data() {
        QTest::addColumn<double>("timeout");
        QTest::addColumn<int>("byteEveryMs");
        // A byte every 2 s against a 3 s time-out: the gap between bytes never reaches the
        // time-out.
        QTest::newRow("the checksum client's 3 s, a byte every 2 s") << 3.0 << 2000;
        QTest::newRow("1 s, a byte every 200 ms") << 1.0 << 200;
    }

    void aTricklingAnswerFailsAtTheDeadline() {
        QFETCH(double, timeout);
        QFETCH(int, byteEveryMs);
        TricklingServer server{std::chrono::milliseconds(byteEveryMs)};
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(requestFor(server.url(), timeout));
        // The start is taken just before resume, so the elapsed time measures the whole request.
        const auto start = std::chrono::steady_clock::now();
        task->resume();
        // Seconds to milliseconds: 3.0 becomes 3000.
        const int deadlineMs = int(timeout * 1000);
        // Ten seconds of margin, so a missed deadline fails through the timing check rather than
        // through this wait.
        QTRY_COMPARE_WITH_TIMEOUT(delegate->completions.load(), 1, deadlineMs + 10000);

        const Error error = delegate->errors.value(task->taskIdentifier());
        QCOMPARE(error.domain(), URLError::Domain);
        QCOMPARE(error.code(), qint64(URLError::TimedOut));
        QCOMPARE(error.localizedDescription(), QStringLiteral("The request timed out."));
        // The answer was arriving all along, and the end came at the deadline, not later.
        QVERIFY(server.bytesSent() >= 2);
        QVERIFY(!delegate->bodies.value(task->taskIdentifier()).isEmpty());
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(delegate->completedAt - start)
                .count();
        // The allowed window is 20 ms early to just under 1000 ms late. For the 3 s row that means
        // 2980 to 3999 ms.
        QVERIFY2(elapsedMs >= deadlineMs - 20 && elapsedMs < deadlineMs + 1000,
                 qPrintable(QStringLiteral("ended after %1 ms").arg(elapsedMs)));
    }

    // A redirect is followed as Qt's policy says, but the caller's credentials and cookies never
    // go to another server: a request carrying them gets the redirect itself as its answer.
    void redirectsCarryCredentialsOnlyWithinTheirOrigin_data() {
        // Rows: whether the redirect leaves the origin server, whether the caller set credentials
        // and cookies, and the status the caller finally sees.
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("withCredentials");
        QTest::addColumn<int>("status");
        QTest::newRow("same server, credentials") << false << true << 200;
        QTest::newRow("another server, nothing of the caller's") << true << false << 200;
        // Credentials plus a cross-server redirect: the 302 itself becomes the answer, with an
        // empty body.
        QTest::newRow("another server, credentials") << true << true << 302;
    }

    void redirectsCarryCredentialsOnlyWithinTheirOrigin() {
        QFETCH(bool, elsewhere);
        QFETCH(bool, withCredentials);
        QFETCH(int, status);
        LoopbackServer origin;
        LoopbackServer other;
        // The redirect target lives on the other server or on the origin itself, depending on the
        // row.
        const QString target =
            (elsewhere ? other : origin).url(QStringLiteral("/reply?body=there"));
        URLRequest request = requestFor(
            origin.url(QStringLiteral("/redirect?to=") + QUrl::toPercentEncoding(target)), 10);
        // An ordinary header that must still follow a redirect to another server.
        request.setValue(QStringLiteral("1"), QStringLiteral("X-Note"));
        if (withCredentials) {
            request.setValue(QStringLiteral("Basic dXNlcjpwYXNz"), QStringLiteral("Authorization"));
            request.setValue(QStringLiteral("session=1"), QStringLiteral("Cookie"));
        }
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(request);
        task->resume();
        QTRY_COMPARE_WITH_TIMEOUT(delegate->completions.load(), 1, 15000);

        QVERIFY(delegate->errors.value(task->taskIdentifier()).isNull());
        QVERIFY(task->response());
        QCOMPARE(task->response()->statusCode(), status);
        QCOMPARE(delegate->bodies.value(task->taskIdentifier()),
                 status == 200 ? QByteArray("there") : QByteArray());
        const auto reached = other.seen();
        // The other server is reached only when the redirect leads there and is followed.
        QCOMPARE(reached.size(), size_t(elsewhere && status == 200 ? 1 : 0));
        for (const LoopbackServer::Seen &seen : reached) {
            QVERIFY(!seen.headers.count("Authorization"));
            QVERIFY(!seen.headers.count("Cookie"));
            // The ordinary header arrives unchanged at the other server.
            QCOMPARE(seen.headers.find("X-Note")->second, std::string("1"));
        }
        if (!elsewhere) {
            const auto seen = origin.seen();
            // Within one origin, the followed request is the origin's last one, and Authorization
            // went with it.
            QCOMPARE(seen.back().target, std::string("/reply?body=there"));
            QCOMPARE(seen.back().headers.find("Authorization")->second,
                     std::string("Basic dXNlcjpwYXNz"));
        }
    }

    void suspendHoldsBackCallbacks() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?delay=100&body=held"))));
        QStringList announcements;
        QMutex announcementMutex;
        // Records each announcement under its own mutex, because the thread that calls the handler
        // is not known here.
        task->setAnnouncementHandler(
            [&](const URLSessionDataTaskPtr &, URLSessionDataTask::Announcement what) {
                QMutexLocker locker(&announcementMutex);
                announcements << (what == URLSessionDataTask::Announcement::Resumed
                                      ? QStringLiteral("resumed")
                                      : QStringLiteral("suspended"));
            });
        task->resume();
        // The request still goes out, but the callbacks are held back while the task is suspended.
        task->suspend();
        QTRY_VERIFY(!server.seen().empty());
        // 400 ms is longer than the server's 100 ms delay, so the answer has arrived, yet no
        // completion has been delivered.
        QTest::qWait(400);
        QCOMPARE(delegate->completions.load(), 0);
        task->resume();
        QTRY_COMPARE(delegate->completions.load(), 1);
        QCOMPARE(delegate->bodies.value(task->taskIdentifier()), QByteArray("held"));
        // Three announcements, in the order of the resume, suspend and resume calls.
        QCOMPARE(announcements, (QStringList{QStringLiteral("resumed"), QStringLiteral("suspended"),
                                             QStringLiteral("resumed")}));
    }

    void sessionKeepsItsDelegateOnlyWhileTasksRun() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        std::weak_ptr<RecordingDelegate> weak = delegate;
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?delay=200&body=x"))));
        task->resume();
        // The test drops its own reference, so only the session can be keeping the delegate alive.
        delegate.reset();
        QVERIFY(!weak.expired());
        QTRY_COMPARE(task->state(), URLSessionDataTask::State::Completed);
        // The session variable still exists, yet the delegate is released once no task runs.
        QTRY_VERIFY(weak.expired());
    }

    void finishTasksAndInvalidate() {
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?delay=100&body=x"))));
        task->resume();
        session->finishTasksAndInvalidate();
        // Once invalidation has started, making a task returns null.
        QVERIFY(!session->dataTaskWithRequest(requestFor(server.url(QStringLiteral("/x")))));
        QTRY_COMPARE(delegate->invalidated.load(), 1);
        QCOMPARE(delegate->completions.load(), 1); // the running task finished first
        QVERIFY(delegate->errors.value(task->taskIdentifier()).isNull());
    }

    // A task made before the invalidation and resumed after it: finishing first lets it run,
    // cancelling ends it; either way the delegate hears of its completion once, and only then of
    // the invalidation.
    void taskResumedAfterInvalidationCompletesThroughTheDelegate_data() {
        // Each row chooses the kind of invalidation and the error code the task must end with; 0
        // means success.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<qint64>("code");
        QTest::newRow("finishing first") << false << qint64(0);
        QTest::newRow("cancelling") << true << qint64(URLError::Cancelled);
    }

    void taskResumedAfterInvalidationCompletesThroughTheDelegate() {
        QFETCH(bool, cancel);
        QFETCH(qint64, code);
        LoopbackServer server;
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        const auto task = session->dataTaskWithRequest(
            requestFor(server.url(QStringLiteral("/reply?type=text/plain&body=x"))));
        // The invalidation happens before the task is resumed.
        if (cancel)
            session->invalidateAndCancel();
        else
            session->finishTasksAndInvalidate();
        task->resume();
        QTRY_COMPARE(delegate->invalidated.load(), 1);
        QCOMPARE(delegate->completions.load(), 1);
        // The finishing row expects code 0, meaning the task completed without an error.
        QCOMPARE(delegate->errors.value(task->taskIdentifier()).code(), code);
        QCOMPARE(task->state(), URLSessionDataTask::State::Completed);
        // The invalidation is reported last, after the task's completion.
        QCOMPARE(delegate->events.last(), QStringLiteral("session invalid"));
        // The cancelled task never reaches the server.
        QCOMPARE(server.seen().size(), size_t(cancel ? 0 : 1));
    }

    // A finish-first invalidation waits for a task made before it, even one not started, until
    // that task is dropped.
    void invalidationWaitsForTasksMadeBefore() {
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        // Port 1 on the loopback address. The task is never resumed, so nothing connects.
        auto task = session->dataTaskWithRequest(requestFor(QStringLiteral("http://127.0.0.1:1/")));
        session->finishTasksAndInvalidate();
        // -1 marks that the getTasks callback has not run yet.
        std::atomic<int> listed = -1;
        session->getTasks(
            [&listed](const QList<URLSessionDataTaskPtr> &tasks) { listed = int(tasks.size()); });
        QTRY_COMPARE(listed.load(), 1); // runs on the delegate queue after any earlier callback
        // The unstarted task still exists, so the invalidation stays pending.
        QCOMPARE(delegate->invalidated.load(), 0);
        // Dropping the only reference lets the invalidation finish. The dropped task never reports
        // a completion.
        task.reset();
        QTRY_COMPARE(delegate->invalidated.load(), 1);
        QCOMPARE(delegate->completions.load(), 0);
    }

    void unsupportedURLFails() {
        auto delegate = std::make_shared<RecordingDelegate>();
        const URLSessionPtr session = URLSession::create({}, delegate);
        // An empty URL is still accepted at creation. The failure comes through the delegate only
        // after resume.
        const auto task = session->dataTaskWithRequest(URLRequest(QUrl()));
        task->resume();
        QTRY_COMPARE(delegate->completions.load(), 1);
        QCOMPARE(delegate->errors.value(task->taskIdentifier()).code(),
                 qint64(URLError::UnsupportedURL));
    }
};

// Uses a QCoreApplication with no GUI; the main-thread check compares against its thread.
QTEST_GUILESS_MAIN(TestURLSession)
#include "tst_URLSession.moc"
