#pragma once

#include "platform/ui/ViewController.h"

#include <QList>

class QStackedWidget;

namespace splitac::platform::ui {

class NavigationBar;

// A stack of screens under one navigation bar; the top screen is shown and its navigation item
// fills the bar. Popped screens are destroyed.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    // Installs root as the first screen directly (not through pushViewController).
    explicit NavigationController(ViewController *root, QWidget *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const { return stack_; }
    ViewController *topViewController() const { return stack_.isEmpty() ? nullptr : stack_.last(); }
    NavigationBar *navigationBar() const { return bar_; }

    virtual void pushViewController(ViewController *controller, bool animated);
    // Pops the top screen unless it is the root; answers the popped screen (already scheduled for
    // destruction) or nullptr.
    ViewController *popViewControllerAnimated(bool animated);
    // What Esc does: the top screen's back action (its left bar button, so the screen leaves as
    // the button makes it), or a plain pop when it has none. Nothing on the root screen, or while
    // a screen is presented over the top one. True when it went back.
    bool goBack();

signals:
    void didPush(splitac::platform::ui::ViewController *controller, bool animated);
    void didPop(splitac::platform::ui::ViewController *controller, bool animated);

private:
    void install(ViewController *controller);
    void showTop();

    NavigationBar *bar_;
    QStackedWidget *pages_;
    QList<ViewController *> stack_;
};

} // namespace splitac::platform::ui
