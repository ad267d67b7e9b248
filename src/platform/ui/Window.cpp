#include "platform/ui/Window.h"

#include "platform/ui/AlertController.h"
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
    // Key presses reach a focused button before its parents, so they are watched where they start.
    qApp->installEventFilter(this);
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
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (auto *navigation = qobject_cast<NavigationController *>(root_.data());
            navigation && navigation->goBack()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool Window::insideAlert(const QWidget *widget) {
    // An alert answers Return itself (its preferred action unless the user tabbed to a button).
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const AlertController *>(w))
            return true;
    }
    return false;
}

bool Window::eventFilter(QObject *watched, QEvent *event) {
    // Return and Enter press the focused button, as Space does: a button outside a dialog leaves
    // them alone. Only a key sent to the button itself counts, not one a line edit passes on.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && button && button->hasFocus() &&
            button->isEnabled() && button->window() == this && !insideAlert(button)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace splitac::platform::ui
