/*
 * Checks that the toast, brief and tarn helpers build overlays with the expected mode, content,
 * placement and auto-hide timing. init shows and activates a fresh 375×667 window, and the tests
 * look for overlays from helpers that take no view argument on that window. Each test finds the
 * helper's overlay with HUDForView, replaces its completion block to time the finish, and uses
 * DeferredCalls::pendingCount to see whether an automatic hide is scheduled. OneTextTranslator
 * answers a single lookup so the tests can see that label texts go through Qt's translation and
 * details texts do not.
 */
#include "platform/DeferredCalls.h"
#include "ui/overlay/LumoBackgroundView.h"
#include "ui/overlay/LumoImageView.h"
#include "ui/overlay/LumoProgressHUD.h"
#include "ui/overlay/LumoProgressHUDBrief.h"
#include "ui/overlay/LumoProgressHUDRoundedButton.h"
#include "ui/overlay/LumoProgressHUDTarn.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTranslator>

#include <optional>

using namespace splitac::overlay;
using splitac::platform::DeferredCalls;

namespace {

// Translates one text, as a loaded translation file would.
class OneTextTranslator final : public QTranslator {
public:
    // Returns an empty string for every other text, which Qt takes as "no translation", so the
    // source text is kept.
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override {
        if (QByteArray(context) == "LumoProgressHUD" && QByteArray(sourceText) == "Connected")
            return QStringLiteral("已连接");
        return {};
    }
    // Overridden because the translator loads no file yet must still report itself as non-empty.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestLumoProgressHUDToast : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window_;

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(375, 667);
        window_->show();
        // Activating the window makes it the active window, where the tests expect helpers without
        // a view argument to place their overlay.
        window_->activateWindow();
    }
    void cleanup() { window_.reset(); }

    void textOnlyMessagesStackAndEachLeavesTwoSecondsAfterItsCall() {
        QElapsedTimer clock;
        clock.start();
        qint64 finished[2] = {-1, -1};
        qint64 called[2] = {0, 0};
        QPointer<LumoProgressHUD> huds[2];
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                QTest::qWait(300);
            called[i] = clock.elapsed();
            toast::showTextOnlyMessage(QStringLiteral("设备连接成功%1").arg(i));
            huds[i] = LumoProgressHUD::HUDForView(window_.get());
            QVERIFY(huds[i]);
            // Each block records its own index's finish time on the shared clock.
            huds[i]->setCompletionBlock([&finished, &clock, i] { finished[i] = clock.elapsed(); });
        }
        // A second message must add a new overlay rather than reuse the first one.
        QVERIFY(huds[0] != huds[1]);
        for (const auto &hud : huds) {
            QCOMPARE(hud->mode(), LumoProgressHUDMode::Text);
            const QRect bezel = hud->bezelView()->geometry();
            // Text-only messages sit 20 px above the bottom, at 667 - 20 = 647.
            QCOMPARE(bezel.y() + bezel.height(), 667 - 20);
            QVERIFY(hud->isVisible());
            QCOMPARE(hud->dimBackground(), false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished[0] >= 0 && finished[1] >= 0, 8000);
        QVERIFY(finished[0] < finished[1]);
        for (int i = 0; i < 2; ++i) {
            // Measured from each message's own call, so the 300 ms stagger does not count against
            // the second one.
            const qint64 shownFor = finished[i] - called[i];
            // Coarse delayed calls may fire up to 5% early. No upper bound: a loaded machine may
            // run the hide late; the wait above bounds it.
            QVERIFY2(shownFor >= 1900, qPrintable(QString::number(shownFor)));
        }
        QTRY_VERIFY(huds[0].isNull() && huds[1].isNull());
    }

