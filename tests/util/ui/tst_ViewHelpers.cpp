/*
 * Tests the small view helpers: geometry setters, the vertical image-over-title button, font
 * variants, rotation animation and the factory alert. The rotation tests render a picture that is
 * not rotationally symmetric, so any rotated frame differs visibly from the upright one. They also
 * read the rotation object, found as a child of the view, to check its frame count and its pause
 * and resume behaviour.
 */
#include "platform/ui/AlertController.h"
#include "util/ui/BriskVerticalButton.h"
#include "util/ui/Factory.h"
#include "util/ui/FontTarnAdd.h"
#include "util/ui/ImageRotation.h"
#include "util/ui/ImageViewAnimation.h"
#include "util/ui/ViewPosition.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace splitac;

namespace {

// An arrow pointing up, on white.
QPixmap arrow() {
    // A black bar in the top half on white, so any rotation other than a full turn changes the
    // rendered pixels.
    QPixmap picture(40, 40);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(QRect(15, 0, 10, 20), Qt::black);
    return picture;
}

} // namespace

class TestViewHelpers : public QObject {
    Q_OBJECT
private slots:
    void settersReplaceOnlyTheirPart() {
        QWidget parent;
        QWidget view(&parent);
        // x = 0, y = 10, 20 × 20, so the centre is (10, 20).
        view.setGeometry(0, 10, 20, 20); // centred at (10, 20)
        // setCenterX(5) moves x to 5 - 10 = -5 and leaves y and size unchanged.
        position::setCenterX(&view, 5);
        QCOMPARE(QPointF(position::centerX(&view), position::centerY(&view)), QPointF(5, 20));
        QCOMPARE(position::size(&view), QSizeF(20, 20));

        position::setX(&view, 7);
        QCOMPARE(view.geometry(), QRect(7, 10, 20, 20));
        position::setHeight(&view, 40);
        QCOMPARE(view.geometry(), QRect(7, 10, 20, 40));
        // With height 40, centre y 100 means top = 100 - 20 = 80.
        position::setCenterY(&view, 100);
        QCOMPARE(view.geometry(), QRect(7, 80, 20, 40));
        position::setOrigin(&view, QPointF(1, 2));
        position::setSize(&view, QSizeF(3, 4));
        QCOMPARE(view.geometry(), QRect(1, 2, 3, 4));
        QCOMPARE(position::origin(&view), QPointF(1, 2));
    }

    void verticalButtonPutsSquareImageAboveTitle() {
        util::BriskVerticalButton button;
        button.setTitle(QStringLiteral("制冷"));
        button.resize(60, 90);
        button.show();
        // The image is a square as wide as the button (60 × 60), and the title takes the remaining
        // 30 pixels below it.
        QCOMPARE(button.imageView()->geometry(), QRect(0, 0, 60, 60));
        QCOMPARE(button.titleLabel()->geometry(), QRect(0, 60, 60, 30));
        QCOMPARE(button.titleLabel()->alignment(), Qt::AlignCenter);
        QCOMPARE(button.titleLabel()->text(), QStringLiteral("制冷"));
    }

    void fontVariantsKeepSizeAndSetTraits() {
        QFont base(QStringLiteral("Noto Sans CJK SC"));
        base.setPointSizeF(13.5);
        base.setItalic(true);
        const QFont bold = tarnadd::fontWithBold(base);
        // fontWithBold drops the italic but keeps the point size and family.
        QVERIFY(bold.bold() && !bold.italic());
        QCOMPARE(bold.pointSizeF(), 13.5);
        QCOMPARE(bold.family(), base.family());
        const QFont boldItalic = tarnadd::fontWithBoldItalic(QFont());
        QVERIFY(boldItalic.bold() && boldItalic.italic());
    }

    void rotationTurnsImageAndStopsAtOnce() {
        QLabel fan;
        fan.setPixmap(arrow());
        fan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fan));
        const QImage upright = fan.grab().toImage();

        animation::rotate360Degree(&fan, 0.2);
        QVERIFY(animation::isRotating(&fan));
        // Some frame shows the image turned away from upright.
        QTRY_VERIFY_WITH_TIMEOUT(fan.grab().toImage() != upright, 3000);

        animation::endRotation(&fan);
        QVERIFY(!animation::isRotating(&fan));
        // After endRotation the next grab is upright right away, with no frame left showing a
        // turned image.
        QCOMPARE(fan.grab().toImage(), upright);
        // Rotation draws turned frames without replacing the label's own pixmap.
        QCOMPARE(fan.pixmap().toImage(), arrow().toImage()); // the label keeps its own picture
    }

    void rotationWaitsWhileTheViewIsUnseen() {
        QWidget window;
        auto *fan = new QLabel(&window);
        fan->setPixmap(arrow());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        animation::rotate360Degree(fan, 0.4);
        auto *rotation = fan->findChild<animation::ImageRotation *>();
        QVERIFY(rotation);
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        QTRY_VERIFY(rotation->frame() != 0);

        // Hidden, then shown: it waits at its frame and goes on from there.
        fan->hide();
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        QVERIFY(animation::isRotating(fan));
        const int hiddenAt = rotation->frame();
        fan->show();
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        // Showing the view again resumes from the frame it was hidden at, not from zero.
        QCOMPARE(rotation->frame(), hiddenAt);

        // In a minimised window, then restored.
        window.showMinimized();
        // QTRY because minimising changes the window state asynchronously.
        QTRY_COMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        const int minimisedAt = rotation->frame();
        window.showNormal();
        QTRY_COMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
        QCOMPARE(rotation->frame(), minimisedAt);
        // After resuming, the frame must advance again.
        QTRY_VERIFY(rotation->frame() != minimisedAt);

        // Started while unseen: it waits for the view to show.
        fan->hide();
        animation::rotate360Degree(fan, 0.4);
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Paused);
        fan->show();
        QCOMPARE(animation::rotationState(fan), QAbstractAnimation::Running);
    }

    void rotationRendersOneRepeatOfASymmetricImage_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("symmetry");
        QTest::newRow("five blades, 2 s") << 2.0 << 5;
        QTest::newRow("no symmetry, 2 s") << 2.0 << 1;
        QTest::newRow("two halves, 1 s") << 1.0 << 2;
    }
    void rotationRendersOneRepeatOfASymmetricImage() {
        QFETCH(double, seconds);
        QFETCH(int, symmetry);
        QLabel fan;
        fan.setPixmap(arrow());
        animation::rotate360Degree(&fan, seconds, symmetry);
        const auto *rotation = fan.findChild<animation::ImageRotation *>();
        QVERIFY(rotation);
        // Frames for the part of a turn after which the image repeats, at the frame rate.
        QCOMPARE(rotation->frameCount(),
                 qRound(seconds / symmetry * animation::ImageRotation::FramesPerSecond));
    }

    // The factory alert is an action sheet with a single default action titled "确定".
    void factoryAlertIsSheetWithOneConfirmAction() {
        std::unique_ptr<platform::ui::AlertController> alert(
            util::Factory::alertViewWithTitle(QStringLiteral("提示"), QStringLiteral("设备离线")));
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("设备离线"));
        QCOMPARE(alert->preferredStyle(), platform::ui::AlertControllerStyle::ActionSheet);
        QCOMPARE(alert->actions().size(), 1);
        QCOMPARE(alert->actions().first()->title(), QStringLiteral("确定"));
        QCOMPARE(alert->actions().first()->style(), platform::ui::AlertActionStyle::Default);
    }
};

QTEST_MAIN(TestViewHelpers)
#include "tst_ViewHelpers.moc"
