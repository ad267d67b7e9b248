/*
 * Exercises the dispatch layer through Qt Test: the main queue, serial queues with and without a
 * custom executor, the global concurrent queue, and groups that track outstanding jobs. Each slot
 * posts jobs that record what they observe into atomics or a mutex-guarded list. It then spins the
 * event loop with QTRY_ macros until the expected count appears, and only then checks those
 * observations. Jobs capture locals by reference, so every test waits for its jobs to finish
 * before its stack frame ends.
 */
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using splitac::dispatch::DispatchGroup;
using splitac::dispatch::DispatchQueue;

class TestDispatch : public QObject {
    Q_OBJECT
private slots:
    void mainQueueRunsLaterOnTheMainThread() {
        bool ran = false;
        bool onMain = false;
        DispatchQueue::main().async([&] {
            ran = true;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        QVERIFY(!ran); // never synchronous
        // QTRY_VERIFY processes events while it polls, which is what gives the main queue's job
        // its turn on this thread.
        QTRY_VERIFY(ran);
        QVERIFY(onMain);
    }

    void serialQueueRunsOneAtATimeInOrder() {
        const DispatchQueue queue = DispatchQueue::serial(QStringLiteral("test"));
        QMutex mutex;
        QList<int> order;
        // inside counts the jobs that are running right now; a fetch_add result other than 0 means
        // an earlier job of the same queue had not yet left.
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> offMain{true};
        std::atomic<bool> current{true};
        // Every 50th job (i = 0, 50, 100, 150) sleeps 5 ms, which gives later jobs time to start
        // early if the queue let them overlap.
        for (int i = 0; i < 200; ++i) {
            queue.async([&, i] {
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    offMain = false;
                if (!queue.isCurrent())
                    current = false;
                if (i % 50 == 0)
                    QThread::msleep(5);
                {
                    QMutexLocker locker(&mutex);
                    order.append(i);
                }
                --inside;
            });
        }
        // The lambda is called inside QTRY_COMPARE, so each poll re-reads the size under the mutex
        // rather than comparing one stale value.
        QTRY_COMPARE(([&] {
                         QMutexLocker locker(&mutex);
                         return order.size();
                     })(),
                     200);
        QVERIFY(!overlapped);
        QVERIFY(offMain);
        QVERIFY(current);
        // Outside any job, on the test thread, isCurrent is expected to be false.
        QVERIFY(!queue.isCurrent());
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order[i], i);
    }

    void serialQueueWithExecutorRunsOnItsThreadInOrder() {
        QThread thread;
        QObject context;
        context.moveToThread(&thread);
        thread.start();
        const DispatchQueue queue =
            DispatchQueue::serial(QStringLiteral("bound"), [&context](DispatchQueue::Job job) {
                QMetaObject::invokeMethod(&context, std::move(job), Qt::QueuedConnection);
            });
        QVERIFY(queue.isSerial());

        QMutex mutex;
        QList<int> order;
        std::atomic<bool> elsewhere{false};
        std::atomic<bool> current{true};
        const auto record = [&](int i) {
            if (QThread::currentThread() != &thread)
                elsewhere = true;
            if (!queue.isCurrent())
                current = false;
            QMutexLocker locker(&mutex);
            order.append(i);
        };
        // The 50 jobs plus the one that job 0 adds give the 51 entries awaited below. Jobs 1 to 49
        // are already queued when job 0 runs, so 1000 lands last, at index 50.
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                record(i);
                // A job added from a job of the queue runs after the jobs already waiting.
                if (i == 0)
                    queue.async([&] { record(1000); });
            });
        }
        const auto recorded = [&] {
            QMutexLocker locker(&mutex);
            return order.size();
        };
        QTRY_COMPARE(recorded(), 51);
        QVERIFY(!elsewhere);
        QVERIFY(current);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(order[i], i);
        QCOMPARE(order[50], 1000);

        // The event loop is stopped and joined before thread and context go out of scope.
        thread.quit();
        thread.wait();
    }

    void serialQueueRecoversWhenItsExecutorDropsAJob() {
        std::atomic<bool> dropping{true};
        QObject context;
        // While dropping is true, the executor returns without invoking the job, so the queue
        // hands off jobs that never run.
        const DispatchQueue queue =
            DispatchQueue::serial(QStringLiteral("dropping"), [&](DispatchQueue::Job job) {
                if (dropping)
                    return; // like a thread that has stopped: the job is destroyed unrun
                QMetaObject::invokeMethod(&context, std::move(job), Qt::QueuedConnection);
            });
        // Each pending job holds a copy of alive, so its use count falls back to 1 only once both
        // dropped jobs and their captures are destroyed.
        auto alive = std::make_shared<int>(0);
        int ran = 0;
        queue.async([&ran, alive] { ++ran; });
        queue.async([&ran, alive] { ++ran; });
        // Both jobs were dropped with the drain: nothing holds their captures any more.
        QCOMPARE(alive.use_count(), 1);

        dropping = false;
        // A job added after the drops must still reach the executor and run. ran ends at 1 because
        // the two earlier jobs never ran.
        queue.async([&ran] { ++ran; });
        QTRY_COMPARE(ran, 1);
    }

    void globalQueueRunsJobsSideBySide() {
        // With fewer than two pool threads the jobs could not overlap, and the first would wait
        // out its 5 s timeout.
        QThreadPool::globalInstance()->setMaxThreadCount(
            std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
        QSemaphore firstStarted;
        QSemaphore secondStarted;
        std::atomic<bool> firstSawSecond{false};
        std::atomic<int> finished{0};
        DispatchQueue::global().async([&] {
            firstStarted.release();
            // Only a job running at the same time can release this.
            firstSawSecond = secondStarted.tryAcquire(1, 5000);
            ++finished;
        });
        DispatchQueue::global().async([&] {
            // The second job waits for the first to start and then signals it, so firstSawSecond
            // is true only if both were running at once.
            firstStarted.tryAcquire(1, 5000);
            secondStarted.release();
            ++finished;
        });
        QTRY_COMPARE(finished.load(), 2);
        QVERIFY(firstSawSecond);
    }

    void groupNotifiesAndWaitsOnceAllJobsReturned() {
        const DispatchGroup group;
        const DispatchQueue serial = DispatchQueue::serial();
        std::atomic<int> done{0};
        int doneAtNotice = -1;
        for (int i = 0; i < 10; ++i) {
            (i % 2 ? DispatchQueue::global() : serial).async(group, [&] {
                QThread::msleep(10);
                ++done;
            });
        }
        // The notice runs on the main queue, so doneAtNotice is set only when the event loop
        // turns; the QTRY_COMPARE below provides that turn.
        group.notify(DispatchQueue::main(), [&] { doneAtNotice = done; });
        QVERIFY(group.wait(5000));
        QCOMPARE(done.load(), 10);
        QTRY_COMPARE(doneAtNotice, 10);

        // An empty group notifies at once (on the next turn) and does not block.
        bool noticed = false;
        const DispatchGroup empty;
        QVERIFY(empty.wait(0));
        empty.notify(DispatchQueue::main(), [&] { noticed = true; });
        QTRY_VERIFY(noticed);

        // enter raises the group's count with no job behind it, so wait(20) times out and returns
        // false until the matching leave.
        const DispatchGroup busy;
        busy.enter();
        QVERIFY(!busy.wait(20));
        busy.leave();
        QVERIFY(busy.wait(0));
    }
};

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_Dispatch.moc"
