#pragma once

#include <QColor>
#include <QPushButton>

namespace splitac::overlay {

// The overlay's button: a pill outlined in its title colour. It takes no room until something
// is connected to its clicked signal.
class LumoProgressHUDRoundedButton final : public QPushButton {
    Q_OBJECT
public:
    explicit LumoProgressHUDRoundedButton(QWidget *parent = nullptr);

    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor titleColor_;
};

} // namespace splitac::overlay
