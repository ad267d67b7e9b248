/*
 * Gives the app's navigation stack its look and its back button. initialize sets the shared bar
 * appearance at most once per process. The constructor passes its root through initializedRoot, so
 * that setup happens before the base class is built. Each push onto a non-empty stack gives the
 * new screen a back button that pops the stack.
 */
#include "app/TarnNavigationController.h"

#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <mutex>

namespace splitac::app {

void TarnNavigationController::initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto &appearance = platform::ui::NavigationBar::appearance();
        appearance.backgroundImage = platform::ui::imagePath(QStringLiteral("navigationBg"));
        appearance.titleColor = Qt::white;
    });
}

namespace {
// The base class's constructor argument is evaluated before that constructor runs, so routing root
// through here is what puts initialize ahead of the base class's bar.
platform::ui::ViewController *initializedRoot(platform::ui::ViewController *root) {
    TarnNavigationController::initialize(); // before the base class makes its bar
    return root;
}
} // namespace

TarnNavigationController::TarnNavigationController(platform::ui::ViewController *root,
                                                   QWidget *parent)
    : NavigationController(initializedRoot(root), parent) {}

void TarnNavigationController::pushViewController(platform::ui::ViewController *controller,
                                                  bool animated) {
    // An empty stack means controller becomes the root, and the root has nothing to go back to.
    if (!viewControllers().isEmpty()) {
        controller->navigationItem()->setLeftBarButtonItems(extension::itemWithTarget(
            this, [this] { pop(); }, QStringLiteral("navigationback"),
            QStringLiteral("navigationback"), -10, tr("返回")));
    }
    NavigationController::pushViewController(controller, animated);
}

void TarnNavigationController::pop() {
    popViewControllerAnimated(true);
}

} // namespace splitac::app
