/*
 * Puts the colour in the view's palette Window role and turns on auto-fill, so Qt paints it behind
 * the view.
 */
#include "platform/ui/BackgroundFill.h"

#include <QPalette>
#include <QWidget>

namespace splitac::platform::ui {

void fillBackground(QWidget *view, const QColor &color) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

} // namespace splitac::platform::ui
