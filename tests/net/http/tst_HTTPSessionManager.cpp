/*
 * Drives HTTPSessionManager end to end against a LoopbackServer on localhost, building each
 * manager as appStyleManager does and recording what each callback receives into a shared Outcome.
 * The tests cover what the server sees and response validation as it reaches the failure callback.
 * They also cover chunked and large bodies with progress, transport errors passed through
 * unchanged, body size limits, notifications, invalidation races and the lifetime of a dropped
 * manager. Callbacks must run on the main thread, so tests wait with QTRY macros or processEvents
 * instead of blocking. main doubles as a helper: with --offline-probe it runs runOfflineProbe,
 * which offlineGivesThePlatformOfflineError starts inside a network namespace made by unshare.
 */
#include "net/http/ChecksumEndpoint.h"
#include "net/http/HTTPSessionManager.h"
#include "net/http/NotificationCenter.h"
#include "platform/url_session/LoopbackServer.h"
#include "platform/url_session/URLError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

// <arpa/nameser.h>, pulled in by the test server, defines DELETE as a DNS update operation.
#undef DELETE

using namespace splitac;
using net::HTTPSessionManager;
using platform::Error;
using url_session::URLError;
using url_session::URLSessionDataTaskPtr;

namespace {

// What one GET ended with, as the caller sees it.
struct Outcome {
    // Counters rather than flags, so a test can prove that a request ended in exactly one
    // callback, not two.
    int successes = 0;
    int failures = 0;
    QByteArray body;
    Error error;
    // The task handed to the callback. Tests compare it with the task the verb returned, or
    // require it to be null when no task was made.
    URLSessionDataTaskPtr task;
    // Set by the callback itself, by comparing the current thread with the application object's
    // thread.
    bool onMainThread = false;
};

// A manager set up as the app does for every checksum request.
std::shared_ptr<HTTPSessionManager> appStyleManager() {
    auto manager = HTTPSessionManager::manager();
    auto serializer = net::HTTPResponseSerializer::serializer();
    // Restricting the accepted types is what makes an application/xml body fail with -1016 in
    // responseValidation.
    serializer->setAcceptableContentTypes(
        QSet<QString>{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                      QStringLiteral("application/json"), QStringLiteral("text/json")});
    manager->setResponseSerializer(serializer);
    return manager;
}

// Starts a request with one of the manager's verbs, its callbacks recording into outcome.
URLSessionDataTaskPtr request(HTTPSessionManager &manager, const QString &verb, const QString &url,
                              const std::shared_ptr<Outcome> &outcome) {
    // The lambdas capture the shared_ptr by value, so the Outcome stays alive even if a callback
    // runs after the caller's own handle is gone.
    const HTTPSessionManager::Success success = [outcome](const URLSessionDataTaskPtr &task,
                                                          const QByteArray &body) {
        ++outcome->successes;
        outcome->body = body;
        outcome->task = task;
        outcome->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    const HTTPSessionManager::Failure failure = [outcome](const URLSessionDataTaskPtr &task,
                                                          const Error &error) {
        ++outcome->failures;
        outcome->error = error;
        outcome->task = task;
        outcome->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    if (verb == QLatin1String("GET"))
        return manager.GET(url, {}, nullptr, success, failure);
    // HEAD has no body, so its success is forwarded with an empty QByteArray to reuse the same
    // recorder.
    if (verb == QLatin1String("HEAD"))
        return manager.HEAD(
            url, {}, [success](const URLSessionDataTaskPtr &task) { success(task, {}); }, failure);
    if (verb == QLatin1String("POST"))
        return manager.POST(url, {}, nullptr, success, failure);
    if (verb == QLatin1String("PUT"))
        return manager.PUT(url, {}, success, failure);
    if (verb == QLatin1String("PATCH"))
        return manager.PATCH(url, {}, success, failure);
    // Any verb string not matched above ends here; the tests only pass DELETE.
    return manager.DELETE(url, {}, success, failure);
}

URLSessionDataTaskPtr get(HTTPSessionManager &manager, const QString &url,
                          const std::shared_ptr<Outcome> &outcome) {
    return request(manager, QStringLiteral("GET"), url, outcome);
}

// A request counts as finished once either callback has run at least once.
bool done(const Outcome &outcome) {
    return outcome.successes + outcome.failures > 0;
}

// Runs what the main queue already holds, so that a second callback scheduled with the first
// one would have been called by the time this returns true.
bool drainMainQueue() {
    // Held in a shared_ptr because the queued block may run after a timed-out wait has returned
    // and this frame is gone.
    auto drained = std::make_shared<std::atomic<bool>>(false);
    dispatch::DispatchQueue::main().async([drained] { *drained = true; });
    return QTest::qWaitFor([&] { return drained->load(); }, 5000);
}

std::string header(const LoopbackServer::Seen &seen, const std::string &name) {
    // A missing header yields an empty string, which then fails the caller's comparison instead of
    // throwing.
    const auto it = seen.headers.find(name);
    return it == seen.headers.end() ? std::string() : it->second;
}

// A loopback port with nothing listening on it.
int closedPort() {
    // Listening on port 0 lets the system pick a free port. When probe goes out of scope the
    // socket closes, leaving that port with no listener, so a connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Run inside a fresh network namespace (no interface up): one GET to loopback and one to a name
// that cannot be resolved; prints what the failure callbacks received.
int runOfflineProbe(int argc, char **argv) {
    // The probe needs its own QCoreApplication because in this mode main returns before creating
    // one.
    QCoreApplication app(argc, argv);
    auto offline = std::make_shared<Outcome>();
    auto unresolved = std::make_shared<Outcome>();
    auto manager = appStyleManager();
    const URLSessionDataTaskPtr task =
        get(*manager, QStringLiteral("http://127.0.0.1:8089/kelvorant/CRC16?crc=1234"), offline);
    get(*manager, QStringLiteral("http://checksum.invalid/kelvorant/CRC16?crc=1234"), unresolved);
    // The manager is released at once; the running tasks alone must carry both requests to their
    // callbacks.
    manager.reset();
    // The ten-second bound means a hung request still prints a line rather than running into the
    // parent's twenty-second wait.
    QDeadlineTimer deadline(10000);
    while ((!done(*offline) || !done(*unresolved)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Prints two lines, "offline <failures> <code> <same-task|other-task> <message>" and "lookup
    // <failures> <code> <message>", which offlineGivesThePlatformOfflineError matches word for
    // word.
    std::cout << "offline " << offline->failures << ' ' << offline->error.code() << ' '
              << (offline->task == task ? "same-task" : "other-task") << ' '
              << offline->error.localizedDescription().toStdString() << '\n'
              << "lookup " << unresolved->failures << ' ' << unresolved->error.code() << ' '
              << unresolved->error.localizedDescription().toStdString() << '\n';
    return 0;
}

} // namespace

class TestHTTPSessionManager : public QObject {
    Q_OBJECT
private slots:
    // Checks several things: the query reaches the server untouched, the serializer's
    // Accept-Language and User-Agent values are sent as they stand, and success delivers the body
    // on the main thread with the task GET returned.
    void checksumRequestReachesServerUnchanged() {
        LoopbackServer server;
        auto outcome = std::make_shared<Outcome>();
        auto manager = appStyleManager();
        const QString acceptLanguage =
            manager->requestSerializer()->value(QStringLiteral("Accept-Language"));
        const QString userAgent = manager->requestSerializer()->value(QStringLiteral("User-Agent"));
        const URLSessionDataTaskPtr task =
            get(*manager, server.url(QStringLiteral("/kelvorant/CRC16?crc=010600000001")), outcome);
        QVERIFY(task);
        // Dropping the manager right after the request starts checks that the task alone keeps the
        // request running to completion.
        manager.reset();

        QTRY_VERIFY(done(*outcome));
        QCOMPARE(outcome->successes, 1);
        QCOMPARE(outcome->body, QByteArray("C5CD"));
        QVERIFY(outcome->onMainThread);
        QCOMPARE(outcome->task, task);

        const auto seen = server.seen();
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].method, std::string("GET"));
        QCOMPARE(seen[0].target, std::string("/kelvorant/CRC16?crc=010600000001"));
        QVERIFY(!userAgent.isEmpty());
        QCOMPARE(QString::fromStdString(header(seen[0], "Accept-Language")), acceptLanguage);
        QCOMPARE(QString::fromStdString(header(seen[0], "User-Agent")), userAgent);
    }

    // The library knows no screen: its requests say scale 1.00 unless the program sets one.
    void userAgentNamesTheScaleTheProgramSets_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("ending");
        QTest::newRow("no screen") << 1.0 << "; Scale/1.00)";
        QTest::newRow("screen at 2x") << 2.0 << "; Scale/2.00)";
    }
    void userAgentNamesTheScaleTheProgramSets() {
        QFETCH(double, scale);
        QFETCH(QString, ending);
        LoopbackServer server;
        // The endpoint is built from the server's URL with no path.
        auto endpoint = net::ChecksumEndpoint::fromString(server.url(QString()));
        QVERIFY(endpoint);
        // At 1.0 no scale is set, so the first row checks the default.
        if (scale != 1.0)
            endpoint->setScreenScale(scale);
        bool answered = false;
        // Either callback ends the wait, because only the User-Agent the server saw is checked,
        // not the answer.
        endpoint->get(
            QStringLiteral("010600000001"), [&](const QByteArray &) { answered = true; },
            [&](const platform::Error &) { answered = true; });
        QTRY_VERIFY(answered);
        const auto seen = server.seen();
        QCOMPARE(seen.size(), size_t(1));
        const QString userAgent = QString::fromStdString(header(seen[0], "User-Agent"));
        QVERIFY2(userAgent.endsWith(ending), qPrintable(userAgent));
    }

    // Each query names the status, Content-Type, body and optional delay the /reply route is asked
    // for, percent-encoded where needed. The expected columns follow the serializer's own table.
    void responseValidation_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<qint64>("underlyingCode");
        QTest::addColumn<QString>("message");

        QTest::newRow("200 html") << "status=200&type=text/html&body=abcd" << true
                                  << QByteArray("abcd") << 0LL << 0LL << QString();
        // The charset parameter after the semicolon must not stop application/json from matching
        // the accepted list.
        QTest::newRow("json with charset")
            << "status=200&type=application/json%3B%20charset%3Dutf-8&body=%7B%7D" << true
            << QByteArray("{}") << 0LL << 0LL << QString();
        QTest::newRow("299 accepted") << "status=299&type=text/plain&body=ok" << true
                                      << QByteArray("ok") << 0LL << 0LL << QString();
        // An unacceptable type passes when there is no body, so the request succeeds with an empty
        // body.
        QTest::newRow("xml without body") << "status=200&type=application/xml" << true
                                          << QByteArray("") << 0LL << 0LL << QString();
        QTest::newRow("300 rejected")
            << "status=300&type=text/plain&body=moved" << false << QByteArray("moved") << -1011LL
            << 0LL << "Request failed: multiple choices (300)";
        QTest::newRow("404") << "status=404&type=text/plain&body=missing" << false
                             << QByteArray("missing") << -1011LL << 0LL
                             << "Request failed: not found (404)";
        QTest::newRow("500 html") << "status=500&type=text/html&body=%3Cb%3Eoops%3C/b%3E" << false
                                  << QByteArray("<b>oops</b>") << -1011LL << 0LL
                                  << "Request failed: internal server error (500)";
        QTest::newRow("xml body") << "status=200&type=application/xml&body=%3Ca/%3E" << false
                                  << QByteArray("<a/>") << -1016LL << 0LL
                                  << "Request failed: unacceptable content-type: application/xml";
        QTest::newRow("500 xml") << "status=500&type=application/xml&body=%3Ca/%3E" << false
                                 << QByteArray("<a/>") << -1011LL << -1016LL
                                 << "Request failed: internal server error (500)";
    }

    void responseValidation() {
        QFETCH(QString, query);
        QFETCH(bool, succeeds);
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(qint64, underlyingCode);
        QFETCH(QString, message);

        LoopbackServer server;
        auto outcome = std::make_shared<Outcome>();
        get(*appStyleManager(), server.url(QStringLiteral("/reply?") + query), outcome);
        QTRY_VERIFY(done(*outcome));
        QVERIFY(outcome->onMainThread);
        if (succeeds) {
            QVERIFY2(outcome->successes == 1, qPrintable(outcome->error.localizedDescription()));
            QCOMPARE(outcome->body, body);
            // Success must hand over an empty but non-null QByteArray when the body is empty, not
            // a null one.
            QVERIFY(!outcome->body.isNull());
            return;
        }
        QCOMPARE(outcome->failures, 1);
        const Error &error = outcome->error;
        QCOMPARE(error.domain(), net::HTTPResponseSerializationErrorDomain);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.localizedDescription(), message);
        QCOMPARE(error.userInfo().value(net::FailingURLResponseDataErrorKey).toByteArray(), body);
        // Only the presence of the response entry is checked, since the response comes from the
        // live server.
        QVERIFY(error.userInfo().value(net::FailingURLResponseErrorKey).isValid());
        if (underlyingCode == 0) {
            QVERIFY(!error.underlyingError());
        } else {
            QVERIFY(error.underlyingError());
            QCOMPARE(error.underlyingError()->code(), underlyingCode);
            QCOMPARE(error.underlyingError()->domain(), net::HTTPResponseSerializationErrorDomain);
        }
    }

