#include "platform/ui/RoundedButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace splitac::platform::ui {

RoundedButton::RoundedButton(QWidget *parent)
    : QPushButton(parent) {
    // Everything under the corners shows through.
    setAttribute(Qt::WA_NoSystemBackground);
}

RoundedButton::~RoundedButton() = default;

void RoundedButton::setColors(const QColor &background, const QColor &title) {
    if (background == background_ && title == title_)
        return;
    background_ = background;
    title_ = title;
    update();
}

void RoundedButton::setCornerRadius(int radius) {
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    update();
}

QPixmap RoundedButton::shape(qreal outline, const QColor &line) const {
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("splitac-rounded-button-%1x%2@%3-%4-%5-%6-%7")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(cornerRadius_)
                            .arg(outline)
                            .arg(background_.rgba(), 0, 16)
                            .arg(line.rgba(), 0, 16);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap((QSizeF(size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn as a style sheet draws "border-radius: R; border: B solid" (so the buttons look as
    // they did when they were styled): the background fills the outline's middle line; the
    // outline is four straight pieces between the corners and each corner two eighth-turns.
    const QRectF box(rect());
    const qreal radius = qMin(qreal(cornerRadius_), qMin(box.width(), box.height()) / 2);
    const qreal half = outline / 2;
    if (background_.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
        painter.fillPath(shape, background_);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    const qreal left = box.left();
    const qreal top = box.top();
    const qreal right = box.left() + box.width();
    const qreal bottom = box.top() + box.height();
    painter.drawRect(QRectF(left + radius, top, right - left - 2 * radius, outline));
    painter.drawRect(QRectF(left + radius, bottom - outline, right - left - 2 * radius, outline));
    painter.drawRect(QRectF(left, top + radius, outline, bottom - top - 2 * radius));
    painter.drawRect(QRectF(right - outline, top + radius, outline, bottom - top - 2 * radius));
    if (radius > 0) {
        QPen pen(line, outline, Qt::SolidLine, Qt::SquareCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal size = 2 * radius - outline;
        const QRectF topLeft(left + half, top + half, size, size);
        const QRectF topRight(right - 2 * radius + half, top + half, size, size);
        const QRectF bottomLeft(left + half, bottom - 2 * radius + half, size, size);
        const QRectF bottomRight(right - 2 * radius + half, bottom - 2 * radius + half, size, size);
        // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
        constexpr int Eighth = 45 * 16;
        painter.drawArc(topLeft, 2 * Eighth, Eighth);
        painter.drawArc(topLeft, 3 * Eighth, Eighth);
        painter.drawArc(topRight, 0, Eighth);
        painter.drawArc(topRight, Eighth, Eighth);
        painter.drawArc(bottomLeft, 4 * Eighth, Eighth);
        painter.drawArc(bottomLeft, 5 * Eighth, Eighth);
        painter.drawArc(bottomRight, 6 * Eighth, Eighth);
        painter.drawArc(bottomRight, 7 * Eighth, Eighth);
    }

    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void RoundedButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const qreal outline = hasFocus() ? 2 : 1;
    // The rounded shape is drawn once per look and size and then copied: its antialiased corner
    // arcs are most of the cost of a paint, and a mode button changes colour on every echo.
    painter.drawPixmap(0, 0, shape(outline, hasFocus() ? FocusOutlineColor : OutlineColor));
    painter.setPen(isEnabled() ? title_ : DisabledTitleColor);
    const int inset = int(outline);
    painter.drawText(rect().adjusted(inset, inset, -inset, -inset),
                     Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

} // namespace splitac::platform::ui
