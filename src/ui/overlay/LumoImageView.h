#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace splitac::overlay {

// Shows one image at its natural size. A template image is drawn as a mask in tintColor, so it
// follows the overlay's content colour.
class LumoImageView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
public:
    explicit LumoImageView(const QImage &image = {}, bool templateImage = false,
                           QWidget *parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage &image);
    bool isTemplateImage() const { return templateImage_; }
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    bool templateImage_ = false;
    QColor tintColor_{Qt::black};
};

} // namespace splitac::overlay
