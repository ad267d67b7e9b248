/*
 * Puts short messages on a view, or on the last window when the view is null. show lays an image
 * from the overlay's images above the text and hides it, animated, after kIconDelay seconds.
 * showMessage instead leaves a spinner up for the caller to hide. Each call adds a new overlay
 * through showHUDAddedTo, so it removes itself once hidden.
 */
#include "ui/overlay/LumoProgressHUDBrief.h"

#include "ui/overlay/LumoImageView.h"
#include "ui/overlay/LumoImages.h"
#include "ui/overlay/LumoKeyWindow.h"

#include <QLabel>

namespace splitac::overlay::brief {

namespace {
constexpr double kIconDelay = 0.7;
} // namespace

void show(const QString &text, const QString &iconName, QWidget *view) {
    // With neither a view nor a last window, nothing is shown and nothing is scheduled.
    QWidget *target = view ? view : LumoKeyWindow::lastWindow();
    if (!target)
        return;
    LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(target, true);
    hud->label()->setText(text);
    hud->setCustomView(new LumoImageView(LumoImages::imageNamed(iconName)));
    hud->setMode(LumoProgressHUDMode::CustomView);
    hud->setNeedsLayout();
    hud->hideAnimated(true, kIconDelay);
}

void showSuccess(const QString &text, QWidget *view) {
    show(text, QStringLiteral("success.png"), view);
}

void showError(const QString &text, QWidget *view) {
    show(text, QStringLiteral("error.png"), view);
}

// The overlay is returned without a timed hide, so the caller must hide it; null means there was
// nowhere to show it.
LumoProgressHUD *showMessage(const QString &text, QWidget *view) {
    QWidget *target = view ? view : LumoKeyWindow::lastWindow();
    if (!target)
        return nullptr;
    LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(target, true);
    hud->label()->setText(text);
    hud->setMode(LumoProgressHUDMode::Indeterminate);
    hud->setDimBackground(false);
    hud->setNeedsLayout();
    return hud;
}

} // namespace splitac::overlay::brief
