/*
 * Reads and writes parts of a widget's frame, which is its geometry within the parent, as
 * floating-point values. Each setter reads the whole frame, changes one part and writes it back
 * through setGeometry. The other parts keep their values, apart from rounding to whole pixels. The
 * x and width setters work independently, so setting width after x keeps the new left edge.
 */
#include "util/ui/ViewPosition.h"

#include <QWidget>

namespace splitac::position {

namespace {
// The integer geometry is widened to QRectF, so every getter returns whole numbers.
QRectF frame(const QWidget *view) {
    return QRectF(view->geometry());
}
void setFrame(QWidget *view, const QRectF &frame) {
    // toRect rounds to whole pixels, so a fractional value set here does not read back exactly.
    view->setGeometry(frame.toRect());
}
} // namespace

double x(const QWidget *view) {
    return frame(view).x();
}

void setX(QWidget *view, double x) {
    QRectF f = frame(view);
    // moveLeft keeps the width. In the same way, setWidth and setHeight keep the top-left corner,
    // and setSize keeps the origin.
    f.moveLeft(x);
    setFrame(view, f);
}

double y(const QWidget *view) {
    return frame(view).y();
}

void setY(QWidget *view, double y) {
    QRectF f = frame(view);
    f.moveTop(y);
    setFrame(view, f);
}

double width(const QWidget *view) {
    return frame(view).width();
}

void setWidth(QWidget *view, double width) {
    QRectF f = frame(view);
    f.setWidth(width);
    setFrame(view, f);
}

double height(const QWidget *view) {
    return frame(view).height();
}

void setHeight(QWidget *view, double height) {
    QRectF f = frame(view);
    f.setHeight(height);
    setFrame(view, f);
}

QSizeF size(const QWidget *view) {
    return frame(view).size();
}

void setSize(QWidget *view, const QSizeF &size) {
    QRectF f = frame(view);
    f.setSize(size);
    setFrame(view, f);
}

QPointF origin(const QWidget *view) {
    return frame(view).topLeft();
}

void setOrigin(QWidget *view, const QPointF &origin) {
    QRectF f = frame(view);
    f.moveTopLeft(origin);
    setFrame(view, f);
}

double centerX(const QWidget *view) {
    return frame(view).center().x();
}

void setCenterX(QWidget *view, double centerX) {
    QRectF f = frame(view);
    // The vertical centre and the size stay the same. For example, a frame at x 0 with width 100
    // and centerX set to 200 moves to x 150.
    f.moveCenter(QPointF(centerX, f.center().y()));
    setFrame(view, f);
}

double centerY(const QWidget *view) {
    return frame(view).center().y();
}

void setCenterY(QWidget *view, double centerY) {
    QRectF f = frame(view);
    f.moveCenter(QPointF(f.center().x(), centerY));
    setFrame(view, f);
}

} // namespace splitac::position
