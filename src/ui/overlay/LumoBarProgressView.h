/*
 * Declares the bar widget. Its progress is exposed as a Qt property, so code that holds only a
 * plain QWidget can set it by name.
 */
#pragma once

#include <QColor>
#include <QWidget>

namespace splitac::overlay {

// Horizontal progress bar: a fully rounded outline with a rounded bar inside.
class LumoBarProgressView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress WRITE setProgress)
public:
    explicit LumoBarProgressView(QWidget *parent = nullptr);

    float progress() const { return progress_; }
    void setProgress(float progress);
    QColor lineColor() const { return lineColor_; }
    void setLineColor(const QColor &color);
    QColor progressRemainingColor() const { return progressRemainingColor_; }
    void setProgressRemainingColor(const QColor &color);
    QColor progressColor() const { return progressColor_; }
    void setProgressColor(const QColor &color);

    QSize sizeHint() const override { return {120, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Stored unclamped; paintEvent clamps it only when drawing.
    float progress_ = 0.0f;
    QColor lineColor_{255, 255, 255};
    // Transparent by default, so only the outline and the bar show.
    QColor progressRemainingColor_{Qt::transparent};
    QColor progressColor_{255, 255, 255};
};

} // namespace splitac::overlay
