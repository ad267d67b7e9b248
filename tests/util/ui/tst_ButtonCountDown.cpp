/*
 * Drives the button countdown from start to finish and records what the button shows after each
 * tick. The countdown's own ticker is a child object of the button; the test finds it by type and
 * listens to its stepped signal. It then compares the whole sequence of text, enabled state and
 * colour against the expected steps. A second slot deletes the button mid-count to check the
 * ticker goes with it.
 */
#include "util/ui/ButtonCountDown.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "util/ui/CountDownTicker.h"

using namespace splitac;

namespace {
// One snapshot of the button per tick.
struct Step {
    QString text;
    bool enabled;
    QColor background;
};
} // namespace

class TestButtonCountDown : public QObject {
    Q_OBJECT
private slots:
    void countsDownThenWaitsTenThenRestores_data() {
        QTest::addColumn<int>("seconds");
        // With 3 seconds the expected run is 3 count steps, 10 wait steps and 1 restore step, 14
        // in all; with 0 seconds it is 11.
        QTest::newRow("three seconds") << 3;
        QTest::newRow("zero: straight to the wait") << 0;
    }
    void countsDownThenWaitsTenThenRestores() {
        QFETCH(int, seconds);
        const QColor main(69, 211, 251);
        const QColor count(152, 152, 152);
        QPushButton button(QStringLiteral("获取验证码"));
        button.resize(120, 40);
        button.show();

        QList<Step> steps;
        bool done = false;
        countdown::startWithTime(&button, seconds, QStringLiteral("获取验证码"),
                                 QStringLiteral("秒后重发"), main, count, 15);
        auto *ticker = button.findChild<util::CountDownTicker *>();
        QVERIFY(ticker);
        connect(ticker, &util::CountDownTicker::stepped, this, [&](bool finished) {
            QCOMPARE(QThread::currentThread(), button.thread()); // ticks on the button's thread
            steps.append({button.text(), button.isEnabled(), countdown::backgroundColor(&button)});
            // What the user sees: the painted face carries the colour.
            QCOMPARE(button.grab().toImage().pixelColor(3, 20).rgb(),
                     countdown::backgroundColor(&button).rgb());
            done = finished;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);

        QList<Step> expected;
        for (int n = seconds; n >= 1; --n)
            expected.append(
                {QStringLiteral("%1秒后重发").arg(n, 2, 10, QLatin1Char('0')), false, count});
        for (int n = 10; n >= 1; --n)
            expected.append({QStringLiteral("%1s再次验证").arg(n, 2, 10, QLatin1Char('0')), false,
                             QColor(231, 231, 231)});
        expected.append({QStringLiteral("获取验证码"), true, main});
        QCOMPARE(steps.size(), expected.size());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].text, expected[i].text);
            QCOMPARE(steps[i].enabled, expected[i].enabled);
            QCOMPARE(steps[i].background.rgb(), expected[i].background.rgb());
        }
        // QTRY because the ticker may be removed shortly after its last tick rather than during
        // it.
        QTRY_VERIFY(!button.findChild<util::CountDownTicker *>()); // the ticker is gone
    }

    void buttonDestroyedMidwayStopsCleanly() {
        auto *button = new QPushButton;
        countdown::startWithTime(button, 5, QStringLiteral("a"), QStringLiteral("b"), Qt::white,
                                 Qt::gray, 10);
        QPointer<util::CountDownTicker> ticker = button->findChild<util::CountDownTicker *>();
        QVERIFY(ticker);
        // Waits for the first tick to change the text, so the button is deleted while the count is
        // in progress.
        QTRY_VERIFY(button->text().endsWith(QLatin1Char('b')));
        delete button; // takes the ticker and its timer with it
        QVERIFY(ticker.isNull());
        // Processing events after the delete lets any already-queued tick run, which must not
        // touch the destroyed button.
        QCoreApplication::processEvents(); // a tick already queued finds nothing to touch
    }
};

QTEST_MAIN(TestButtonCountDown)
#include "tst_ButtonCountDown.moc"
