/*
 * Draws the image centred at its natural size in logical pixels. A template image is first
 * recoloured: a copy is filled with the tint, and only the image's alpha is kept, so the tint
 * shows in the icon's shape.
 */
#include "ui/overlay/LumoImageView.h"

#include <QPainter>

namespace splitac::overlay {

LumoImageView::LumoImageView(const QImage &image, bool templateImage, QWidget *parent)
    : QWidget(parent)
    , image_(image)
    , templateImage_(templateImage) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

void LumoImageView::setImage(const QImage &image) {
    image_ = image;
    updateGeometry();
    update();
}

void LumoImageView::setTintColor(const QColor &color) {
    if (color == tintColor_)
        return;
    tintColor_ = color;
    // A tint change has no visible effect on an ordinary image, so only template images are
    // repainted.
    if (templateImage_)
        update();
}

QSize LumoImageView::sizeHint() const {
    if (image_.isNull())
        return {0, 0};
    // A 74 by 74 image with pixel ratio 2 asks for 37 by 37.
    return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
}

void LumoImageView::paintEvent(QPaintEvent *) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize natural = sizeHint();
    const QRect target(QPoint((width() - natural.width()) / 2, (height() - natural.height()) / 2),
                       natural);
    if (!templateImage_) {
        painter.drawImage(target, image_);
        return;
    }
    QImage tinted(image_.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(image_.devicePixelRatio());
    tinted.fill(tintColor_);
    QPainter maskPainter(&tinted);
    // DestinationIn keeps the tint where the image is opaque and scales it by the image's alpha
    // elsewhere.
    maskPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    maskPainter.drawImage(0, 0, image_);
    maskPainter.end();
    painter.drawImage(target, tinted);
}

} // namespace splitac::overlay
