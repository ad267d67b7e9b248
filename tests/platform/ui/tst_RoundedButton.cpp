/*
 * Checks how RoundedButton paints by grabbing its window into an image and reading single pixels,
 * and counts paint events to see which setters repaint. The window's stylesheet gives a known grey
 * behind the button, so pixels outside the rounded outline can be told from the button's own fill.
 */
#include "platform/ui/RoundedButton.h"

#include <QTest>

using namespace splitac;
using platform::ui::RoundedButton;

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // The test resets this to 0 once the first show has painted.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returns false, so the paint event still reaches the button.
        return false;
    }
};

} // namespace

class TestRoundedButton : public QObject {
    Q_OBJECT
private slots:
    void showsItsBackgroundInsideTheRoundedOutline_data() {
        QTest::addColumn<QColor>("background");
        QTest::newRow("active") << QColor(69, 211, 251);
        QTest::newRow("inactive") << QColor(152, 152, 152);
    }
    void showsItsBackgroundInsideTheRoundedOutline() {
        QFETCH(QColor, background);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: rgb(233, 233, 233);"));
        auto *button = new RoundedButton(&window);
        button->setGeometry(10, 10, 64, 64);
        // A radius of 30 on a 64-pixel square leaves a short straight top edge around x = 32,
        // where the outline colour is read. The pixel one in from the corner lies outside the
        // curve.
        button->setCornerRadius(30);
        button->setColors(background, Qt::white);
        window.resize(100, 100);
        const QImage picture = window.grab().toImage();
        // The middle (away from the title) is the background, the straight part of the outline
        // is the outline's grey, and the corner outside the rounding shows what is behind.
        QCOMPARE(picture.pixelColor(10 + 32, 10 + 6), background);
        QCOMPARE(picture.pixelColor(10 + 32, 10), RoundedButton::OutlineColor);
        QCOMPARE(picture.pixelColor(10 + 1, 10 + 1), QColor(233, 233, 233));
    }

    void aLookShownBeforeIsDrawnTheSameAgain() {
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: rgb(233, 233, 233);"));
        auto *button = new RoundedButton(&window);
        button->setGeometry(10, 10, 90, 40);
        button->setCornerRadius(15);
        button->setText(QStringLiteral("制冷"));
        window.resize(110, 60);
        const QColor active(69, 211, 251);
        button->setColors(active, Qt::white);
        const QImage first = window.grab().toImage();
        // Eight pixels in from the left at mid height is inside the fill and clear of the title
        // text.
        QCOMPARE(first.pixelColor(10 + 8, 10 + 20), active);
        // Cleared, as a mode button that is not the current mode, then active again.
        button->setColors(Qt::transparent, QColor(90, 90, 90));
        // A transparent background shows the window's grey through the button.
        QCOMPARE(window.grab().toImage().pixelColor(10 + 8, 10 + 20), QColor(233, 233, 233));
        button->setColors(active, Qt::white);
        // Restoring the colours must give an image equal pixel for pixel to the first grab.
        QCOMPARE(window.grab().toImage(), first);
        // Another size is drawn at that size.
        button->resize(60, 40);
        // At 60 wide, window x = 62 is still fill, while x = 92 (inside the old 90-pixel width)
        // now shows the window's grey.
        const QImage narrower = window.grab().toImage();
        QCOMPARE(narrower.pixelColor(10 + 60 - 8, 10 + 20), active);
        QCOMPARE(narrower.pixelColor(10 + 90 - 8, 10 + 20), QColor(233, 233, 233));
    }

    void aColourItShowsAlreadyRepaintsNothing() {
        RoundedButton button;
        button.resize(58, 30);
        button.setColors(QColor(69, 211, 251), Qt::white);
        PaintCounter counter;
        button.installEventFilter(&counter);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTRY_VERIFY(counter.paints > 0); // shown once
        // Flushes any pending paint before counting starts.
        QCoreApplication::processEvents();
        counter.paints = 0;

        // Setting the colours and corner radius the button already has must not cause a paint.
        button.setColors(QColor(69, 211, 251), Qt::white);
        button.setCornerRadius(button.cornerRadius());
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        button.setColors(Qt::transparent, QColor(90, 90, 90));
        // A real change paints exactly once.
        QTRY_COMPARE(counter.paints, 1);
        QCOMPARE(button.backgroundColor(), QColor(Qt::transparent));
        QCOMPARE(button.titleColor(), QColor(90, 90, 90));
    }
};

QTEST_MAIN(TestRoundedButton)
#include "tst_RoundedButton.moc"
