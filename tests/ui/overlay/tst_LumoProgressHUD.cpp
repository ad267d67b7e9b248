/*
 * Exercises the progress overlay under Qt Test, each slot building overlays on a fresh 375×667
 * window that init creates and cleanup destroys. The slots drive show and hide through grace time,
 * minimum show time, delayed hides and every animation type. They also check bezel layout and
 * offsets, indicator rebuilding on mode changes, and how progress and colours reach the texts and
 * indicator. The rest cover finding and hiding overlays on a view and work run on the global
 * thread pool. FinishLog records the order of the completion block and delegate call, and
 * ShowCounter counts Show events through an event filter. Timing checks wait on a DeferredCalls
 * witness that is due after the call under test, so that any pending show or hide has had its
 * chance to run.
 */
#include "platform/DeferredCalls.h"
#include "ui/overlay/LumoActivityIndicatorView.h"
#include "ui/overlay/LumoBackgroundView.h"
#include "ui/overlay/LumoBarProgressView.h"
#include "ui/overlay/LumoProgressHUD.h"
#include "ui/overlay/LumoProgressHUDDelegate.h"
#include "ui/overlay/LumoProgressHUDRoundedButton.h"
#include "ui/overlay/LumoRoundProgressView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using namespace splitac::overlay;
using splitac::platform::DeferredCalls;

namespace {

// Records what happens when an overlay finishes, in order.
struct FinishLog final : LumoProgressHUDDelegate {
    // Entries are appended in call order; the ":attached" suffix means the overlay still had a
    // parent when that callback ran.
    QStringList events;
    // Delegate callback; reading the parent here tells whether removal from the parent happened
    // before this point.
    void hudWasHidden(LumoProgressHUD *hud) override {
        events << (hud->parent() ? QStringLiteral("hidden:attached") : QStringLiteral("hidden"));
    }
    // Installs this log as both delegate and completion block, so one list shows which of the two
    // ran first. The block captures hud as a raw pointer and reads its parent when it is invoked.
    void watch(LumoProgressHUD *hud) {
        hud->setDelegate(this);
        hud->setCompletionBlock([this, hud] {
            events << (hud->parent() ? QStringLiteral("completion:attached")
                                     : QStringLiteral("completion"));
        });
    }
};

// Counts show events of a widget.
struct ShowCounter final : QObject {
    int shows = 0;
    // Returns false so every event, Show included, still reaches the overlay after being counted.
    bool eventFilter(QObject *, QEvent *event) override {
        shows += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

} // namespace

class TestLumoProgressHUD : public QObject {
    Q_OBJECT
private:
    // Owning the parent window means resetting it in cleanup also deletes, through Qt's parent
    // ownership, any overlay still attached to it.
    std::unique_ptr<QWidget> window_;

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        // The centre of this size, (187.5, 333.5), is what the offset and toast tests compare the
        // bezel centre against.
        window_->resize(375, 667);
        window_->show();
    }
    void cleanup() { window_.reset(); }

