#pragma once

#include "ui/overlay/LumoProgressHUD.h"

#include <QString>

class QWidget;

// Short messages on a view or, when it is null, the last window: an icon named in the overlay's
// resources above the text for 0.7 s, or a spinner that stays.
namespace splitac::overlay::brief {

void show(const QString &text, const QString &iconName, QWidget *view);
void showSuccess(const QString &text, QWidget *view);
void showError(const QString &text, QWidget *view);
// Spinner with the text; stays until hidden. Null when there is no view.
LumoProgressHUD *showMessage(const QString &text, QWidget *view);

} // namespace splitac::overlay::brief
