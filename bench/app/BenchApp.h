#pragma once

#include "registry/DeviceList.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace splitac::app {
class AppDelegate;
}
namespace splitac::platform {
class UserDefaults;
}
namespace splitac::control {
class ControlDeviceViewController;
}
namespace splitac::history {
class HistoryStore;
}
namespace splitac::platform::ui {
class Window;
}

namespace splitac::bench {

// The app as main() builds it, over a private config folder holding one unit behind a gateway on
// 127.0.0.1, asking the given checksum service; openPanel() taps the unit's row as a person
// would.
class BenchApp final {
public:
    BenchApp(quint16 gatewayPort, const QString &station, quint16 servicePort,
             std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>>
                 panelTiming = std::nullopt,
             bool probesNetwork = false);
    ~BenchApp();
    BenchApp(const BenchApp &) = delete;
    BenchApp &operator=(const BenchApp &) = delete;

    // Without the measurement history (before launch), to measure what keeping it costs.
    void setKeepsHistory(bool keep) { keepsHistory_ = keep; }
    // False when the window never showed.
    bool launch();
    // The panel the tap opened, or nothing.
    control::ControlDeviceViewController *openPanel();
    // The app's window (after launch()).
    platform::ui::Window *window() const;
    // The app's measurement history (after launch(); none when it keeps none).
    history::HistoryStore *history() const;

    static const QString EUI;

private:
    QTemporaryDir dir_;
    registry::DeviceList units_;
    quint16 servicePort_;
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> panelTiming_;
    bool probesNetwork_;
    bool keepsHistory_ = true;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<app::AppDelegate> delegate_;
};

} // namespace splitac::bench
