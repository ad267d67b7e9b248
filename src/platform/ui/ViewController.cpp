/*
 * Implements the screen base class: a view-did-load hook that runs lazily, and modal presentation
 * over the hosting window. Presenting moves the presented screen onto the window and links the two
 * screens through guarded pointers. It also filters the window's resize events so the presented
 * screen keeps covering the window. Dismissing unlinks the screens, hides the presented one and
 * schedules its deletion.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QEvent>

namespace splitac::platform::ui {

ViewController::ViewController(QWidget *parent)
    : QWidget(parent)
    , navigationItem_(new NavigationItem(this)) {}

ViewController::~ViewController() = default;

NavigationController *ViewController::navigationController() const {
    return navigationController_;
}

void ViewController::setNavigationController(NavigationController *controller) {
    navigationController_ = controller;
}

void ViewController::loadViewIfNeeded() {
    if (viewLoaded_)
        return;
    // The flag is set before viewDidLoad runs, so a show or loadViewIfNeeded call made from inside
    // the hook does not run it a second time.
    viewLoaded_ = true;
    viewDidLoad();
}

void ViewController::showEvent(QShowEvent *event) {
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void ViewController::presentViewController(ViewController *controller, bool animated,
                                           std::function<void()> completion) {
    Q_UNUSED(animated);
    // window() is the top-level widget, so a screen presented from one nested inside a navigation
    // stack still covers the whole window.
    QWidget *host = window();
    controller->setParent(host);
    controller->presenting_ = this;
    presented_ = controller;
    controller->setGeometry(host->rect());
    host->installEventFilter(controller);
    controller->loadViewIfNeeded();
    controller->show();
    controller->raise();
    controller->setFocus();
    if (completion)
        completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    Q_UNUSED(animated);
    // Clears the presenter's link only while it still points here, so a later presentation by the
    // same presenter is left in place.
    if (presenting_ && presenting_->presented_ == this)
        presenting_->presented_ = nullptr;
    hide();
    deleteLater();
    if (completion)
        completion();
}

void ViewController::endEditing() {
    if (QWidget *focused = window()->focusWidget())
        focused->clearFocus();
}

bool ViewController::eventFilter(QObject *watched, QEvent *event) {
    // A presented screen covers its window, also after the window is resized.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace splitac::platform::ui
