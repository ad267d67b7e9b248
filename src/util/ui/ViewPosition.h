#pragma once

#include <QPointF>
#include <QSizeF>

class QWidget;

// Accessors on a widget's frame (its geometry in the parent) and centre. Each setter replaces the
// named part and writes the whole frame back at once; coordinates are rounded to whole pixels.
namespace splitac::position {

double x(const QWidget *view);
void setX(QWidget *view, double x);
double y(const QWidget *view);
void setY(QWidget *view, double y);
double width(const QWidget *view);
void setWidth(QWidget *view, double width);
double height(const QWidget *view);
void setHeight(QWidget *view, double height);
QSizeF size(const QWidget *view);
void setSize(QWidget *view, const QSizeF &size);
QPointF origin(const QWidget *view);
void setOrigin(QWidget *view, const QPointF &origin);
double centerX(const QWidget *view);
void setCenterX(QWidget *view, double centerX);
double centerY(const QWidget *view);
void setCenterY(QWidget *view, double centerY);

} // namespace splitac::position