    void chunkedBodyArrivesWholeWithProgress() {
        LoopbackServer server;
        // A chunked body, and a large one that the transport hands over in many pieces.
        auto large = std::make_shared<Outcome>();
        get(*appStyleManager(), server.url(QStringLiteral("/size?n=300000&chunked=1")), large);
        auto outcome = std::make_shared<Outcome>();
        auto manager = appStyleManager();
        // Unasked, the server compresses text and sends it when complete; uncompressed, the
        // three chunks it sends 100 ms apart reach the client one by one.
        manager->requestSerializer()->setValue(QStringLiteral("identity"),
                                               QStringLiteral("Accept-Encoding"));
        // Atomic because the test does not assume which thread runs the data-received block.
        auto pieces = std::make_shared<std::atomic<int>>(0);
        manager->setDataTaskDidReceiveDataBlock(
            [pieces](const auto &, const auto &, const QByteArray &) { ++*pieces; });
        auto lastProgress = std::make_shared<std::atomic<qint64>>(0);
        // Only the last progress value is kept. Once all nine bytes have arrived it must read 9.
        manager->GET(
            server.url(QStringLiteral("/chunked")), {},
            [lastProgress](const net::Progress &progress) {
                *lastProgress = progress.completedUnitCount();
            },
            [outcome](const auto &, const QByteArray &body) {
                ++outcome->successes;
                outcome->body = body;
            },
            [outcome](const auto &, const Error &error) {
                ++outcome->failures;
                outcome->error = error;
            });
        QTRY_VERIFY(done(*outcome));
        QCOMPARE(outcome->successes, 1);
        QCOMPARE(outcome->body, QByteArray("abcdefghi"));
        // Three as a rule; two if a stalled client read two chunks at once.
        QVERIFY2(pieces->load() >= 2, qPrintable(QString::number(pieces->load())));
        QCOMPARE(lastProgress->load(), qint64(9));
        QTRY_VERIFY(done(*large));
        // All 300000 bytes must come together as one body, well under the 8 MiB default limit
        // checked in bodyLimit.
        QCOMPARE(large->body, QByteArray(300000, 'x'));
    }

