/*
 * Declares the spinner widget. startAnimating and stopAnimating only start and stop its step
 * timer, and isAnimating reports whether that timer is active.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace splitac::overlay {

// The large spinning activity indicator: twelve spokes whose brightness turns clockwise.
class LumoActivityIndicatorView final : public QWidget {
    Q_OBJECT
public:
    explicit LumoActivityIndicatorView(QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_.isActive(); }
    QColor color() const { return color_; }
    void setColor(const QColor &color);

    // Only a suggested size; paintEvent scales the spokes to the smaller side of whatever size the
    // widget gets.
    QSize sizeHint() const override { return {37, 37}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer timer_;
    QColor color_{255, 255, 255};
    int step_ = 0;
};

} // namespace splitac::overlay
