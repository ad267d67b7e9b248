/*
 * Paints the rounded box. Each setter repaints only when its value changes. paintEvent fills the
 * rounded widget rectangle with the frosted white layer when the style is Blur, then with the
 * colour on top.
 */
#include "ui/overlay/LumoBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

namespace splitac::overlay {

LumoBackgroundView::LumoBackgroundView(QWidget *parent)
    : QWidget(parent)
    , color_(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.6f)) {
    // The widget paints no background of its own before paintEvent, so only the rounded path is
    // filled.
    setAttribute(Qt::WA_NoSystemBackground);
}

void LumoBackgroundView::setStyle(LumoBackgroundStyle style) {
    if (style == style_)
        return;
    style_ = style;
    update();
}

void LumoBackgroundView::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void LumoBackgroundView::setCornerRadius(double radius) {
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    update();
}

void LumoBackgroundView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    if (style_ == LumoBackgroundStyle::Blur) {
        // No real blur on widgets: a light frosted fill under the colour keeps the box readable
        // over any content.
        painter.fillPath(shape, QColor(255, 255, 255, 90));
    }
    // A fully transparent colour skips the second fill, so a transparent solid box draws nothing
    // at all.
    if (color_.alpha() > 0)
        painter.fillPath(shape, color_);
}

} // namespace splitac::overlay
