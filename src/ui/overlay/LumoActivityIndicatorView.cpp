/*
 * Draws a twelve-spoke spinner. A timer advances step_ once per tick and asks for a repaint.
 * paintEvent then fades each spoke by how many steps it lies behind step_, so the bright spoke
 * goes round about once a second while the timer runs.
 */
#include "ui/overlay/LumoActivityIndicatorView.h"

#include <QPainter>

namespace splitac::overlay {

namespace {
constexpr int kSpokes = 12;
// Integer division gives 83 ms per step, so a full turn takes 996 ms.
constexpr int kStepMs = 1000 / kSpokes;
} // namespace

LumoActivityIndicatorView::LumoActivityIndicatorView(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps from 11 back to 0, so step_ always names a spoke.
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void LumoActivityIndicatorView::startAnimating() {
    timer_.start();
}

void LumoActivityIndicatorView::stopAnimating() {
    timer_.stop();
}

void LumoActivityIndicatorView::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void LumoActivityIndicatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    const double outer = side / 2.0;
    const double inner = outer * 0.45;
    const double thickness = side / 11.0;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is brightest; the ones behind it fade out.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor spoke = color_;
        // Age 0 keeps the colour's full alpha and age 11 keeps a quarter of it: 1 - 0.75 * 11 / 11
        // = 0.25. Spokes in between fall off linearly.
        spoke.setAlphaF(color_.alphaF() * float(1.0 - 0.75 * age / (kSpokes - 1)));
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.setPen(QPen(spoke, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
        painter.restore();
    }
}

} // namespace splitac::overlay
