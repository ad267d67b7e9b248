/*
 * Shows timed messages. showOnlyText and showMessage both go through showTimed on the last window,
 * in text or spinner mode, and hide after a whole number of seconds. show puts a bundle image over
 * the text on a view or the last window and hides after kIconDelay. Every overlay comes from
 * showHUDAddedTo, so it removes itself once hidden.
 */
#include "ui/overlay/LumoProgressHUDTarn.h"

#include "ui/overlay/LumoImageView.h"
#include "ui/overlay/LumoImages.h"
#include "ui/overlay/LumoKeyWindow.h"
#include "ui/overlay/LumoProgressHUD.h"

#include <QLabel>

namespace splitac::overlay::tarn {

namespace {

constexpr double kIconDelay = 0.7;

void showTimed(const QString &text, LumoProgressHUDMode mode, qint64 durationSeconds) {
    // Always the last window, whatever is focused; with no window, nothing is shown.
    QWidget *target = LumoKeyWindow::lastWindow();
    if (!target)
        return;
    LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(target, true);
    hud->setMode(mode);
    hud->label()->setText(text);
    hud->setNeedsLayout();
    // The whole seconds become the hide delay; 0 starts the hide at once.
    hud->hideAnimated(true, double(durationSeconds));
}

} // namespace

void showOnlyText(const QString &text, qint64 durationSeconds) {
    showTimed(text, LumoProgressHUDMode::Text, durationSeconds);
}

void showMessage(const QString &text, qint64 durationSeconds) {
    showTimed(text, LumoProgressHUDMode::Indeterminate, durationSeconds);
}

void show(const QString &text, const QString &iconName, QWidget *view) {
    QWidget *target = view ? view : LumoKeyWindow::lastWindow();
    if (!target)
        return;
    LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(target, true);
    hud->label()->setText(text);
    // Icon names are looked up relative to LumoProgressHUD.bundle.
    hud->setCustomView(new LumoImageView(
        LumoImages::imageNamed(QStringLiteral("LumoProgressHUD.bundle/%1").arg(iconName))));
    hud->setMode(LumoProgressHUDMode::CustomView);
    hud->setNeedsLayout();
    hud->hideAnimated(true, kIconDelay);
}

} // namespace splitac::overlay::tarn
