#include "platform/ui/TableViewCell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace splitac::platform::ui {

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , reuseIdentifier_(reuseIdentifier) {}

TableViewCell::TableViewCell(Style style, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , reuseIdentifier_(reuseIdentifier)
    , style_(style) {}

QFrame *TableViewCell::contentView() {
    makeContentView();
    return contentView_;
}

QLabel *TableViewCell::textLabel() {
    makeContentView();
    return textLabel_;
}

QLabel *TableViewCell::detailTextLabel() {
    makeContentView();
    return detailTextLabel_;
}

void TableViewCell::makeContentView() {
    if (contentView_)
        return;
    auto *cellLayout = new QHBoxLayout(this);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    contentView_ = new QFrame(this);
    contentView_->setObjectName(QStringLiteral("contentView"));
    cellLayout->addWidget(contentView_);
    auto *layout = new QHBoxLayout(contentView_);
    layout->setContentsMargins(15, 0, 15, 0);
    textLabel_ = new QLabel(contentView_);
    layout->addWidget(textLabel_, 1);
    if (style_ == Style::Value1) {
        detailTextLabel_ = new QLabel(contentView_);
        detailTextLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette palette = detailTextLabel_->palette();
        palette.setColor(QPalette::WindowText, QColor(142, 142, 147)); // detail texts are grey
        detailTextLabel_->setPalette(palette);
        layout->addWidget(detailTextLabel_);
    }
    // Clicks on the labels reach the row, which selects it.
    textLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (detailTextLabel_)
        detailTextLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    Q_UNUSED(animated);
    // Every reload clears the selection of every row: only a row whose look changes repaints.
    if (selected_ == selected)
        return;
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
