#pragma once

namespace splitac::overlay {

class LumoProgressHUD;

// Told when an overlay has been hidden. The overlay does not own its delegate.
class LumoProgressHUDDelegate {
public:
    virtual ~LumoProgressHUDDelegate() = default;
    virtual void hudWasHidden(LumoProgressHUD * /*hud*/) {}
};

} // namespace splitac::overlay
