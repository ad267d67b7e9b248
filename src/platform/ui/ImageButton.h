#pragma once

#include <QPixmap>
#include <QPushButton>

namespace splitac::platform::ui {

// A button that is its picture, stretched over it, and another picture while it is held down (a
// bar button made from an image and a highlighted image).
class ImageButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageButton)
public:
    ImageButton(const QPixmap &image, const QPixmap &highImage, QWidget *parent = nullptr);
    ~ImageButton() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap image_;
    QPixmap highImage_;
};

} // namespace splitac::platform::ui
