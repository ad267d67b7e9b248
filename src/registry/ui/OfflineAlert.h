#pragma once

namespace splitac::platform::ui {
class AlertController;
class ViewController;
} // namespace splitac::platform::ui

namespace splitac::registry {

// Tells the user that the network is down: an alert with no title, "你的网络出现问题,请检查网络!"
// and one cancel-style button "我知道了" that only closes it, presented from screen. Answers the
// alert (owned by the window), so a caller can tell whether it is still open.
platform::ui::AlertController *presentOfflineAlert(platform::ui::ViewController &screen);

} // namespace splitac::registry
