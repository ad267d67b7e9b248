#pragma once

#include "ui/overlay/LumoProgressHUD.h"

#include <QImage>
#include <QString>

class QWidget;

// One-call messages on the key window (or a given view): text-only notes at the bottom, success
// and error marks, indeterminate progress with an optional cancel button. Texts go through the
// translation lookup (context "LumoProgressHUD"); a text without translation shows as given.
// Operations that return an overlay return null when there is no view to put it on.
namespace splitac::overlay::toast {

// The shared builder: shows an overlay on view (the key window when null) with the given mode,
// texts, optional icon and optional cancel button, square bezel.
LumoProgressHUD *show(const QString &message, const QString &details, QWidget *view,
                      const QImage &icon, bool dimBackground, LumoProgressHUDMode mode,
                      const QString &cancelButtonName);

// Text only, at the bottom of the view; hides after 2 s unless a cancel button was asked for.
void showTextOnlyMessage(const QString &message);
void showTextOnlyMessage(const QString &message, const QString &details);
void showTextOnlyMessage(const QString &message, const QString &details, bool dimBackground,
                         const QString &cancelButtonName);
LumoProgressHUD *loadShowTextOnlyMessage(const QString &message, const QString &details,
                                         QWidget *view, bool dimBackground,
                                         const QString &cancelButtonName);

// Error mark above the text, centred; hides after 2 s.
void showError(const QString &message);
void showError(const QString &message, bool dimBackground);
LumoProgressHUD *showError(const QString &message, QWidget *view, bool dimBackground);

// Check mark above the text, centred; hides after 1 s.
void showSuccess(const QString &message);
void showSuccess(const QString &message, bool dimBackground);
LumoProgressHUD *showSuccess(const QString &message, QWidget *view, bool dimBackground);

// Spinner with text; stays until hidden.
void showMessage(const QString &message);
void showMessage(const QString &message, const QString &details);
void showMessage(const QString &message, const QString &details, bool dimBackground);
LumoProgressHUD *showMessage(const QString &message, const QString &details, QWidget *view,
                             bool dimBackground);
void showIndeterminate();
LumoProgressHUD *loadShowMessage(const QString &message, const QString &details, QWidget *view,
                                 bool dimBackground, const QString &cancelButtonName);

// The caller's image above the text; hides after 2 s unless a cancel button was asked for.
LumoProgressHUD *showIcon(const QImage &icon, const QString &message, const QString &details,
                          QWidget *view, bool dimBackground, const QString &cancelButtonName);
void showIcon(const QImage &icon);
void showIcon(const QImage &icon, const QString &message);
void showIcon(const QImage &icon, const QString &message, const QString &cancelButtonName);
void showIcon(const QImage &icon, const QString &message, const QString &details,
              bool dimBackground);

// Hide the topmost overlay of view (the key window when null), animated.
void hideHUDForView(QWidget *view);
void hideHUD();
// hideHUD after delaySeconds, animated or at once.
void hideAnimated(bool animated, double delaySeconds);
void cancelLoad();

} // namespace splitac::overlay::toast