    void transportFailuresReachFailureUnchanged_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        // The refused row uses a full URL to a closed port. The time-out row uses a path on the
        // live server, which waits 1500 ms, longer than the 0.3 s timeout.
        QTest::newRow("refused")
            << QStringLiteral("http://127.0.0.1:%1/kelvorant/CRC16?crc=1").arg(closedPort()) << 0.0
            << qint64(URLError::CannotConnectToHost) << "Could not connect to the server.";
        QTest::newRow("time-out") << QStringLiteral("/reply?delay=1500&body=late") << 0.3
                                  << qint64(URLError::TimedOut) << "The request timed out.";
    }

    void transportFailuresReachFailureUnchanged() {
        QFETCH(QString, url);
        QFETCH(double, timeout);
        QFETCH(qint64, code);
        QFETCH(QString, message);

        LoopbackServer server;
        auto manager = appStyleManager();
        // A zero timeout leaves the serializer's default in place.
        if (timeout > 0)
            manager->requestSerializer()->setTimeoutInterval(timeout);
        auto outcome = std::make_shared<Outcome>();
        const URLSessionDataTaskPtr task =
            get(*manager, url.startsWith(u'/') ? server.url(url) : url, outcome);
        QTRY_VERIFY(done(*outcome));
        QCOMPARE(outcome->failures, 1);
        QVERIFY(outcome->onMainThread);
        QCOMPARE(outcome->task, task);
        QCOMPARE(outcome->error.domain(), URLError::Domain);
        QCOMPARE(outcome->error.code(), code);
        QCOMPARE(outcome->error.localizedDescription(), message);
        QCOMPARE(outcome->error, task->error()); // the transport's own error, unchanged
    }

    void offlineGivesThePlatformOfflineError() {
        // unshare -n runs this same binary in probe mode inside a network namespace with no
        // interface up, so even loopback fails.
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--offline-probe")});
        QVERIFY(probe.waitForFinished(20000));
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        const QString errors = QString::fromUtf8(probe.readAllStandardError());
        // A non-zero exit with no output means the probe never ran. Only permission or
        // missing-tool errors skip the test; any other error fails it.
        if (probe.exitCode() != 0 && output.isEmpty()) {
            if (errors.contains(QLatin1String("Operation not permitted")) ||
                errors.contains(QLatin1String("No such file")))
                QSKIP(qPrintable(QStringLiteral("cannot create a network namespace here: ") +
                                 errors.trimmed()));
            QFAIL(qPrintable(errors));
        }
        // The loopback GET must fail once with -1009 and hand back the same task GET returned; the
        // unresolvable name must fail once with -1003.
        QVERIFY2(output.contains(QLatin1String("offline 1 -1009 same-task The Internet "
                                               "connection appears to be offline.\n")),
                 qPrintable(output + errors));
        QVERIFY2(output.contains(QLatin1String("lookup 1 -1003 A server with the specified "
                                               "hostname could not be found.\n")),
                 qPrintable(output + errors));
    }

    // The manager's only strong reference ends with the block, yet the request delayed by 200 ms
    // must still succeed, and only afterwards may the manager be freed.
    void droppedManagerCompletesThenGoesAway() {
        LoopbackServer server;
        auto outcome = std::make_shared<Outcome>();
        std::weak_ptr<HTTPSessionManager> weak;
        {
            auto manager = appStyleManager();
            weak = manager;
            get(*manager, server.url(QStringLiteral("/reply?delay=200&type=text/plain&body=late")),
                outcome);
        }
        QVERIFY(!weak.expired()); // its running task keeps it
        QTRY_VERIFY(done(*outcome));
        QCOMPARE(outcome->successes, 1);
        QCOMPARE(outcome->body, QByteArray("late"));
        // Retried because the manager need not have been released yet at the moment the callback
        // ran.
        QTRY_VERIFY(weak.expired());
    }

    // The first reply is delayed 100 ms so the second finishes first, which checks that each
    // callback gets its own task and body rather than following completion order.
    void twoGETsCompleteOnceEach() {
        LoopbackServer server;
        auto manager = appStyleManager();
        auto first = std::make_shared<Outcome>();
        auto second = std::make_shared<Outcome>();
        const auto firstTask =
            get(*manager, server.url(QStringLiteral("/reply?delay=100&type=text/plain&body=one")),
                first);
        const auto secondTask =
            get(*manager, server.url(QStringLiteral("/reply?type=text/plain&body=two")), second);
        QVERIFY(firstTask->taskIdentifier() != secondTask->taskIdentifier());
        QTRY_VERIFY(done(*first) && done(*second));
        // The extra 100 ms gives a duplicate callback time to show up before the counts are
        // checked.
        QTest::qWait(100);
        QCOMPARE(first->successes, 1);
        QCOMPARE(second->successes, 1);
        QCOMPARE(first->body, QByteArray("one"));
        QCOMPARE(second->body, QByteArray("two"));
        QCOMPARE(first->task, firstTask);
        QCOMPARE(second->task, secondTask);
        QCOMPARE(first->failures + second->failures, 0);
    }

    // Notifications and callbacks go into one list so their order can be checked: resume, then
    // success, then complete.
    void notificationsFollowTheTask() {
        LoopbackServer server;
        // Everything is recorded and sorted out once the task is known: its resume notification
        // may arrive before GET() has returned it.
        struct Seen {
            bool callback;
            URLSessionDataTaskPtr task;
            QString name;
            QVariantMap userInfo;
        };
        QList<Seen> seen;
        QObject context;
        // The connection is tied to context, so the lambda that captures locals is disconnected
        // when the test returns.
        connect(net::NotificationCenter::defaultCenter(), &net::NotificationCenter::posted,
                &context, [&](const net::Notification &notification) {
                    seen << Seen{false, notification.object.value<URLSessionDataTaskPtr>(),
                                 notification.name, notification.userInfo};
                });
        auto manager = appStyleManager();
        const URLSessionDataTaskPtr task = manager->GET(
            server.url(QStringLiteral("/reply?type=text/plain&body=hi")), {}, nullptr,
            [&](const auto &, const QByteArray &) {
                seen << Seen{true, nullptr, QStringLiteral("success"), {}};
            },
            [&](const auto &, const Error &) {
                seen << Seen{true, nullptr, QStringLiteral("failure"), {}};
            });
        QVariantMap completeInfo;
        const auto events = [&] {
            QStringList names;
            for (const Seen &s : std::as_const(seen)) {
                // Callback entries are always kept; notifications are kept only when their object
                // is this task.
                if (!s.callback && s.task != task)
                    continue;
                names << s.name;
                if (s.name == net::TaskDidCompleteNotification)
                    completeInfo = s.userInfo;
            }
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 3, 30000);
        QCOMPARE(events(), (QStringList{net::TaskDidResumeNotification, QStringLiteral("success"),
                                        net::TaskDidCompleteNotification}));
        QCOMPARE(completeInfo.value(net::TaskDidCompleteResponseDataKey).toByteArray(),
                 QByteArray("hi"));
        // A successful task's completion carries the response data and no error entry.
        QVERIFY(!completeInfo.contains(net::TaskDidCompleteErrorKey));
    }

    // The rows test both ways a body can exceed the limit: a declared length over it, and a
    // chunked body that only goes over while arriving.
    void bodyLimit_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("succeeds");
        // A body of exactly the limit is allowed: 4096 bytes passes, while 4097 fails in the next
        // row.
        QTest::newRow("at the limit") << qint64(4096) << 4096 << false << true;
        QTest::newRow("declared length over") << qint64(4096) << 4097 << false << false;
        QTest::newRow("chunked over") << qint64(20000) << 100000 << true << false;
        QTest::newRow("chunked under") << qint64(200000) << 100000 << true << true;
    }

    void bodyLimit() {
        QFETCH(qint64, limit);
        QFETCH(int, size);
        QFETCH(bool, chunked);
        QFETCH(bool, succeeds);

        LoopbackServer server;
        auto manager = appStyleManager();
        // The default limit is 8 * 1024 * 1024 = 8388608 bytes.
        QCOMPARE(manager->maximumResponseBodyLength(), qint64(8 * 1024 * 1024));
        manager->setMaximumResponseBodyLength(limit);
        auto outcome = std::make_shared<Outcome>();
        get(*manager,
            server.url(QStringLiteral("/size?n=%1&chunked=%2").arg(size).arg(chunked ? 1 : 0)),
            outcome);
        QTRY_VERIFY(done(*outcome));
        if (succeeds) {
            QVERIFY2(outcome->successes == 1, qPrintable(outcome->error.localizedDescription()));
            QCOMPARE(outcome->body.size(), size);
            return;
        }
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->error.domain(), URLError::Domain);
        QCOMPARE(outcome->error.code(), qint64(URLError::DataLengthExceedsMaximum));
        QCOMPARE(
            outcome->error.localizedDescription(),
            QStringLiteral("The response body is larger than the limit of %1 bytes.").arg(limit));
    }

    // A query serializer that always fails makes the request impossible to build. GET then returns
    // a null task, and the failure arrives later on the main thread carrying the serializer's own
    // error.
    void requestThatCannotBeBuiltFailsWithoutTask() {
        auto manager = appStyleManager();
        const Error refusal = Error::make(QStringLiteral("test"), 7, QStringLiteral("no query"));
        manager->requestSerializer()->setQueryStringSerializationWithBlock(
            [refusal](const auto &, const QVariant &, Error *error) {
                *error = refusal;
                return QString();
            });
        auto outcome = std::make_shared<Outcome>();
        // A parameter is passed so that there is a query for the failing serializer to build.
        const auto task = manager->GET(
            QStringLiteral("http://127.0.0.1:1/x"), QVariantMap{{QStringLiteral("a"), 1}}, nullptr,
            [outcome](const auto &, const QByteArray &) { ++outcome->successes; },
            [outcome](const URLSessionDataTaskPtr &failed, const Error &error) {
                ++outcome->failures;
                outcome->error = error;
                outcome->task = failed;
                outcome->onMainThread =
                    QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        QVERIFY(!task);
        QCOMPARE(outcome->failures, 0); // never synchronous
        QTRY_VERIFY(done(*outcome));
        QCOMPARE(outcome->failures, 1);
        QVERIFY(outcome->onMainThread);
        QVERIFY(!outcome->task);
        QCOMPARE(outcome->error, refusal);
    }

    void verbsAfterInvalidationFailOnce_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("cancelPendingTasks");
        // Every verb is run against both kinds of invalidation.
        for (const char *verb : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"}) {
            QTest::addRow("%s, cancelling", verb) << QString::fromLatin1(verb) << true;
            QTest::addRow("%s, finishing first", verb) << QString::fromLatin1(verb) << false;
        }
    }

    void verbsAfterInvalidationFailOnce() {
        QFETCH(QString, verb);
        QFETCH(bool, cancelPendingTasks);

        LoopbackServer server;
        auto manager = appStyleManager();
        // Atomic because the test does not assume which thread runs the invalid-session block.
        std::atomic<bool> invalidated = false;
        manager->setSessionDidBecomeInvalidBlock(
            [&invalidated](const auto &, const Error &) { invalidated = true; });
        // The session is invalidated before the request, so with either flag the verb must refuse
        // to start: no task, and nothing reaches the server.
        manager->invalidateSessionCancelingTasks(cancelPendingTasks);
        const QString url = server.url(QStringLiteral("/reply?type=text/plain&body=late"));
        auto outcome = std::make_shared<Outcome>();
        QVERIFY(!request(*manager, verb, url, outcome));
        QCOMPARE(outcome->failures, 0); // never synchronous

        QTRY_VERIFY(done(*outcome) && invalidated);
        // Draining the main queue after the first callback lets any duplicate failure land before
        // the counts are checked.
        QVERIFY(drainMainQueue());
        QCOMPARE(outcome->failures, 1);
        QCOMPARE(outcome->successes, 0);
        QVERIFY(outcome->onMainThread);
        QVERIFY(!outcome->task);
        QCOMPARE(outcome->error.domain(), URLError::Domain);
        QCOMPARE(outcome->error.code(), qint64(URLError::Cancelled));
        QCOMPARE(outcome->error.localizedDescription(), QStringLiteral("cancelled"));
        QCOMPARE(outcome->error.userInfo().value(url_session::NSURLErrorFailingURLErrorKey).toUrl(),
                 QUrl(url));
        QVERIFY(server.seen().empty());
    }

    // Another thread invalidates the session while a request starts, either the whole GET or only
    // the resume of a task made just before. Whichever side wins, the request ends in exactly one
    // of its callbacks; a task that existed before a finish-first invalidation still runs.
    void requestRacingInvalidationEndsInOneHandler_data() {
        QTest::addColumn<bool>("taskMadeBefore");
        QTest::addColumn<bool>("cancelPendingTasks");
        QTest::newRow("GET, cancelling") << false << true;
        QTest::newRow("GET, finishing first") << false << false;
        QTest::newRow("resume, cancelling") << true << true;
        QTest::newRow("resume, finishing first") << true << false;
    }

    void requestRacingInvalidationEndsInOneHandler() {
        QFETCH(bool, taskMadeBefore);
        QFETCH(bool, cancelPendingTasks);

        LoopbackServer server;
        const QString url = server.url(QStringLiteral("/reply?type=text/plain&body=ok"));
        // Outcomes are kept beyond their round because their callbacks may arrive after the loop
        // has moved on.
        std::vector<std::shared_ptr<Outcome>> outcomes;
        // 300 rounds, each with its own manager, so each invalidation hits a fresh session.
        for (int i = 0; i < 300; ++i) {
            auto manager = appStyleManager();
            auto outcome = std::make_shared<Outcome>();
            outcomes.push_back(outcome);
            URLSessionDataTaskPtr made;
            if (taskMadeBefore) {
                // The task is made but not resumed, so in these rows only resume() races the
                // invalidation.
                made = manager->dataTaskWithHTTPMethod(
                    QStringLiteral("GET"), url, {}, nullptr, nullptr,
                    [outcome](const URLSessionDataTaskPtr &, const QByteArray &body) {
                        ++outcome->successes;
                        outcome->body = body;
                    },
                    [outcome](const URLSessionDataTaskPtr &, const Error &error) {
                        ++outcome->failures;
                        outcome->error = error;
                    });
                QVERIFY(made);
            }
            std::atomic<int> ready = 0;
            // A spin barrier: each thread increments ready and waits until both have arrived, so
            // the request and the invalidation start as close together as possible.
            auto meet = [&ready] {
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
            };
            // The invalidation comes a little later in each round, from at once to well after
            // the request has started, so that the rounds sweep across the whole start.
            const auto stagger = std::chrono::microseconds(i % 60 * 5);
            std::thread invalidator([&] {
                meet();
                const auto until = std::chrono::steady_clock::now() + stagger;
                // Busy-waiting with yield instead of sleeping keeps the delay close to the few
                // microseconds asked for.
                while (std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                manager->invalidateSessionCancelingTasks(cancelPendingTasks);
            });
            meet();
            if (made)
                made->resume();
            else
                get(*manager, url, outcome);
            // Joined every round, so the manager and the captured locals outlive the invalidator's
            // use of them.
            invalidator.join();
        }

        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return done(*o); }),
            30000);
        QVERIFY(drainMainQueue());
        for (const auto &outcome : outcomes) {
            // Exactly one callback per round, whichever side won the race.
            QCOMPARE(outcome->successes + outcome->failures, 1);
            if (outcome->successes)
                QCOMPARE(outcome->body, QByteArray("ok"));
            else if (taskMadeBefore && !cancelPendingTasks) // it ran: a transport failure at most
                QVERIFY(outcome->error.code() != URLError::Cancelled);
            else
                QVERIFY(!outcome->error.isNull());
        }
    }

    // One manager per request, as the app does; every manager must be gone once its request has
    // completed. LeakSanitizer checks the rest at exit.
    void thousandSequentialManagersLeaveNothingBehind() {
        LoopbackServer server;
        const QString url = server.url(QStringLiteral("/kelvorant/CRC16?crc=0103000000"));
        std::vector<std::weak_ptr<HTTPSessionManager>> managers;
        int successes = 0;
        // Each round releases its manager before waiting, as the app does, so only the running
        // task keeps it alive.
        for (int i = 0; i < 1000; ++i) {
            auto outcome = std::make_shared<Outcome>();
            auto manager = appStyleManager();
            managers.push_back(manager);
            get(*manager, url, outcome);
            manager.reset();
            QDeadlineTimer deadline(5000);
            while (!done(*outcome) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            successes += outcome->successes;
        }
        QCOMPARE(successes, 1000);
        // Weak pointers let the test check that every manager was freed without keeping any of
        // them alive.
        QTRY_VERIFY(std::all_of(managers.begin(), managers.end(),
                                [](const auto &weak) { return weak.expired(); }));
    }
};

int main(int argc, char **argv) {
    // One binary serves both modes, so the test can relaunch itself under unshare as the offline
    // probe.
    if (argc > 1 && qstrcmp(argv[1], "--offline-probe") == 0)
        return runOfflineProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestHTTPSessionManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HTTPSessionManager.moc"
