/*
 * Declares the round progress widget: four properties with getters and change-checked setters,
 * drawn by paintEvent at a 37x37 default size.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace splitac::overlay {

// Round progress display: a pie-like thick arc inside a circle outline, or a thin ring.
class LumoRoundProgressView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress WRITE setProgress)
public:
    explicit LumoRoundProgressView(QWidget *parent = nullptr);

    bool annular() const { return annular_; }
    void setAnnular(bool annular);
    float progress() const { return progress_; }
    void setProgress(float progress);
    QColor progressTintColor() const { return progressTintColor_; }
    void setProgressTintColor(const QColor &color);
    QColor backgroundTintColor() const { return backgroundTintColor_; }
    void setBackgroundTintColor(const QColor &color);

    // Fixed preferred size; the constructor also uses it as the initial size.
    QSize sizeHint() const override { return {37, 37}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // True selects the thin ring; false selects the thick arc inside a circle outline.
    bool annular_ = false;
    // Stored unclamped; painting clamps it to 0..1.
    float progress_ = 0.0f;
    QColor progressTintColor_{255, 255, 255};
    // Drawn only in the annular style, as a faint white track.
    QColor backgroundTintColor_ = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.1f);
};

} // namespace splitac::overlay
