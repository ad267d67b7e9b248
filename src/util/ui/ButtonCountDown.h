#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

// A count-down mode for buttons (a "send again in N s" button).
namespace splitac::countdown {

// Shows "NN<countDownTitle>" on countColor for seconds ticks (N, N-1, ... 01), then "10s再次验证"
// down to "01s再次验证" on grey, then restores title on mainColor. The button is disabled
// throughout. Ticks come from a background timer every tickMs (one second normally); the button
// is changed on the GUI thread only. A new count-down on the same button replaces the old one.
void startWithTime(QAbstractButton *button, qint64 seconds, const QString &title,
                   const QString &countDownTitle, const QColor &mainColor, const QColor &countColor,
                   int tickMs = 1000);

// The background colour set by the count-down (invalid if none).
QColor backgroundColor(const QAbstractButton *button);
void setBackgroundColor(QAbstractButton *button, const QColor &color);

} // namespace splitac::countdown
