#include "platform/ui/Window.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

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

void Window::keyPressEvent(QKeyEvent *event) {
    // Return and Enter press the focused button, as Space does (a button outside a dialog leaves
    // them to its window).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            button && button->isEnabled() && button->window() == this) {
            button->click();
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (auto *navigation = qobject_cast<NavigationController *>(root_.data());
            navigation && navigation->goBack()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace splitac::platform::ui
