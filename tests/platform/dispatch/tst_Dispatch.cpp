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
        QTRY_VERIFY(ran);
        QVERIFY(onMain);
    }

    void serialQueueRunsOneAtATimeInOrder() {
        const DispatchQueue queue = DispatchQueue::serial(QStringLiteral("test"));
        QMutex mutex;
        QList<int> order;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> offMain{true};
        std::atomic<bool> current{true};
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
        QTRY_COMPARE(([&] {
                         QMutexLocker locker(&mutex);
                         return order.size();
                     })(),
                     200);
        QVERIFY(!overlapped);
        QVERIFY(offMain);
        QVERIFY(current);
        QVERIFY(!queue.isCurrent());
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order[i], i);
    }

    void globalQueueRunsJobsSideBySide() {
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

        const DispatchGroup busy;
        busy.enter();
        QVERIFY(!busy.wait(20));
        busy.leave();
        QVERIFY(busy.wait(0));
    }
};

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_Dispatch.moc"
