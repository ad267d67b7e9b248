#pragma once

#include <QImage>
#include <QString>

namespace splitac::overlay {

// The overlay's own icons, looked up by their resource names ("LumoProgressHUD.bundle/error.png",
// "success.png", ...). The drawings are SVG; a ".png" name finds the drawing of the same stem.
class LumoImages final {
public:
    LumoImages() = delete;
    // The named icon rendered at its natural size for the screen's pixel ratio; a null image
    // when there is no such icon.
    static QImage imageNamed(const QString &name, double devicePixelRatio = 2.0);
};

} // namespace splitac::overlay
