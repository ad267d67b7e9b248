/*
 * Tests app::TarnNavigationController, the app's navigation controller, with a local Screen view
 * controller. The root screen gets no left items. Each pushed screen gets the standard pair: a -10
 * fixed space, then a 30x30 "navigationback" button that pops one screen with animation. A screen
 * may put its own items in place in viewDidLoad, and those win. The bar has a white title and a
 * background image ending in navigationBg.svg. The last test checks that the extension factories
 * itemWithTarget and itemWithTargetObj each return a spacer of the given width followed by a
 * button that calls its function.
 */
#include "app/TarnNavigationController.h"
#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace splitac;
using app::TarnNavigationController;
using platform::ui::BarButtonItem;
using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

// A screen that may put its own left items in place once its view loads.
class Screen final : public ViewController {
public:
    // With ownItemsOnLoad set, viewDidLoad installs a -8 spacer and a button whose tap counts in
    // ownActions instead of popping.
    explicit Screen(bool ownItemsOnLoad = false)
        : ownItemsOnLoad_(ownItemsOnLoad) {}
    int ownActions = 0;

protected:
    void viewDidLoad() override {
        if (ownItemsOnLoad_)
            navigationItem()->setLeftBarButtonItems(extension::itemWithTarget(
                this, [this] { ++ownActions; }, QStringLiteral("navigationback"),
                QStringLiteral("navigationback"), -8));
    }

private:
    bool ownItemsOnLoad_;
};

// Returns null when the item's custom view is missing or is not a QPushButton, which the tests
// check with QVERIFY.
QPushButton *buttonOf(BarButtonItem *item) {
    return qobject_cast<QPushButton *>(item->customView());
}

} // namespace

class TestTarnNavigationController : public QObject {
    Q_OBJECT
private slots:
    void rootHasNoBackButtonAndTheBarHasItsLook() {
        platform::ui::Window window;
        auto *navigation = new TarnNavigationController(new Screen);
        window.setRootViewController(navigation);
        window.show();
        QVERIFY(navigation->topViewController()->navigationItem()->leftBarButtonItems().isEmpty());
        QCOMPARE(navigation->navigationBar()->titleColor(), QColor(Qt::white));
        QVERIFY(platform::ui::NavigationBar::appearance().backgroundImage.endsWith(
            QStringLiteral("navigationBg.svg")));
    }

    void pushedScreenGetsTheStandardBackButtonWhichPopsOne() {
        platform::ui::Window window;
        auto *navigation = new TarnNavigationController(new Screen);
        window.setRootViewController(navigation);
        window.show();

        auto *second = new Screen;
        // Items set before the push are replaced by the standard back button.
        second->navigationItem()->setLeftBarButtonItems(
            {new BarButtonItem(BarButtonItem::SystemItem::FixedSpace)});
        navigation->pushViewController(second, true);
        auto *third = new Screen;
        navigation->pushViewController(third, true);

        const auto items = third->navigationItem()->leftBarButtonItems();
        QCOMPARE(items.size(), 2);
        QVERIFY(items[0]->isFixedSpace());
        // The standard spacer is -10 wide; a screen's own items in the next test use -8, which
        // tells the two apart.
        QCOMPARE(items[0]->width(), -10.0);
        QPushButton *back = buttonOf(items[1]);
        QVERIFY(back);
        QCOMPARE(back->size(), QSize(30, 30));
        QCOMPARE(back->property("image").toString(), QStringLiteral("navigationback"));
        QCOMPARE(back->property("highImage").toString(), QStringLiteral("navigationback"));
        // The second screen kept its standard pair after the third was pushed over it.
        QCOMPARE(second->navigationItem()->leftBarButtonItems().size(), 2);
        QVERIFY(second->navigationItem()->leftBarButtonItems()[0]->width() == -10.0);

        QSignalSpy popped(navigation, &NavigationController::didPop);
        back->click();
        QCOMPARE(popped.size(), 1);
        // The second signal argument carries the animated flag, and the back button pops with
        // animation.
        QCOMPARE(popped.first().at(1).toBool(), true); // animated
        QCOMPARE(navigation->viewControllers().size(), 2);
        QCOMPARE(navigation->topViewController(), second);
    }

    void aScreenMayReplaceTheBackButtonOnceItsViewLoads() {
        platform::ui::Window window;
        auto *navigation = new TarnNavigationController(new Screen);
        window.setRootViewController(navigation);
        auto *panel = new Screen(true);
        // The window is never shown and the push is not animated, yet the items read next are the
        // screen's own, so its viewDidLoad has already run by the end of pushViewController.
        navigation->pushViewController(panel, false);
        const auto items = panel->navigationItem()->leftBarButtonItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->width(), -8.0);
        buttonOf(items[1])->click();
        QCOMPARE(panel->ownActions, 1);
        // The stack still holds root and panel, so the tap ran the screen's action and no pop
        // happened.
        QCOMPARE(navigation->viewControllers().size(), 2); // its own action ran instead of pop
    }

    void popNeverRemovesTheRoot() {
        auto *navigation = new TarnNavigationController(new Screen);
        platform::ui::Window window;
        window.setRootViewController(navigation);
        navigation->pop();
        // With only the root on the stack, pop leaves it there.
        QCOMPARE(navigation->viewControllers().size(), 1);
    }

    // Negative, zero and positive widths must all come back unchanged as the spacer's width.
    void factoriesGiveASpacerThenAButton_data() {
        QTest::addColumn<qint64>("width");
        QTest::newRow("negative") << qint64(-8);
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("positive") << qint64(12);
    }
    void factoriesGiveASpacerThenAButton() {
        QFETCH(qint64, width);
        QObject target;
        int taps = 0;
        const auto image = extension::itemWithTarget(
            &target, [&] { ++taps; }, QStringLiteral("set"), QStringLiteral("set"), width);
        const auto title = extension::itemWithTargetObj(
            &target, [&] { ++taps; }, width, QStringLiteral("完成"), Qt::red);
        // Clicking each list's button once calls its function once, so taps ends at 2.
        for (const auto &items : {image, title}) {
            QCOMPARE(items.size(), 2);
            QVERIFY(items[0]->isFixedSpace());
            QCOMPARE(items[0]->width(), double(width));
            QVERIFY(buttonOf(items[1]));
            buttonOf(items[1])->click();
        }
        // The titled button has a fixed 70x35 size and shows the text it was given.
        QCOMPARE(buttonOf(title[1])->size(), QSize(70, 35));
        QCOMPARE(buttonOf(title[1])->text(), QStringLiteral("完成"));
        QCOMPARE(taps, 2);
        qDeleteAll(image);
        qDeleteAll(title);
    }
};

// An application object is created here, which the widgets in these tests need.
QTEST_MAIN(TestTarnNavigationController)
#include "tst_TarnNavigationController.moc"
