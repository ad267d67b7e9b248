#include "platform/ui/TableViewCell.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyleHints>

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
    if (pressed_) {
        pressedAt_ = event->position().toPoint();
        if (!holdTimer_) {
            holdTimer_ = new QTimer(this);
            holdTimer_->setSingleShot(true);
            connect(holdTimer_, &QTimer::timeout, this, [this] {
                // Held long enough: the actions, and the release that follows is no tap.
                pressed_ = false;
                emit menuRequested(mapToGlobal(pressedAt_));
            });
        }
        holdTimer_->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    }
    event->accept();
}

void TableViewCell::mouseMoveEvent(QMouseEvent *event) {
    // A press that wanders off is a drag or a change of mind, not a long press.
    if (holdTimer_ && holdTimer_->isActive() &&
        (event->position().toPoint() - pressedAt_).manhattanLength() >=
            QGuiApplication::styleHints()->startDragDistance())
        holdTimer_->stop();
    event->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent *event) {
    if (holdTimer_)
        holdTimer_->stop();
    const bool inside = rect().contains(event->position().toPoint());
    if (pressed_ && inside && event->button() == Qt::LeftButton)
        emit tapped();
    pressed_ = false;
    event->accept();
}

void TableViewCell::keyPressEvent(QKeyEvent *event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    // A row that takes focus opens like a tap on Return, Enter or Space; the same keys on a control
    // inside the row are that control's.
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space;
    if (press && hasFocus() && event->modifiers() == Qt::NoModifier) {
        emit tapped();
        event->accept();
        return;
    }
    if (!menuKey) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit menuRequested(mapToGlobal(QPoint(width() / 2, height() / 2)));
    event->accept();
}

void TableViewCell::contextMenuEvent(QContextMenuEvent *event) {
    // From the keyboard the menu opens at the row, not wherever the pointer happens to be.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? mapToGlobal(QPoint(width() / 2, height() / 2))
                          : event->globalPos();
    emit menuRequested(at);
    event->accept();
}

void TableViewCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), selected_ ? QColor(217, 217, 217) : palette().base().color());
    // Only a row that takes focus (from the keyboard) shows where it is.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
}

} // namespace splitac::platform::ui
