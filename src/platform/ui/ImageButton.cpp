#include "platform/ui/ImageButton.h"

#include <QPainter>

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
    const QPixmap &picture = isDown() && !highImage_.isNull() ? highImage_ : image_;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), picture);
}

} // namespace splitac::platform::ui
