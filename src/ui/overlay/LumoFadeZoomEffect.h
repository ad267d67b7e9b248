#pragma once

#include <QGraphicsEffect>

namespace splitac::overlay {

// Draws a widget with an opacity and a scale about its centre; widgets have no transform of
// their own, so this carries the overlay's fade and zoom animations.
class LumoFadeZoomEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit LumoFadeZoomEffect(QObject *parent = nullptr);

    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    double scale() const { return scale_; }
    void setScale(double scale);

    QRectF boundingRectFor(const QRectF &sourceRect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    double opacity_ = 1.0;
    double scale_ = 1.0;
};

} // namespace splitac::overlay
