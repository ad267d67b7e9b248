#pragma once

#include <QColor>
#include <QPushButton>

namespace splitac::platform::ui {

// A push button drawn as a rounded rectangle of its background colour with a thin grey outline
// (a button with a background colour and a corner radius on its layer). It paints itself: a new
// colour is one repaint, and a colour it already shows changes nothing.
class RoundedButton : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedButton)
public:
    static inline const QColor OutlineColor{200, 200, 200};
    static inline const QColor FocusOutlineColor{40, 120, 160};
    static inline const QColor DisabledTitleColor{225, 225, 225};

    explicit RoundedButton(QWidget *parent = nullptr);
    ~RoundedButton() override;

    QColor backgroundColor() const { return background_; }
    QColor titleColor() const { return title_; }
    // The background (transparent: the outline alone) and the title's colour while enabled.
    void setColors(const QColor &background, const QColor &title);
    int cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The background and the outline at this size (transparent under the corners).
    QPixmap shape(qreal outline, const QColor &line) const;

    QColor background_{Qt::transparent};
    QColor title_{Qt::black};
    int cornerRadius_ = 0;
};

} // namespace splitac::platform::ui
