#pragma once

#include <QColor>

class QWidget;

namespace splitac::platform::ui {

// Gives a view a background of one colour through its palette (not a style sheet, which would
// put the view and everything in it under the style sheet style).
void fillBackground(QWidget *view, const QColor &color);

} // namespace splitac::platform::ui
