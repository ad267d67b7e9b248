#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Timed messages on the last window (or a given view).
namespace splitac::overlay::tarn {

// Text only; hides after the given whole number of seconds.
void showOnlyText(const QString &text, qint64 durationSeconds);
// Spinner with the text; hides after the given whole number of seconds.
void showMessage(const QString &text, qint64 durationSeconds);
// The overlay icon "LumoProgressHUD.bundle/<iconName>" above the text; hides after 0.7 s.
void show(const QString &text, const QString &iconName, QWidget *view);

} // namespace splitac::overlay::tarn
