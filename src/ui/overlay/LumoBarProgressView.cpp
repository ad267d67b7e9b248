/*
 * Paints the progress bar in two passes: first a rounded outline filled with the remaining colour,
 * then a bar inset by 4 pixels whose width is the clamped share of that inset. Each setter
 * repaints only on a changed value.
 */
#include "ui/overlay/LumoBarProgressView.h"

#include <QPainter>

namespace splitac::overlay {

LumoBarProgressView::LumoBarProgressView(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(120, 20);
}

void LumoBarProgressView::setProgress(float progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

void LumoBarProgressView::setLineColor(const QColor &color) {
    if (color == lineColor_)
        return;
    lineColor_ = color;
    update();
}

void LumoBarProgressView::setProgressRemainingColor(const QColor &color) {
    if (color == progressRemainingColor_)
        return;
    progressRemainingColor_ = color;
    update();
}

void LumoBarProgressView::setProgressColor(const QColor &color) {
    if (color == progressColor_)
        return;
    progressColor_ = color;
    update();
}

void LumoBarProgressView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineWidth = 2.0;
    const QRectF outline =
        QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double outerRadius = outline.height() / 2.0;
    painter.setPen(QPen(lineColor_, lineWidth));
    painter.setBrush(progressRemainingColor_);
    painter.drawRoundedRect(outline, outerRadius, outerRadius);

    const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    QRectF bar = inner;
    // Progress is clamped to 0..1 here, so values out of range are stored as given but drawn as
    // empty or full. On a 120-pixel widget the inset is 112 wide, so 0.5 draws a bar 56 pixels
    // wide.
    bar.setWidth(inner.width() * double(qBound(0.0f, progress_, 1.0f)));
    if (bar.width() <= 0)
        return;
    const double innerRadius = qMin(bar.height(), bar.width()) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(progressColor_);
    painter.drawRoundedRect(bar, innerRadius, innerRadius);
}

} // namespace splitac::overlay
