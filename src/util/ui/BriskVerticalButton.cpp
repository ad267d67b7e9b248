#include "util/ui/BriskVerticalButton.h"

#include "util/ui/ViewPosition.h"

#include <QLabel>

namespace splitac::util {

BriskVerticalButton::BriskVerticalButton(QWidget *parent)
    : QAbstractButton(parent)
    , imageView_(new QLabel(this))
    , titleLabel_(new QLabel(this)) {
    setup();
}

void BriskVerticalButton::setup() {
    titleLabel_->setAlignment(Qt::AlignCenter);
    imageView_->setScaledContents(true);
    // Presses belong to the button, not to its parts.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BriskVerticalButton::setImage(const QPixmap &image) {
    imageView_->setPixmap(image);
}

void BriskVerticalButton::setTitle(const QString &title) {
    setText(title);
    titleLabel_->setText(title);
}

void BriskVerticalButton::paintEvent(QPaintEvent *) {
    // The image and title labels draw everything.
}

void BriskVerticalButton::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    layoutSubviews();
}

void BriskVerticalButton::layoutSubviews() {
    const double w = width();
    const double h = height();
    position::setX(imageView_, 0);
    position::setY(imageView_, 0);
    position::setWidth(imageView_, w);
    position::setHeight(imageView_, position::width(imageView_));

    position::setX(titleLabel_, 0);
    position::setY(titleLabel_, position::height(imageView_));
    position::setWidth(titleLabel_, w);
    // A button wider than tall leaves no room for the title rather than a negative height.
    position::setHeight(titleLabel_, qMax(0.0, h - position::y(titleLabel_)));
}

} // namespace splitac::util
