#pragma once

#include <QString>

namespace splitac::platform::ui {
class AlertController;
}

namespace splitac::util {

// Ready-made alerts.
class Factory final {
public:
    Factory() = delete;
    // An action sheet with title, content as its message and one default action "确定" that
    // takes the alert off the screen. The caller presents it.
    static platform::ui::AlertController *alertViewWithTitle(const QString &title,
                                                             const QString &content);
};

} // namespace splitac::util