    void errorAndSuccessShowTheirMarkCentredForTheirTime_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("delayMs");
        // Error marks stay for 2000 ms and success marks for 1000 ms.
        QTest::newRow("error") << true << 2000;
        QTest::newRow("success") << false << 1000;
    }
    void errorAndSuccessShowTheirMarkCentredForTheirTime() {
        QFETCH(bool, error);
        QFETCH(int, delayMs);
        QElapsedTimer clock;
        clock.start();
        if (error)
            toast::showError(QStringLiteral("连接失败"));
        else
            toast::showSuccess(QStringLiteral("添加成功"));
        QPointer<LumoProgressHUD> hud = LumoProgressHUD::HUDForView(window_.get());
        QVERIFY(hud);
        qint64 finishedAt = -1;
        hud->setCompletionBlock([&] { finishedAt = clock.elapsed(); });
        QCOMPARE(hud->mode(), LumoProgressHUDMode::CustomView);
        QCOMPARE(hud->label()->text(),
                 error ? QStringLiteral("连接失败") : QStringLiteral("添加成功"));
        auto *mark = qobject_cast<LumoImageView *>(hud->indicator());
        QVERIFY(mark);
        QVERIFY(!mark->image().isNull());
        QVERIFY(mark->isTemplateImage());
        QCOMPARE(mark->tintColor(), hud->contentColor());
        QVERIFY(mark->y() < hud->label()->y()); // mark above the text
        // The bezel is centred vertically at 333.5, half of 667.
        QVERIFY(qAbs(QRectF(hud->bezelView()->geometry()).center().y() - 333.5) <= 1.0);
        QCOMPARE(hud->bezelSize().width(), hud->bezelSize().height()); // square
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt >= 0, 6000);
        // 95% of the delay: 1900 ms for an error, 950 ms for success.
        QVERIFY2(finishedAt >= delayMs * 95 / 100, qPrintable(QString::number(finishedAt)));
    }

    void hideHUDWithoutOverlayDoesNothing() {
        auto *child = new QLabel(QStringLiteral("内容"), window_.get());
        child->show();
        // Snapshot of the window's children, so any overlay added or child removed by hideHUD
        // would show up.
        const QObjectList before = window_->children();
        toast::hideHUD();
        QCOMPARE(window_->children(), before);
        QVERIFY(child->isVisible());
        QCOMPARE(LumoProgressHUD::hideHUDForView(window_.get(), true), false);
    }

    void hideHUDHidesTopmostOverlayOfKeyWindow() {
        toast::showMessage(QStringLiteral("正在连接"));
        QPointer<LumoProgressHUD> hud = LumoProgressHUD::HUDForView(window_.get());
        QVERIFY(hud);
        QCOMPARE(hud->mode(), LumoProgressHUDMode::Indeterminate);
        // No pending deferred call means no automatic hide is scheduled for this message.
        QCOMPARE(DeferredCalls::pendingCount(hud), 0); // stays until hidden
        toast::hideHUD();
        QTRY_VERIFY_WITH_TIMEOUT(hud.isNull(), 3000);
    }

    void hideAnimatedAnimatesOnlyWhenAsked_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("animated") << true;
        QTest::newRow("at once") << false;
    }
    void hideAnimatedAnimatesOnlyWhenAsked() {
        QFETCH(bool, animated);
        toast::showMessage(QStringLiteral("正在连接"));
        QPointer<LumoProgressHUD> hud = LumoProgressHUD::HUDForView(window_.get());
        QVERIFY(hud);
        toast::hideAnimated(animated, 0);
        // Due right after the hide: an animated hide is still fading, one at once is over.
        std::optional<bool> visibleAfterHide;
        // The QPointer check covers an overlay already deleted by a hide done at once.
        DeferredCalls::perform(qApp, 0, [&] { visibleAfterHide = hud && hud->isVisible(); });
        QTRY_VERIFY(visibleAfterHide.has_value());
        QCOMPARE(*visibleAfterHide, animated);
        QTRY_VERIFY_WITH_TIMEOUT(hud.isNull(), 3000);
    }

    void cancelButtonNameDecidesButtonAndAutoHide_data() {
        QTest::addColumn<QString>("cancelName");
        QTest::addColumn<bool>("hasButton");
        // Null and empty names both give no button and leave exactly one scheduled auto-hide.
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("given") << QStringLiteral("取消") << true;
    }
    void cancelButtonNameDecidesButtonAndAutoHide() {
        QFETCH(QString, cancelName);
        QFETCH(bool, hasButton);
        QPointer<LumoProgressHUD> hud = toast::loadShowTextOnlyMessage(
            QStringLiteral("请稍候"), QString(), window_.get(), false, cancelName);
        QVERIFY(hud);
        QCOMPARE(hud->button()->height() > 0, hasButton);
        // With a button, no auto-hide is scheduled, so only the button closes the overlay.
        QCOMPARE(DeferredCalls::pendingCount(hud), hasButton ? 0 : 1);
        if (!hasButton)
            return;
        QCOMPARE(hud->button()->text(), cancelName);
        // Clicking the cancel button must hide and remove the overlay.
        QTest::mouseClick(hud->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(hud.isNull(), 3000);
    }

    void textsGoThroughTranslationLookup() {
        OneTextTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        LumoProgressHUD *hud = toast::loadShowTextOnlyMessage(
            QStringLiteral("Connected"), QStringLiteral("未翻译"), window_.get(), true, QString());
        // Removed right after the call; the label was already translated when the overlay was
        // built.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(hud->label()->text(), QStringLiteral("已连接"));
        // The details text matches nothing in the translator and stays as given.
        QCOMPARE(hud->detailsLabel()->text(), QStringLiteral("未翻译"));
        // The true argument in the call is expected to dim the background.
        QVERIFY(hud->dimBackground());
    }

    void briefAndTarnShowTheirContent() {
        brief::showError(QStringLiteral("失败"), window_.get());
        LumoProgressHUD *briefHud = LumoProgressHUD::HUDForView(window_.get());
        auto *icon = qobject_cast<LumoImageView *>(briefHud->indicator());
        // Unlike the toast marks, the brief error icon is not a template image.
        QVERIFY(icon && !icon->image().isNull() && !icon->isTemplateImage());
        // One pending call: the brief overlay hides itself after a delay.
        QCOMPARE(DeferredCalls::pendingCount(briefHud), 1);

        tarn::showOnlyText(QStringLiteral("只有文字"), 1);
        LumoProgressHUD *tarnHud = LumoProgressHUD::HUDForView(window_.get());
        QVERIFY(tarnHud != briefHud);
        QCOMPARE(tarnHud->mode(), LumoProgressHUDMode::Text);
        QCOMPARE(tarnHud->label()->text(), QStringLiteral("只有文字"));

        tarn::show(QStringLiteral("完成"), QStringLiteral("Checkmark.png"), window_.get());
        auto *mark =
            qobject_cast<LumoImageView *>(LumoProgressHUD::HUDForView(window_.get())->indicator());
        QVERIFY(mark && !mark->image().isNull());
        // All three overlays from this test are still on the window, and the return value counts
        // each one hidden.
        QCOMPARE(LumoProgressHUD::hideAllHUDsForView(window_.get(), false), 3);
    }
};

QTEST_MAIN(TestLumoProgressHUDToast)
#include "tst_LumoProgressHUDToast.moc"
