#include "platform/ui/Window.h"

#include "platform/ui/ViewController.h"

namespace splitac::platform::ui {

Window::Window(QWidget *parent)
    : QWidget(parent) {
    resize(PhoneSize);
    setMinimumSize(320, 480);
}

void Window::setRootViewController(ViewController *controller) {
    delete root_.data();
    root_ = controller;
    controller->setParent(this);
    controller->setGeometry(rect());
    controller->show();
}

ViewController *Window::rootViewController() const {
    return root_;
}

void Window::makeKeyAndVisible() {
    show();
    raise();
    activateWindow();
}

void Window::bringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    makeKeyAndVisible();
}

void Window::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (root_)
        root_->setGeometry(rect());
}

} // namespace splitac::platform::ui
