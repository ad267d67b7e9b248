/*
 * Builds bottom text toasts, error and success marks, spinners and icon overlays on a view or the
 * key window, all through build. build adds a new self-removing overlay with a square bezel, a
 * localized label and details, an optional cancel button and an optional custom icon. The public
 * functions pick the mode, icon and dimming, then either schedule an animated hide or return the
 * overlay for the caller to hide. An overlay with a cancel button is never timed. The hide helpers
 * act on the topmost overlay of the key window.
 */
#include "ui/overlay/LumoProgressHUDToast.h"

#include "platform/DeferredCalls.h"
#include "ui/overlay/LumoImageView.h"
#include "ui/overlay/LumoImages.h"
#include "ui/overlay/LumoKeyWindow.h"
#include "ui/overlay/LumoProgressHUDRoundedButton.h"

#include <QCoreApplication>
#include <QLabel>

namespace splitac::overlay::toast {

namespace {

// Seconds each kind stays up before its animated hide.
constexpr double kTextOnlyDelay = 2.0;
constexpr double kErrorDelay = 2.0;
constexpr double kSuccessDelay = 1.0;
constexpr double kIconDelay = 2.0;
// Far beyond any screen: the layout pins the bezel to the bottom edge, margin above it.
constexpr double kBottomOffset = 1000000.0;

// Empty text stays empty without a lookup. Other text is translated in the LumoProgressHUD
// context, and Qt returns the source text when no translation exists.
QString localized(const QString &text) {
    if (text.isEmpty())
        return {};
    return QCoreApplication::translate("LumoProgressHUD", text.toUtf8().constData());
}

QImage bundleTemplateIcon(const QString &name) {
    return LumoImages::imageNamed(QStringLiteral("LumoProgressHUD.bundle/%1").arg(name));
}

LumoProgressHUD *build(const QString &message, const QString &details, QWidget *view,
                       const QImage &icon, bool templateIcon, bool dimBackground,
                       LumoProgressHUDMode mode, const QString &cancelButtonName) {
    // A null view means the key window.
    QWidget *target = view ? view : LumoKeyWindow::keyWindow();
    if (!target)
        return nullptr; // nowhere to show it
    LumoProgressHUD *hud = LumoProgressHUD::showHUDAddedTo(target, true);
    hud->setMode(mode);
    hud->setDimBackground(dimBackground);
    hud->label()->setText(localized(message));
    hud->setSquare(true);
    hud->detailsLabel()->setText(localized(details));
    // Connecting clicked is also what gives the button a nonzero sizeHint, so with no name the
    // button takes no room.
    if (!cancelButtonName.isEmpty()) {
        hud->button()->setText(localized(cancelButtonName));
        // Hides this overlay (on the key window that is the topmost one, as cancelLoad does).
        QObject::connect(hud->button(), &QAbstractButton::clicked, hud, [hud] {
            // Removal is set again in case a caller turned it off on the returned overlay. Passing
            // hud as the connection's context drops the connection when the overlay is destroyed.
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hideAnimated(true);
        });
    }
    // Only a non-null icon becomes the custom view, owned by the overlay from here on.
    if (!icon.isNull())
        hud->setCustomView(new LumoImageView(icon, templateIcon));
    hud->setNeedsLayout();
    return hud;
}

// The null check is needed because build returns null when there is no target.
void hideAfter(LumoProgressHUD *hud, double seconds) {
    if (hud)
        hud->hideAnimated(true, seconds);
}

} // namespace

LumoProgressHUD *show(const QString &message, const QString &details, QWidget *view,
                      const QImage &icon, bool dimBackground, LumoProgressHUDMode mode,
                      const QString &cancelButtonName) {
    return build(message, details, view, icon, false, dimBackground, mode, cancelButtonName);
}

// ---- text only ----

void showTextOnlyMessage(const QString &message) {
    showTextOnlyMessage(message, QString());
}

void showTextOnlyMessage(const QString &message, const QString &details) {
    showTextOnlyMessage(message, details, false, QString());
}

void showTextOnlyMessage(const QString &message, const QString &details, bool dimBackground,
                         const QString &cancelButtonName) {
    loadShowTextOnlyMessage(message, details, nullptr, dimBackground, cancelButtonName);
}

LumoProgressHUD *loadShowTextOnlyMessage(const QString &message, const QString &details,
                                         QWidget *view, bool dimBackground,
                                         const QString &cancelButtonName) {
    LumoProgressHUD *hud = build(message, details, view, QImage(), false, dimBackground,
                                 LumoProgressHUDMode::Text, cancelButtonName);
    if (!hud)
        return nullptr;
    hud->setOffset(QPointF(0.0, kBottomOffset));
    // With a cancel button the toast stays until clicked or hidden; without one it hides after two
    // seconds.
    if (cancelButtonName.isEmpty())
        hideAfter(hud, kTextOnlyDelay);
    return hud;
}

// ---- error and success ----

void showError(const QString &message) {
    showError(message, nullptr, false);
}

void showError(const QString &message, bool dimBackground) {
    showError(message, nullptr, dimBackground);
}

// The bundle's error image is drawn as a template icon and hidden after two seconds. It returns
// null when nothing could be shown.
LumoProgressHUD *showError(const QString &message, QWidget *view, bool dimBackground) {
    LumoProgressHUD *hud =
        build(message, QString(), view, bundleTemplateIcon(QStringLiteral("error.png")), true,
              dimBackground, LumoProgressHUDMode::CustomView, QString());
    hideAfter(hud, kErrorDelay);
    return hud;
}

void showSuccess(const QString &message) {
    showSuccess(message, nullptr, false);
}

void showSuccess(const QString &message, bool dimBackground) {
    showSuccess(message, nullptr, dimBackground);
}

// The same as showError, but with the Checkmark image and a one-second delay.
LumoProgressHUD *showSuccess(const QString &message, QWidget *view, bool dimBackground) {
    LumoProgressHUD *hud =
        build(message, QString(), view, bundleTemplateIcon(QStringLiteral("Checkmark.png")), true,
              dimBackground, LumoProgressHUDMode::CustomView, QString());
    hideAfter(hud, kSuccessDelay);
    return hud;
}

// ---- indeterminate ----

void showMessage(const QString &message) {
    showMessage(message, QString());
}

void showMessage(const QString &message, const QString &details) {
    showMessage(message, details, false);
}

void showMessage(const QString &message, const QString &details, bool dimBackground) {
    showMessage(message, details, nullptr, dimBackground);
}

// Never timed: the spinner stays until the caller or the hide helpers remove it.
LumoProgressHUD *showMessage(const QString &message, const QString &details, QWidget *view,
                             bool dimBackground) {
    return build(message, details, view, QImage(), false, dimBackground,
                 LumoProgressHUDMode::Indeterminate, QString());
}

// An empty message localizes to an empty label, leaving the spinner alone.
void showIndeterminate() {
    showMessage(QString());
}

// The same as showMessage, but with an optional cancel button; neither hides on its own.
LumoProgressHUD *loadShowMessage(const QString &message, const QString &details, QWidget *view,
                                 bool dimBackground, const QString &cancelButtonName) {
    return build(message, details, view, QImage(), false, dimBackground,
                 LumoProgressHUDMode::Indeterminate, cancelButtonName);
}

// ---- icon ----

LumoProgressHUD *showIcon(const QImage &icon, const QString &message, const QString &details,
                          QWidget *view, bool dimBackground, const QString &cancelButtonName) {
    // The icon is used as given, not as a template. It hides after two seconds unless a cancel
    // button was asked for.
    LumoProgressHUD *hud = build(message, details, view, icon, false, dimBackground,
                                 LumoProgressHUDMode::CustomView, cancelButtonName);
    if (cancelButtonName.isEmpty())
        hideAfter(hud, kIconDelay);
    return hud;
}

void showIcon(const QImage &icon) {
    showIcon(icon, QString());
}

void showIcon(const QImage &icon, const QString &message) {
    showIcon(icon, message, QString(), nullptr, false, QString());
}

void showIcon(const QImage &icon, const QString &message, const QString &cancelButtonName) {
    showIcon(icon, message, QString(), nullptr, false, cancelButtonName);
}

void showIcon(const QImage &icon, const QString &message, const QString &details,
              bool dimBackground) {
    showIcon(icon, message, details, nullptr, dimBackground, QString());
}

// ---- hiding ----

void hideHUDForView(QWidget *view) {
    LumoProgressHUD::hideHUDForView(view, true);
}

void hideHUD() {
    hideHUDForView(nullptr);
}

// Only animated is captured, so whichever overlay is topmost on the key window after delaySeconds
// is hidden. That may not be the one up now, and with none the call does nothing.
void hideAnimated(bool animated, double delaySeconds) {
    // Aimed at the application object: the overlay to hide is looked up when the time comes.
    platform::DeferredCalls::perform(
        qApp, delaySeconds, [animated] { LumoProgressHUD::hideHUDForView(nullptr, animated); });
}

// Hides the key window's topmost overlay, animated, whichever helper showed it.
void cancelLoad() {
    hideHUD();
}

} // namespace splitac::overlay::toast
