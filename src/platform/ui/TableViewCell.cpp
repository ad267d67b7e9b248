#include "platform/ui/TableViewCell.h"

#include <QMouseEvent>
#include <QPainter>

namespace splitac::platform::ui {

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , reuseIdentifier_(reuseIdentifier) {}

void TableViewCell::setSelected(bool selected, bool animated) {
    Q_UNUSED(animated);
    selected_ = selected;
    update();
}

void TableViewCell::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (pressed_ && inside && event->button() == Qt::LeftButton)
        emit tapped();
    pressed_ = false;
    event->accept();
}

void TableViewCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), selected_ ? QColor(217, 217, 217) : palette().base().color());
}

} // namespace splitac::platform::ui
