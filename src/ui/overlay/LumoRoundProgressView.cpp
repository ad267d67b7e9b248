/*
 * Draws a round progress indicator in one of two styles, chosen by the annular flag. Each setter
 * stores its value and asks for a repaint only when the value changes. paintEvent reads the
 * current progress and colours on every repaint and draws the arc clockwise from twelve o'clock.
 */
#include "ui/overlay/LumoRoundProgressView.h"

#include <QPainter>

namespace splitac::overlay {

namespace {
// Qt angles are in 1/16 degree, counter-clockwise from 3 o'clock.
constexpr int kTwelveOClock = 90 * 16;
// Turns progress into a negative (clockwise) span: 0.25 gives -qRound(0.25*5760) = -1440, a
// quarter turn. Values outside 0..1 are clamped, so 1.5 draws a full circle and -1 draws nothing.
int clockwiseSpan(float progress) {
    return -qRound(qBound(0.0f, progress, 1.0f) * 360.0f * 16.0f);
}
} // namespace

LumoRoundProgressView::LumoRoundProgressView(QWidget *parent)
    : QWidget(parent) {
    // Lets the corners outside the circle show what lies beneath the widget.
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts at the 37x37 size hint.
    resize(sizeHint());
}

void LumoRoundProgressView::setAnnular(bool annular) {
    // Equal values return early, so repeated sets of the same value cause no repaint; the other
    // setters follow the same rule.
    if (annular == annular_)
        return;
    annular_ = annular;
    update();
}

void LumoRoundProgressView::setProgress(float progress) {
    // Exact float comparison: any change, however small, repaints.
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

void LumoRoundProgressView::setProgressTintColor(const QColor &color) {
    if (color == progressTintColor_)
        return;
    progressTintColor_ = color;
    update();
}

void LumoRoundProgressView::setBackgroundTintColor(const QColor &color) {
    if (color == backgroundTintColor_)
        return;
    backgroundTintColor_ = color;
    update();
}

void LumoRoundProgressView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPointF centre = bounds.center();
    const double lineWidth = 2.0;

    if (annular_) {
        // The ring fits the smaller side less the pen width, so the 2-px stroke stays inside the
        // widget: a 37x37 view gives (37-2)/2 = 17.5.
        const double radius = (qMin(bounds.width(), bounds.height()) - lineWidth) / 2.0;
        const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        // The background tint is used only here, as the full track under the progress arc.
        painter.setPen(QPen(backgroundTintColor_, lineWidth));
        painter.drawEllipse(ring);
        painter.setPen(QPen(progressTintColor_, lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, kTwelveOClock, clockwiseSpan(progress_));
        return;
    }

    // Circle outline inset by half the line width, then the thick progress arc inside it.
    painter.setPen(QPen(progressTintColor_, lineWidth));
    painter.drawEllipse(
        bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
    const double arcWidth = lineWidth * 2;
    // Uses the width alone. For a width of 37, 37/2 - 2 = 16.5, so the 4-px arc covers radii 14.5
    // to 18.5 and overlaps the outline's 16.5 to 18.5.
    const double radius = bounds.width() / 2.0 - arcWidth / 2.0;
    const QRectF arc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Copy blending: a translucent tint must not darken where the arc meets the outline.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Flat caps make the arc end square at its angle instead of bulging past it.
    painter.setPen(QPen(progressTintColor_, arcWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(arc, kTwelveOClock, clockwiseSpan(progress_));
}

} // namespace splitac::overlay
