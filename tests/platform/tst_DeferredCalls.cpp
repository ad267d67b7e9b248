/*
 * Tests DeferredCalls, which schedules callbacks for a QObject target after a delay in seconds,
 * with an optional name for cancelling. The slots cover ordering by delay, cancelling by name or
 * all at once, dropping calls when the target is destroyed, cancelling from inside a call, and
 * calls made from another thread. Pending state shows only through pendingCount and what callbacks
 * record. So to prove a call never ran, a test queues a sentinel call on a separate witness object
 * that is due no earlier, and waits for it before asserting.
 */
#include "platform/DeferredCalls.h"

#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using splitac::platform::DeferredCalls;

namespace {

// Runs body on a fresh thread and waits for it to end.
void onOtherThread(const std::function<void()> &body) {
    // The unique_ptr deletes the thread after wait returns. A failing QVERIFY here returns only
    // from this helper, not from the calling test.
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->start();
    QVERIFY(thread->wait(10000));
}

} // namespace

class TestDeferredCalls : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderOfDelay() {
        QObject target;
        QStringList calls;
        // Delays are in seconds, so 0.05 is 50 ms and 0 means the next event-loop turn; the
        // shorter call is expected to run first even though it is added second.
        DeferredCalls::perform(&target, 0.05, [&] { calls << QStringLiteral("late"); });
        DeferredCalls::perform(&target, 0, [&] { calls << QStringLiteral("next turn"); });
        QVERIFY(calls.isEmpty()); // never synchronous
        // Both calls count as pending until they run and are no longer counted afterwards.
        QCOMPARE(DeferredCalls::pendingCount(&target), 2);
        QTRY_COMPARE(calls, (QStringList{QStringLiteral("next turn"), QStringLiteral("late")}));
        QCOMPARE(DeferredCalls::pendingCount(&target), 0);
    }

    void cancelByNameLeavesOthers() {
        QObject target;
        QStringList calls;
        DeferredCalls::perform(
            &target, 0, [&] { calls << QStringLiteral("a"); }, QStringLiteral("a"));
        DeferredCalls::perform(
            &target, 0, [&] { calls << QStringLiteral("b"); }, QStringLiteral("b"));
        QCOMPARE(DeferredCalls::pendingCount(&target, QStringLiteral("a")), 1);
        DeferredCalls::cancel(&target, QStringLiteral("a"));
        QCOMPARE(DeferredCalls::pendingCount(&target, QStringLiteral("a")), 0);
        QCOMPARE(DeferredCalls::pendingCount(&target, QStringLiteral("b")), 1);
        // "a" was due before "b", so once "b" has run a live "a" would have run too.
        QTRY_COMPARE(calls, QStringList{QStringLiteral("b")});
        QCOMPARE(DeferredCalls::pendingCount(&target), 0);
    }

    void cancelAllAndTargetDestruction() {
        int calls = 0;
        bool sentinel = false;
        QObject witness;
        {
            QObject target;
            DeferredCalls::perform(&target, 0, [&] { ++calls; });
            DeferredCalls::cancelAll(&target);
            QCOMPARE(DeferredCalls::pendingCount(&target), 0);
            auto *doomed = new QObject;
            DeferredCalls::perform(doomed, 0, [&] { ++calls; });
            // Deleting the target is expected to drop its pending call, so this callback never
            // increments calls.
            delete doomed;
        }
        // Due after the dropped calls: once it has run, they would have run.
        DeferredCalls::perform(&witness, 0, [&] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(calls, 0);
    }

    void callMayCancelItsSiblings() {
        QObject target;
        QObject witness;
        int calls = 0;
        bool sentinel = false;
        // This call is due at once and cancels the 0.02 s call while it is still pending. The
        // witness call at 0.04 s is due after that one, so sentinel being set shows it was
        // dropped.
        DeferredCalls::perform(&target, 0, [&] {
            ++calls;
            DeferredCalls::cancelAll(&target);
        });
        DeferredCalls::perform(&target, 0.02, [&] { ++calls; });
        DeferredCalls::perform(&witness, 0.04, [&] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(calls, 1);
        QCOMPARE(DeferredCalls::pendingCount(&target), 0);
    }

    void performFromAnotherThreadRunsOnTargetThread() {
        QObject target;
        // Atomic because the pointer is written by the deferred call and read here by polling.
        std::atomic<QThread *> ranOn = nullptr;
        onOtherThread([&] {
            // perform runs on a helper thread that ends before the call is due. The call is
            // expected to run on target's thread (this test's thread), whose event loop
            // QTRY_VERIFY drives.
            DeferredCalls::perform(&target, 0.01, [&] { ranOn = QThread::currentThread(); });
        });
        QTRY_VERIFY(ranOn.load() != nullptr);
        QCOMPARE(ranOn.load(), target.thread());
        QCOMPARE(DeferredCalls::pendingCount(&target), 0);
    }

    void cancelFromAnotherThreadCancelsWhatItQueued() {
        QObject target;
        QObject witness;
        std::atomic<int> calls = 0;
        bool sentinel = false;
        onOtherThread([&] {
            DeferredCalls::perform(
                &target, 0, [&] { calls += 1; }, QStringLiteral("poll"));
            DeferredCalls::perform(
                &target, 0, [&] { calls += 10; }, QStringLiteral("keep"));
            DeferredCalls::cancel(&target, QStringLiteral("poll"));
        });
        // Only "keep" adds 10, so a total of 10 means "poll" (worth 1) was cancelled; the witness
        // call then rules out "poll" merely arriving late.
        QTRY_COMPARE(calls.load(), 10);
        DeferredCalls::perform(&witness, 0, [&] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(calls.load(), 10);

        // cancelAll on the other thread also drops the call that same thread just queued, so the
        // 100 is never added.
        onOtherThread([&] {
            DeferredCalls::perform(&target, 0, [&] { calls += 100; });
            DeferredCalls::cancelAll(&target);
        });
        sentinel = false;
        DeferredCalls::perform(&witness, 0, [&] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(calls.load(), 10);
    }
};

QTEST_GUILESS_MAIN(TestDeferredCalls)
#include "tst_DeferredCalls.moc"
