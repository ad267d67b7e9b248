#pragma once

#include <QObject>

#include <memory>

namespace splitac::platform {
class UserDefaults;
}
namespace splitac::platform::ui {
class Window;
}
namespace splitac::registry {
class EquipmentViewController;
}

namespace splitac::app {

// Builds the window with the navigation stack whose root is the device list.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~AppDelegate() override;

    bool applicationDidFinishLaunching();
    // The list is written through at every change, so nothing is saved at these points.
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationDidBecomeActive() {}
    void applicationWillTerminate() {}

    platform::ui::Window *window() const { return window_.get(); }
    // The root of the navigation stack (after launch).
    registry::EquipmentViewController *listScreen() const { return listScreen_; }

private:
    platform::UserDefaults &defaults_;
    std::unique_ptr<platform::ui::Window> window_;
    registry::EquipmentViewController *listScreen_ = nullptr; // owned by the window
};

} // namespace splitac::app
