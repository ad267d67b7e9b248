/*
 * Draws the overlay's button as a pill outlined in its title colour and filled faintly while
 * pressed. It sizes itself to its text only once something listens to clicked.
 */
#include "ui/overlay/LumoProgressHUDRoundedButton.h"

#include <QMetaMethod>
#include <QPainter>

namespace splitac::overlay {

LumoProgressHUDRoundedButton::LumoProgressHUDRoundedButton(QWidget *parent)
    : QPushButton(parent)
    , titleColor_(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.7f)) {
    setFlat(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LumoProgressHUDRoundedButton::setTitleColor(const QColor &color) {
    if (color == titleColor_)
        return;
    titleColor_ = color;
    update();
}

QSize LumoProgressHUDRoundedButton::sizeHint() const {
    // With nothing connected, the button reports 0 by 0 and so takes no room.
    if (!isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked)))
        return {0, 0};
    // A plain title with small insets, plus 20 points of width for the rounded ends.
    const QFontMetrics metrics(font());
    // Example: text 60 wide and 16 high gives 60 + 12 + 20 = 92 by 16 + 12 = 28.
    return {metrics.horizontalAdvance(text()) + 12 + 20, metrics.height() + 12};
}

void LumoProgressHUDRoundedButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline wholly inside the widget. A radius of half
    // the height then turns both ends into semicircles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2.0;
    QColor fill = Qt::transparent;
    // Pressed, the fill is the title colour at 10% alpha; otherwise only the outline shows.
    if (isDown()) {
        fill = titleColor_;
        fill.setAlphaF(0.1f);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(titleColor_, 1.0));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(titleColor_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace splitac::overlay
