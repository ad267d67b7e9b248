#pragma once

class QWidget;

namespace splitac::overlay {

// Finds the windows that the message shortcuts put their overlays on.
class LumoKeyWindow final {
public:
    LumoKeyWindow() = delete;
    // The key window: the active window, else the first visible top-level widget; null if none.
    static QWidget *keyWindow();
    // The last visible top-level widget in creation order; null if none.
    static QWidget *lastWindow();
};

} // namespace splitac::overlay
