#pragma once

#include "control/ControlSession.h"
#include "net/http/ChecksumEndpoint.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace splitac::history {
class HistoryStore;
}
namespace splitac::platform {
class UserDefaults;
}
namespace splitac::platform::ui {
class Window;
}
namespace splitac::registry {
class DeviceListModel;
class EquipmentViewController;
} // namespace splitac::registry

namespace splitac::app {

// Loads the device list and builds the window with the navigation stack whose root is the list
// screen; opening a row pushes that unit's control panel.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(platform::UserDefaults &defaults,
                         net::ChecksumEndpoint checksumService = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Whether the list screen probes the network when it first appears (on unless set before
    // launch; a screenshot run leaves it off).
    void setProbesNetwork(bool probe) { probesNetwork_ = probe; }
    // Whether the app keeps the measurement history beside the device list (on unless set before
    // launch; benchmarks compare with it off).
    void setKeepsHistory(bool keep) { keepsHistory_ = keep; }
    // Faster polling, a shorter reply time-out (and command lifetime) for the panels this app
    // opens: for tests, soak runs and the scripted demo tour only.
    void setPanelTimingForTesting(
        std::chrono::milliseconds pollInterval, std::chrono::milliseconds replyTimeout,
        std::chrono::milliseconds commandLifetime = control::ControlSession::CommandLifetime) {
        panelTiming_ = {pollInterval, replyTimeout, commandLifetime};
    }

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
    registry::DeviceListModel *deviceList() const { return deviceList_.get(); }
    // The measurement history beside the device list, opened by the first call (closed when it
    // could not be opened; none when it is not kept).
    history::HistoryStore *history();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::UserDefaults &defaults_;
    net::ChecksumEndpoint checksumService_;
    bool probesNetwork_ = true;
    bool keepsHistory_ = true;
    struct PanelTiming {
        std::chrono::milliseconds pollInterval;
        std::chrono::milliseconds replyTimeout;
        std::chrono::milliseconds commandLifetime;
    };
    std::optional<PanelTiming> panelTiming_;
    // Opens the history and says once, on the window, when it cannot be kept.
    void openHistory();

    std::unique_ptr<registry::DeviceListModel> deviceList_;
    std::unique_ptr<history::HistoryStore> history_;
    bool historyOpened_ = false;
    std::unique_ptr<platform::ui::Window> window_;
    registry::EquipmentViewController *listScreen_ = nullptr; // owned by the window
};

} // namespace splitac::app
