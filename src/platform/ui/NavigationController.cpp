/*
 * Keeps a stack of view controllers in a QStackedWidget below a NavigationBar. install and
 * popViewControllerAnimated both change stack_ and then call showTop. showTop loads the top
 * screen's view if needed, makes it the current page and hands its navigation item to the bar.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <QAbstractButton>

#include <QStackedWidget>
#include <QVBoxLayout>

namespace splitac::platform::ui {

NavigationController::NavigationController(ViewController *root, QWidget *parent)
    : ViewController(parent)
    , bar_(new NavigationBar(this))
    , pages_(new QStackedWidget(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(pages_, 1);
    if (root)
        install(root);
}

NavigationController::~NavigationController() = default;

void NavigationController::pushViewController(ViewController *controller, bool animated) {
    install(controller);
    emit didPush(controller, animated);
}

ViewController *NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() < 2)
        return nullptr;
    ViewController *top = stack_.takeLast();
    pages_->removeWidget(top);
    top->hide();
    // deleteLater, not delete, keeps the returned pointer and the didPop argument valid until
    // control returns to the event loop.
    top->deleteLater();
    showTop();
    emit didPop(top, animated);
    return top;
}

void NavigationController::install(ViewController *controller) {
    controller->setNavigationController(this);
    stack_.append(controller);
    pages_->addWidget(controller);
    showTop();
}

void NavigationController::showTop() {
    ViewController *top = topViewController();
    if (!top)
        return;
    top->loadViewIfNeeded();
    pages_->setCurrentWidget(top);
    bar_->setItem(top->navigationItem());
}

bool NavigationController::goBack() {
    ViewController *top = topViewController();
    if (stack_.size() < 2 || !top || top->presentedViewController())
        return false;
    // The first visible, enabled button among the left items is clicked, so the screen's own back
    // handling runs. Items without a button as their view are passed over.
    for (BarButtonItem *item : top->navigationItem()->leftBarButtonItems()) {
        if (auto *button = qobject_cast<QAbstractButton *>(item->customView());
            button && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    popViewControllerAnimated(true);
    return true;
}

} // namespace splitac::platform::ui
