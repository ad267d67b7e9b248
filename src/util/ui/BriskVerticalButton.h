#pragma once

#include <QAbstractButton>

class QLabel;

namespace splitac::util {

// A button with its image as a square filling its width at the top and its centred title in the
// strip below.
class BriskVerticalButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BriskVerticalButton(QWidget *parent = nullptr);

    QLabel *imageView() const { return imageView_; }
    QLabel *titleLabel() const { return titleLabel_; }
    void setImage(const QPixmap &image);
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setup();
    void layoutSubviews();

    QLabel *imageView_ = nullptr;
    QLabel *titleLabel_ = nullptr;
};

} // namespace splitac::util
