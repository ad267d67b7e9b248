/*
 * Does the fade and zoom as a graphics effect. The setters store a value and ask for a redraw. The
 * bounding rect grows with scales above 1 so the enlarged drawing is not clipped, and draw picks
 * the cheapest way to paint the source.
 */
#include "ui/overlay/LumoFadeZoomEffect.h"

#include <QPainter>

namespace splitac::overlay {

LumoFadeZoomEffect::LumoFadeZoomEffect(QObject *parent)
    : QGraphicsEffect(parent) {}

void LumoFadeZoomEffect::setOpacity(double opacity) {
    // Opacity is clamped to 0..1, while scale is taken as given.
    opacity = qBound(0.0, opacity, 1.0);
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

void LumoFadeZoomEffect::setScale(double scale) {
    if (scale == scale_)
        return;
    scale_ = scale;
    // A changed scale changes boundingRectFor, so Qt is told before the redraw is requested.
    updateBoundingRect();
    update();
}

QRectF LumoFadeZoomEffect::boundingRectFor(const QRectF &sourceRect) const {
    if (scale_ <= 1.0)
        return sourceRect;
    // At scale 1.5, a 100-wide source grows by 25 on each side.
    const double dx = sourceRect.width() * (scale_ - 1.0) / 2.0;
    const double dy = sourceRect.height() * (scale_ - 1.0) / 2.0;
    return sourceRect.adjusted(-dx, -dy, dx, dy);
}

void LumoFadeZoomEffect::draw(QPainter *painter) {
    if (opacity_ <= 0.0)
        return;
    // Full opacity at scale 1 paints the source directly, with no pixmap.
    if (opacity_ >= 1.0 && scale_ == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    if (scale_ != 1.0) {
        const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
        const QPointF centre = source.center();
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace splitac::overlay
