/*
 * Paints a flat push button as one of two pixmaps stretched over its whole rect, the pressed one
 * while it is held down, with a white ring while it has focus.
 */
#include "platform/ui/ImageButton.h"

#include <QPainter>
#include <QPen>

namespace splitac::platform::ui {

ImageButton::ImageButton(const QPixmap &image, const QPixmap &highImage, QWidget *parent)
    : QPushButton(parent)
    , image_(image)
    , highImage_(highImage) {
    setFlat(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

ImageButton::~ImageButton() = default;

void ImageButton::paintEvent(QPaintEvent *) {
    // A null highImage falls back to image. If the chosen picture is null too, nothing is drawn,
    // not even the focus ring.
    const QPixmap &picture = isDown() && !highImage_.isNull() ? highImage_ : image_;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
    // The keyboard's place: a ring in the bar's text colour around the focused picture.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace splitac::platform::ui
