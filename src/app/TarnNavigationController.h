#pragma once

#include "platform/ui/NavigationController.h"

namespace splitac::app {

// The app's navigation stack: every bar has the "navigationBg" background and white titles, and
// every pushed screen gets the same image-only back button.
class TarnNavigationController final : public platform::ui::NavigationController {
    Q_OBJECT
public:
    // Sets the look of every navigation bar of the process; runs once, before the first bar.
    static void initialize();

    explicit TarnNavigationController(platform::ui::ViewController *root,
                                      QWidget *parent = nullptr);

    // Puts the standard back button on controller (replacing any left items it has) unless it is
    // the root, then pushes it.
    void pushViewController(platform::ui::ViewController *controller, bool animated) override;
    // Pops the top screen, animated; the popped screen is destroyed.
    void pop();
};

} // namespace splitac::app
