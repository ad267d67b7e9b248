#pragma once

namespace splitac::platform::ui {
class ViewController;
}

namespace splitac::registry {

// Tells the user that the network is down: an alert with no title, "你的网络出现问题,请检查网络!"
// and one cancel-style button "我知道了" that only closes it, presented from screen.
void presentOfflineAlert(platform::ui::ViewController &screen);

} // namespace splitac::registry
