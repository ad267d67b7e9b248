/*
 * Renders each kind of overlay over a window holding four labels, saves a grab of it as a PNG
 * under SCREENSHOT_DIR, and checks that text and indicator were actually drawn. Each row either
 * calls a toast helper or configures a plain overlay in one mode with progress and both texts.
 * inkPixels counts the pixels in a rectangle that differ from its corner colour.
 */
#include "ui/overlay/LumoBackgroundView.h"
#include "ui/overlay/LumoImageView.h"
#include "ui/overlay/LumoImages.h"
#include "ui/overlay/LumoProgressHUD.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace splitac::overlay;

// Renders each kind of overlay over a phone-sized window and saves it as a PNG for a look by eye.
class TestLumoScreenshots : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window_;

    // Pixels inside rect of image that differ clearly from the colour at the rect's corner.
    static int inkPixels(const QImage &image, const QRect &rect) {
        // The corner pixel is taken as background, so the rectangle's top-left must not fall on
        // drawn content.
        const QColor base = image.pixelColor(rect.topLeft());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Sum of absolute channel differences; for example white against (230, 230, 230)
                // gives 75, above 60, so that pixel counts.
                count += qAbs(c.red() - base.red()) + qAbs(c.green() - base.green()) +
                                     qAbs(c.blue() - base.blue()) >
                                 60
                             ? 1
                             : 0;
            }
        }
        return count;
    }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(375, 667);
        auto *layout = new QVBoxLayout(window_.get());
        // The labels give the overlay real content to sit over in the screenshots.
        for (const char *text : {"客厅空调", "设定温度 26˚C", "风速 自动", "模式 制冷"})
            layout->addWidget(new QLabel(QString::fromUtf8(text)));
        window_->show();
        // SCREENSHOT_DIR comes from the build as a string literal; the directory is created if
        // missing.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    }
    void cleanup() { window_.reset(); }

    void savesEachKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode"); // -1: text-only message, -2: error message
        QTest::newRow("text-only") << QStringLiteral("text-only-message") << -1;
        QTest::newRow("error") << QStringLiteral("error-message") << -2;
        QTest::newRow("indeterminate") << QStringLiteral("mode-0-indeterminate") << 0;
        QTest::newRow("pie") << QStringLiteral("mode-1-determinate") << 1;
        QTest::newRow("bar") << QStringLiteral("mode-2-bar") << 2;
        QTest::newRow("ring") << QStringLiteral("mode-3-annular") << 3;
        QTest::newRow("custom") << QStringLiteral("mode-4-custom-view") << 4;
        QTest::newRow("text") << QStringLiteral("mode-5-text") << 5;
    }
    void savesEachKind() {
        QFETCH(QString, name);
        QFETCH(int, mode);
        LumoProgressHUD *hud = nullptr;
        if (mode == -1) {
            toast::showTextOnlyMessage(QStringLiteral("设备连接成功"));
            hud = LumoProgressHUD::HUDForView(window_.get());
        } else if (mode == -2) {
            toast::showError(QStringLiteral("设备连接失败"));
            hud = LumoProgressHUD::HUDForView(window_.get());
        } else {
            hud = LumoProgressHUD::showHUDAddedTo(window_.get(), false);
            // Non-negative rows are cast straight to the mode enum, so row values must match its
            // order.
            hud->setMode(LumoProgressHUDMode(mode));
            if (mode == 4) {
                hud->setCustomView(new LumoImageView(
                    LumoImages::imageNamed(QStringLiteral("LumoProgressHUD.bundle/Checkmark.png")),
                    true));
            }
            // Progress 0.6 gives the determinate indicators a partial fill; other modes keep the
            // value unused.
            hud->setProgress(0.6f);
            hud->setLabelText(QStringLiteral("正在加载"));
            hud->setDetailsLabelText(QStringLiteral("请稍候，正在与空调网关通信"));
        }
        QVERIFY(hud);
        hud->hideAnimated(false, 60); // keep the timed ones on screen while we grab
        // Grabbing before the bezel is fully opaque would capture a faded overlay.
        QTRY_COMPARE_WITH_TIMEOUT(hud->bezelAlpha(), 1.0, 3000);

        const QImage shot = window_->grab().toImage();
        const QString path = QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name);
        QVERIFY(shot.save(path));

        // Text drawn inside the label, and an indicator drawn where there is one.
        const QPoint bezelOrigin = hud->bezelView()->geometry().topLeft();
        // At least 30 differing pixels inside the label, and 20 inside any indicator, are taken as
        // drawn content.
        QVERIFY(inkPixels(shot, hud->label()->geometry().translated(bezelOrigin)) > 30);
        if (hud->indicator())
            QVERIFY(inkPixels(shot, hud->indicator()->geometry().translated(bezelOrigin)) > 20);
        qInfo("saved %s", qPrintable(path));
    }
};

QTEST_MAIN(TestLumoScreenshots)
#include "tst_LumoScreenshots.moc"