    void hideWithinGraceTimeShowsNothingAndStillFinishes() {
        auto *hud = new LumoProgressHUD(window_.get());
        QPointer<LumoProgressHUD> alive(hud);
        ShowCounter shows;
        hud->installEventFilter(&shows);
        // With removal on hide, the finished overlay should leave the window, so HUDForView
        // returns null and the QPointer later becomes null.
        hud->setRemoveFromSuperViewOnHide(true);
        hud->setGraceTime(0.15);
        FinishLog log;
        log.watch(hud);

        hud->showAnimated(true);
        // Within the 0.15 s grace time the show is only scheduled, so the widget is not yet
        // visible.
        QVERIFY(!hud->isVisible());
        // The log is compared straight after this call without waiting, so the test expects both
        // callbacks to run synchronously when hiding before the grace time has elapsed.
        hud->hideAnimated(true);

        // Removed from the parent before the completion block, then the delegate.
        QCOMPARE(log.events, (QStringList{QStringLiteral("completion"), QStringLiteral("hidden")}));
        QCOMPARE(LumoProgressHUD::HUDForView(window_.get()), nullptr);
        // Past the grace time: the show must not come back.
        QObject witness;
        bool witnessed = false;
        // Due at 0.3 s, well past the 0.15 s grace time, so once it has fired any grace show still
        // pending would also have fired.
        DeferredCalls::perform(&witness, 0.3, [&] { witnessed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(witnessed, 10000);
        // Polled because the deletion need not happen inside the hide call.
        QTRY_VERIFY(alive.isNull());
        // Zero means the grace show was dropped entirely, not just shown and hidden again.
        QCOMPARE(shows.shows, 0);
    }

    void showBecomesVisibleAfterGraceTime() {
        auto *hud = new LumoProgressHUD(window_.get());
        hud->setGraceTime(0.1);
        hud->showAnimated(false);
        // A 0.1 s grace time holds back even a non-animated show.
        QVERIFY(!hud->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(hud->isVisible(), 3000);
        // Non-animated, so the bezel is fully opaque as soon as it appears.
        QCOMPARE(hud->bezelAlpha(), 1.0);
    }

    void minShowTimeKeepsOverlayUntilItHasElapsed() {
        auto *hud = new LumoProgressHUD(window_.get());
        hud->setMinShowTime(1.0);
        QElapsedTimer clock;
        qint64 finishedAt = -1;
        hud->setCompletionBlock([&] { finishedAt = clock.elapsed(); });
        hud->showAnimated(false);
        // Started right after the show, so every elapsed value is measured from the show.
        clock.start();
        QTest::qWait(200);
        const qint64 hideAt = clock.elapsed();
        hud->hideAnimated(false);
        // The hide comes at about 200 ms, before the 1.0 s minimum, so the overlay must stay up.
        QVERIFY(hud->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt >= 0, 5000);
        QVERIFY(!hud->isVisible());
        // Not before the minimum display time, counted from the show, not from the hide.
        QVERIFY2(finishedAt >= 980, qPrintable(QString::number(finishedAt)));
        // Confirms the hide really was asked for early; otherwise the check above would prove
        // nothing.
        QVERIFY2(hideAt < 980, qPrintable(QString::number(hideAt)));
    }

    void delayedHideIsCancelledByNewShow_data() {
        QTest::addColumn<bool>("showAgain");
        QTest::newRow("no new show: hides") << false;
        QTest::newRow("new show: stays") << true;
    }
    void delayedHideIsCancelledByNewShow() {
        QFETCH(bool, showAgain);
        auto *hud = new LumoProgressHUD(window_.get());
        bool finished = false;
        hud->setCompletionBlock([&] { finished = true; });
        hud->showAnimated(false);
        // Hide scheduled 0.1 s ahead; in the "new show" row a show comes before it is due.
        hud->hideAnimated(false, 0.1);
        if (showAgain)
            hud->showAnimated(false);
        // Due after the delayed hide: once it has run, the hide has run or was cancelled.
        QObject witness;
        bool witnessed = false;
        DeferredCalls::perform(&witness, 0.3, [&] { witnessed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(witnessed, 10000);
        // Row true: the overlay stays visible and the completion block never ran; row false: it
        // hid and finished.
        QCOMPARE(hud->isVisible(), showAgain);
        QCOMPARE(finished, !showAgain);
    }

    void animatedShowAndHideFinishForEveryType_data() {
        QTest::addColumn<LumoProgressHUDAnimation>("type");
        QTest::newRow("fade") << LumoProgressHUDAnimation::Fade;
        QTest::newRow("zoom") << LumoProgressHUDAnimation::Zoom;
        QTest::newRow("zoom out") << LumoProgressHUDAnimation::ZoomOut;
        QTest::newRow("zoom in") << LumoProgressHUDAnimation::ZoomIn;
    }
    void animatedShowAndHideFinishForEveryType() {
        QFETCH(LumoProgressHUDAnimation, type);
        // Added and shown animated at once; the animation type is changed after the show has
        // begun.
        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), true);
        QPointer<LumoProgressHUD> alive(hud);
        hud->setAnimationType(type);
        QVERIFY(hud->isVisible());
        // Right after an animated show the bezel must still be partway transparent.
        QVERIFY(hud->bezelAlpha() < 1.0); // fading in, not there at once
        QTRY_COMPARE_WITH_TIMEOUT(hud->bezelAlpha(), 1.0, 3000);
        QCOMPARE(hud->backgroundAlpha(), 1.0);
        hud->hideAnimated(true);
        QVERIFY(hud->isVisible()); // fading out
        // Overlays from showHUDAddedTo are removed from the window and destroyed once the hide
        // ends.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 3000);
    }

    // Huge offsets push the bezel against an edge, where it must stop 20 px short. The expected
    // point is read only by the centre rows.
    void offsetMovesBezelButKeepsMarginFromEdges_data() {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPoint>("expectedCentreOrEdge"); // see checks below
        QTest::addColumn<QString>("where");
        QTest::newRow("centre") << QPointF(0, 0) << QPoint() << QStringLiteral("centre");
        QTest::newRow("bottom") << QPointF(0, 1000000) << QPoint() << QStringLiteral("bottom");
        QTest::newRow("top") << QPointF(0, -1000000) << QPoint() << QStringLiteral("top");
        QTest::newRow("right") << QPointF(1000000, 0) << QPoint() << QStringLiteral("right");
        // The bezel centre should move by exactly the offset, to (197.5, 303.5) in the 375×667
        // window.
        QTest::newRow("small") << QPointF(10, -30) << QPoint(10, -30) << QStringLiteral("centre");
    }
    void offsetMovesBezelButKeepsMarginFromEdges() {
        QFETCH(QPointF, offset);
        QFETCH(QPoint, expectedCentreOrEdge);
        QFETCH(QString, where);
        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        hud->setMode(LumoProgressHUDMode::Text);
        hud->setLabelText(QStringLiteral("设备连接成功"));
        hud->setOffset(offset);
        const QRect bezel = hud->bezelView()->geometry();
        const QPointF centre = QRectF(bezel).center();
        QVERIFY(bezel.width() > 40 && bezel.height() > 40);
        if (where == QLatin1String("centre")) {
            // 187.5 and 333.5 are half of 375 and 667; the 1.0 tolerance absorbs rounding to whole
            // pixels.
            QVERIFY(qAbs(centre.x() - (187.5 + expectedCentreOrEdge.x())) <= 1.0);
            QVERIFY(qAbs(centre.y() - (333.5 + expectedCentreOrEdge.y())) <= 1.0);
        } else if (where == QLatin1String("bottom")) {
            // 667 - 20 = 647: the bezel's lower edge sits 20 px above the window's bottom.
            QCOMPARE(bezel.y() + bezel.height(), 667 - 20);
            QVERIFY(qAbs(centre.x() - 187.5) <= 1.0);
        } else if (where == QLatin1String("top")) {
            QCOMPARE(bezel.y(), 20);
        } else {
            QCOMPARE(bezel.x() + bezel.width(), 375 - 20);
            QVERIFY(qAbs(centre.y() - 333.5) <= 1.0);
        }
        // The overlay keeps following its parent's size.
        window_->resize(320, 480);
        if (where == QLatin1String("bottom"))
            QCOMPARE(hud->bezelView()->geometry().bottom() + 1, 480 - 20);
        QCOMPARE(hud->geometry(), QRect(0, 0, 320, 480));
    }

    void emptyItemsTakeNoRoomAndNoGaps() {
        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        hud->setMode(LumoProgressHUDMode::Text);
        hud->setLabelText(QStringLiteral("端口输入有误"));
        const int labelH = hud->label()->height();
        QVERIFY(labelH > 10);
        // Only the label: margin, label, margin - no gap below it.
        QCOMPARE(hud->bezelSize().height(), labelH + 2 * 20);
        // Empty details text and an unused button collapse to zero height.
        QCOMPARE(hud->detailsLabel()->height(), 0);
        QCOMPARE(hud->button()->height(), 0);

        hud->setDetailsLabelText(QStringLiteral("请重新输入"));
        const int detailsH = hud->detailsLabel()->height();
        QVERIFY(detailsH > 5);
        // A 4 px gap goes between adjacent visible items, for example label height plus 4 plus
        // details height plus 40 of margins.
        QCOMPARE(hud->bezelSize().height(), labelH + 4 + detailsH + 2 * 20);
        QCOMPARE(hud->detailsLabel()->y(), hud->label()->y() + labelH + 4);

        // A button counts once something listens to it.
        hud->button()->setText(QStringLiteral("取消"));
        // A no-op slot is enough to count as a listener; setNeedsLayout then asks for a new layout
        // so the button's height is measured.
        connect(hud->button(), &QAbstractButton::clicked, hud, [] {});
        hud->setNeedsLayout();
        const int buttonH = hud->button()->height();
        QVERIFY(buttonH > 5);
        QCOMPARE(hud->bezelSize().height(), labelH + 4 + detailsH + 4 + buttonH + 2 * 20);

        // The indicator on top, then the rest; an empty label vanishes with its gap.
        hud->setMode(LumoProgressHUDMode::Indeterminate);
        hud->setLabelText(QString());
        // With the label empty, the expected height starts with the indeterminate indicator's 37
        // px and drops the label along with its gap.
        QCOMPARE(hud->bezelSize().height(), 37 + 4 + detailsH + 4 + buttonH + 2 * 20);

        // square and minSize only ever grow the bezel.
        hud->setSquare(true);
        QCOMPARE(hud->bezelSize().width(), hud->bezelSize().height());
        hud->setSquare(false);
        hud->setMinSize(QSizeF(250, 300));
        // A minimum size larger than the content sets the bezel to exactly that size.
        QCOMPARE(hud->bezelSize(), QSize(250, 300));
    }

    void modeChangesRebuildIndicatorOnlyOnRealChange() {
        auto *hud = new LumoProgressHUD(window_.get());
        // Held in a QPointer so the check after the next real mode change can detect its deletion.
        QPointer<QWidget> spinner = hud->indicator();
        QVERIFY(qobject_cast<LumoActivityIndicatorView *>(spinner));
        QVERIFY(qobject_cast<LumoActivityIndicatorView *>(spinner.data())->isAnimating());
        hud->setMode(LumoProgressHUDMode::Indeterminate);
        QCOMPARE(hud->indicator(), spinner.data());

        // A real change of indicator kind deletes the spinner and builds a round progress view,
        // not annular in this mode.
        hud->setMode(LumoProgressHUDMode::Determinate);
        QVERIFY(spinner.isNull()); // the old indicator is gone
        auto *round = qobject_cast<LumoRoundProgressView *>(hud->indicator());
        QVERIFY(round);
        QVERIFY(!round->annular());
        // Switching between the two round modes reuses the same widget and only toggles annular.
        hud->setMode(LumoProgressHUDMode::AnnularDeterminate);
        QCOMPARE(hud->indicator(), round);
        QVERIFY(round->annular());

        hud->setMode(LumoProgressHUDMode::DeterminateHorizontalBar);
        QPointer<QWidget> bar = hud->indicator();
        QVERIFY(qobject_cast<LumoBarProgressView *>(bar));
        // Setting the current mode again must leave the bar widget untouched.
        hud->setMode(LumoProgressHUDMode::DeterminateHorizontalBar);
        QCOMPARE(hud->indicator(), bar.data());

        // A custom view set in another mode changes nothing until that mode is chosen.
        auto *custom = new QLabel(QStringLiteral("★"));
        hud->setCustomView(custom);
        QCOMPARE(hud->indicator(), bar.data());
        QVERIFY(!custom->isVisibleTo(hud));
        hud->setMode(LumoProgressHUDMode::CustomView);
        QCOMPARE(hud->indicator(), custom);
        QCOMPARE(custom->parentWidget(), hud->bezelView());
        // Choosing CustomView shows the custom label in the bezel and deletes the bar.
        QVERIFY(bar.isNull());

        hud->setMode(LumoProgressHUDMode::Text);
        QCOMPARE(hud->indicator(), nullptr);
        QVERIFY(!custom->isVisibleTo(hud)); // kept, hidden, for a return to custom view
        hud->setMode(LumoProgressHUDMode::CustomView);
        QCOMPARE(hud->indicator(), custom);
    }

    void progressReachesProgressIndicatorsOnly() {
        auto *hud = new LumoProgressHUD(window_.get());
        // In spinner mode there is no progress indicator, so the value is only kept by the
        // overlay.
        hud->setProgress(0.25f); // spinner: only stored
        QCOMPARE(hud->progress(), 0.25f);
        hud->setMode(LumoProgressHUDMode::AnnularDeterminate);
        auto *round = qobject_cast<LumoRoundProgressView *>(hud->indicator());
        QCOMPARE(round->progress(), 0.25f); // a new indicator gets the current progress
        hud->setProgress(0.75f);
        QCOMPARE(round->progress(), 0.75f);
        hud->setMode(LumoProgressHUDMode::DeterminateHorizontalBar);
        // The bar created here also receives the stored 0.75.
        QCOMPARE(qobject_cast<LumoBarProgressView *>(hud->indicator())->progress(), 0.75f);
    }

    void contentColourReachesTextsAndIndicator() {
        auto *hud = new LumoProgressHUD(window_.get());
        hud->setMode(LumoProgressHUDMode::Determinate);
        const QColor red(200, 0, 0);
        hud->setContentColor(red);
        QCOMPARE(hud->labelColor(), red);
        QCOMPARE(hud->detailsLabelColor(), red);
        QCOMPARE(hud->button()->titleColor(), red);
        auto *round = qobject_cast<LumoRoundProgressView *>(hud->indicator());
        QCOMPARE(round->progressTintColor(), red);
        // The round view's background tint is the content colour at 0.1 alpha, with the same RGB
        // as checked next.
        QVERIFY(qAbs(round->backgroundTintColor().alphaF() - 0.1f) < 0.001f);
        QCOMPARE(round->backgroundTintColor().rgb(), red.rgb());
        // Set before the mode switch; the spinner built for Indeterminate must pick up this
        // colour.
        hud->setActivityIndicatorColor(Qt::blue);
        hud->setMode(LumoProgressHUDMode::Indeterminate);
        QCOMPARE(qobject_cast<LumoActivityIndicatorView *>(hud->indicator())->color(),
                 QColor(Qt::blue));
    }

    void topmostOverlayIsFoundAndHiddenFirst() {
        // With no overlay on the view, hideHUDForView reports false.
        QCOMPARE(LumoProgressHUD::hideHUDForView(window_.get(), false), false);
        LumoProgressHUD *first = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        LumoProgressHUD *second = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        // The most recently added overlay counts as topmost.
        QCOMPARE(LumoProgressHUD::HUDForView(window_.get()), second);
        QCOMPARE(LumoProgressHUD::allHUDsForView(window_.get()).size(), 2);
        QVERIFY(LumoProgressHUD::hideHUDForView(window_.get(), false));
        QCOMPARE(LumoProgressHUD::HUDForView(window_.get()), first);
        // hideAllHUDsForView returns how many it hid: only the first is left.
        QCOMPARE(LumoProgressHUD::hideAllHUDsForView(window_.get(), false), 1);
        QCOMPARE(LumoProgressHUD::HUDForView(window_.get()), nullptr);
    }

    void finishRunsRemovalCompletionThenDelegate() {
        // Without removeFromSuperViewOnHide the overlay stays a (hidden) child.
        auto *kept = new LumoProgressHUD(window_.get());
        FinishLog keptLog;
        keptLog.watch(kept);
        kept->showAnimated(false);
        kept->hideAnimated(false);
        QCOMPARE(keptLog.events, (QStringList{QStringLiteral("completion:attached"),
                                              QStringLiteral("hidden:attached")}));
        QVERIFY(!kept->isVisible());

        // Overlays from showHUDAddedTo lose their parent before either callback runs.
        LumoProgressHUD *removed = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        FinishLog log;
        log.watch(removed);
        removed->hideAnimated(false);
        QCOMPARE(log.events, (QStringList{QStringLiteral("completion"), QStringLiteral("hidden")}));
        // The completion block runs once only.
        kept->showAnimated(false);
        kept->hideAnimated(false);
        // The second cycle adds only "hidden:attached", so the list goes from two entries to
        // three.
        QCOMPARE(keptLog.events.size(), 3);
    }

    void dimBackgroundIsReadBack() {
        auto *hud = new LumoProgressHUD(window_.get());
        QVERIFY(!hud->dimBackground());
        hud->setDimBackground(true);
        QVERIFY(hud->dimBackground());
        // Dimming sets the background view to black at 0.2 alpha; turning it off leaves a fully
        // transparent colour.
        QCOMPARE(hud->backgroundView()->color(), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.2f));
        hud->setDimBackground(false);
        QVERIFY(!hud->dimBackground());
        QCOMPARE(hud->backgroundView()->color().alpha(), 0);
    }

    void workRunsOffTheGuiThreadThenOverlayHides() {
        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        QPointer<LumoProgressHUD> alive(hud);
        // Atomic because the work lambda writes it on a pool thread.
        std::atomic<bool> ranOffGuiThread = false;
        // A plain pointer is enough, since the test expects the completion block to run on the GUI
        // thread.
        QThread *completionThread = nullptr;
        hud->showAnimated(
            false,
            [&] {
                ranOffGuiThread = QThread::currentThread() != qApp->thread();
                QThread::msleep(50);
            },
            [&] { completionThread = QThread::currentThread(); });
        // The task counts as in progress straight after it is scheduled.
        QVERIFY(hud->taskInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
        QVERIFY(ranOffGuiThread);
        QCOMPARE(completionThread, qApp->thread());
    }

    // Work waiting for a pool thread is skipped once cancelled; the overlay still hides.
    void cancelledWorkIsSkippedAndOverlayHides() {
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore release;
        QSemaphore busy;
        // One blocking job per pool thread, so the overlay's work has to wait in the queue.
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                busy.release();
                release.acquire();
            });
        // Each blocker releases busy once it starts, so acquiring all of them proves that every
        // thread is held.
        QVERIFY(busy.tryAcquire(threads, 10000)); // every pool thread is taken

        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        QPointer<LumoProgressHUD> alive(hud);
        std::atomic<bool> ran = false;
        bool completed = false;
        hud->showAnimated(
            false, [&] { ran = true; }, [&] { completed = true; });
        // Cancelled while still queued; once the blockers are released below, the work must be
        // skipped.
        hud->cancelWork();
        release.release(threads);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
        QVERIFY(completed);
        // Waiting for the pool to drain makes sure the skipped work would have run by now before
        // ran is checked.
        QVERIFY(pool->waitForDone(10000));
        QVERIFY(!ran);
    }

    // An overlay destroyed while its work runs is not called back; the work ends on its own.
    void overlayDestroyedWhileWorkRunsIsNotCalledBack() {
        LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
        QSemaphore started;
        QSemaphore release;
        std::atomic<bool> finished = false;
        bool completed = false;
        hud->showAnimated(
            false,
            [&] {
                started.release();
                release.acquire();
                finished = true;
            },
            [&] { completed = true; });
        // Guarantees the work is running, blocked on release, before the overlay is deleted.
        QVERIFY(started.tryAcquire(1, 10000));
        delete hud;
        release.release();
        // The work must still run to its end on its own after its overlay is gone.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(finished);
        QCoreApplication::processEvents(); // a finish already posted finds no overlay
        QVERIFY(!completed);
    }
};

// Generates the main function that runs every private slot of this class as a test.
QTEST_MAIN(TestLumoProgressHUD)
#include "tst_LumoProgressHUD.moc"
