#include "platform/ui/AlertController.h"
#include "util/ui/BriskVerticalButton.h"
#include "util/ui/Factory.h"
#include "util/ui/FontTarnAdd.h"
#include "util/ui/ImageViewAnimation.h"
#include "util/ui/ViewPosition.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace splitac;

class TestViewHelpers : public QObject {
    Q_OBJECT
private slots:
    void settersReplaceOnlyTheirPart() {
        QWidget parent;
        QWidget view(&parent);
        view.setGeometry(0, 10, 20, 20); // centred at (10, 20)
        position::setCenterX(&view, 5);
        QCOMPARE(QPointF(position::centerX(&view), position::centerY(&view)), QPointF(5, 20));
        QCOMPARE(position::size(&view), QSizeF(20, 20));

        position::setX(&view, 7);
        QCOMPARE(view.geometry(), QRect(7, 10, 20, 20));
        position::setHeight(&view, 40);
        QCOMPARE(view.geometry(), QRect(7, 10, 20, 40));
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
        QVERIFY(bold.bold() && !bold.italic());
        QCOMPARE(bold.pointSizeF(), 13.5);
        QCOMPARE(bold.family(), base.family());
        const QFont boldItalic = tarnadd::fontWithBoldItalic(QFont());
        QVERIFY(boldItalic.bold() && boldItalic.italic());
    }

    void rotationTurnsImageAndStopsAtOnce() {
        QPixmap arrow(40, 40);
        arrow.fill(Qt::white);
        QPainter(&arrow).fillRect(QRect(15, 0, 10, 20), Qt::black); // points up
        QLabel fan;
        fan.setPixmap(arrow);
        fan.show();
        const QImage upright = arrow.toImage();

        animation::rotate360Degree(&fan, 0.2);
        QVERIFY(animation::isRotating(&fan));
        // Some frame shows the image turned away from upright.
        QTRY_VERIFY_WITH_TIMEOUT(fan.pixmap().toImage() != upright, 3000);

        animation::endRotation(&fan);
        QVERIFY(!animation::isRotating(&fan));
        QCOMPARE(fan.pixmap().toImage(), upright);
        QTest::qWait(100);
        QCOMPARE(fan.pixmap().toImage(), upright); // no frame arrives after the stop
    }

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
