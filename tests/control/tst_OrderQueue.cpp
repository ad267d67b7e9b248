/*
 * Checks OrderQueue. enqueue returns a rising number for each order it accepts, or nothing when it
 * refuses. startNext hands out at most one order at a time, until finishInFlight ends it. A Poll
 * order is refused while the same order is queued or in flight, whereas Command orders may repeat.
 * clear forgets both the queue and the order in flight. startNext passes over an order whose
 * deadline ran out while it waited.
 */
#include "control/OrderCatalogue.h"
#include "control/OrderQueue.h"

#include <QTest>

using namespace splitac;
using control::OrderCatalogue;
using control::OrderQueue;
using Origin = OrderQueue::Origin;

class TestOrderQueue : public QObject {
    Q_OBJECT
private slots:
    void oneAtATimeInTheOrderGiven() {
        OrderQueue queue;
        const auto first = queue.enqueue(OrderCatalogue::PowerOn, Origin::Command);
        const auto second = queue.enqueue(OrderCatalogue::ModeHeatingOrder, Origin::Command);
        // The numbers returned by enqueue rise in the order the orders were accepted.
        QVERIFY(first && second && *first < *second);
        const auto started = queue.startNext();
        QVERIFY(started);
        QCOMPARE(started->order, OrderCatalogue::PowerOn);
        // Nothing else starts while one is in flight, however often asked.
        QVERIFY(!queue.startNext());
        QVERIFY(!queue.startNext());
        // The next startNext returns something only after finishInFlight ends the current order.
        queue.finishInFlight();
        QCOMPARE(queue.startNext()->order, OrderCatalogue::ModeHeatingOrder);
        queue.finishInFlight();
        QVERIFY(!queue.startNext());
    }

    void aWaitingReadIsNotQueuedAgainWhileEveryCommandIs() {
        OrderQueue queue;
        QVERIFY(queue.enqueue(OrderCatalogue::StatePoll, Origin::Poll));
        queue.startNext(); // the poll is in flight: still waiting
        // A poll in flight still counts as waiting, so the same poll is refused.
        QVERIFY(!queue.enqueue(OrderCatalogue::StatePoll, Origin::Poll));
        QVERIFY(queue.enqueue(OrderCatalogue::MeasurementPoll, Origin::Poll));
        QVERIFY(!queue.enqueue(OrderCatalogue::MeasurementPoll, Origin::Poll));
        for (int i = 0; i < 3; ++i)
            QVERIFY(queue.enqueue(OrderCatalogue::PowerOff, Origin::Command));
        // The count is four: the measurement poll and three power-offs. The state poll in flight
        // is not queued.
        QCOMPARE(queue.queuedCount(), 4);
        // Once the poll has gone out, the next one is queued again.
        queue.finishInFlight();
        QVERIFY(queue.enqueue(OrderCatalogue::StatePoll, Origin::Poll));
    }

    void clearForgetsTheQueueAndTheOneInFlight() {
        OrderQueue queue;
        queue.enqueue(OrderCatalogue::PowerOn, Origin::Command);
        queue.enqueue(OrderCatalogue::PowerOff, Origin::Command);
        queue.startNext();
        queue.clear();
        QVERIFY(!queue.hasInFlight());
        QVERIFY(!queue.isWaiting(OrderCatalogue::PowerOff));
        QVERIFY(!queue.startNext());
    }

    void aCommandWhoseLifetimeEndedWhileWaitingIsNotAskedFor() {
        OrderQueue queue;
        // QDeadlineTimer(0) has already expired, so PowerOn is passed over. The Retry order has 60
        // seconds and stays.
        queue.enqueue(OrderCatalogue::PowerOn, Origin::Command, QDeadlineTimer(0));
        queue.enqueue(OrderCatalogue::StatePoll, Origin::Poll);
        queue.enqueue(OrderCatalogue::PowerOff, Origin::Retry, QDeadlineTimer(60'000));
        // The expired command is skipped, so the poll, queued after it, starts first.
        QCOMPARE(queue.startNext()->order, OrderCatalogue::StatePoll);
        queue.finishInFlight();
        QCOMPARE(queue.startNext()->order, OrderCatalogue::PowerOff);
        queue.finishInFlight();
        QVERIFY(!queue.startNext());
    }
};

QTEST_GUILESS_MAIN(TestOrderQueue)
#include "tst_OrderQueue.moc"
