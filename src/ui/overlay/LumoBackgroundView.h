#pragma once

#include <QColor>
#include <QWidget>

namespace splitac::overlay {

enum class LumoBackgroundStyle : qint64 { SolidColor = 0, Blur = 1 };

// A rounded box painted in one colour, either solid or with a translucent frosted layer that
// stands in for a blur of what lies behind.
class LumoBackgroundView final : public QWidget {
    Q_OBJECT
public:
    explicit LumoBackgroundView(QWidget *parent = nullptr);

    LumoBackgroundStyle style() const { return style_; }
    void setStyle(LumoBackgroundStyle style);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoBackgroundStyle style_ = LumoBackgroundStyle::Blur;
    QColor color_;
    double cornerRadius_ = 0.0;
};

} // namespace splitac::overlay
