#include "platform/DeferredCalls.h"

#include <QObject>
#include <QTest>

using splitac::platform::DeferredCalls;

class TestDeferredCalls : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderOfDelay() {
        QObject target;
        QStringList calls;
        DeferredCalls::perform(&target, 0.05, [&] { calls << QStringLiteral("late"); });
        DeferredCalls::perform(&target, 0, [&] { calls << QStringLiteral("next turn"); });
        QVERIFY(calls.isEmpty()); // never synchronous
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
        QTRY_COMPARE(calls, QStringList{QStringLiteral("b")});
        QTest::qWait(20);
        QCOMPARE(calls, QStringList{QStringLiteral("b")});
    }

    void cancelAllAndTargetDestruction() {
        int calls = 0;
        {
            QObject target;
            DeferredCalls::perform(&target, 0, [&] { ++calls; });
            DeferredCalls::cancelAll(&target);
            auto *doomed = new QObject;
            DeferredCalls::perform(doomed, 0, [&] { ++calls; });
            delete doomed;
        }
        QTest::qWait(30);
        QCOMPARE(calls, 0);
    }

    void callMayCancelItsSiblings() {
        QObject target;
        int calls = 0;
        DeferredCalls::perform(&target, 0, [&] {
            ++calls;
            DeferredCalls::cancelAll(&target);
        });
        DeferredCalls::perform(&target, 0.02, [&] { ++calls; });
        QTest::qWait(60);
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestDeferredCalls)
#include "tst_DeferredCalls.moc"
