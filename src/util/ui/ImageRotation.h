#pragma once

#include <QAbstractAnimation>
#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <vector>

class QLabel;
class QPaintEvent;

namespace splitac::animation {

// Turns the picture of an image view (a label showing a pixmap) about its centre, one full turn
// per period. The frames are rendered once, when it starts (on the view's own background colour
// when it fills one: then a frame is one copy and nothing under the view is painted again); a
// tick only paints the frame for the time. It waits while the view cannot be seen (hidden, under
// another screen of a stack, in a minimised window) and goes on from the same angle when the view
// shows again.
class ImageRotation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageRotation)
public:
    // Frames per second while the picture turns: smooth to the eye for a turn of a second or
    // two, and each frame costs a wake-up and a paint.
    static constexpr int FramesPerSecond = 15;

    // symmetry: the picture looks the same after 1/symmetry of a turn (a fan of five blades: 5),
    // so only that part of a turn is rendered. turns: how many turns before it stops.
    ImageRotation(QLabel *view, std::chrono::milliseconds period, int symmetry, qint64 turns);
    ~ImageRotation() override;

    // Running while it turns, Paused while the view cannot be seen, Stopped after its last turn.
    QAbstractAnimation::State state() const { return state_; }
    // The frame on show, 0 (upright) to frameCount() - 1, in the order of the turn.
    int frame() const { return frame_; }
    int frameCount() const { return int(frames_.size()); }

    // Gives the view back its own painting of the upright picture; the rotation is over.
    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool viewCanBeSeen() const;
    void resume();
    void pause();
    void tick();
    void paint(QPaintEvent *event);

    QLabel *view_;
    std::vector<QPixmap> frames_;
    // The colour the view fills its background with, when the frames carry it (else invalid).
    QColor background_;
    qint64 totalFrames_;
    double frameMs_;
    QTimer ticker_;
    QElapsedTimer sinceResume_;
    qint64 framesBeforeResume_ = 0;
    qint64 position_ = 0;
    int frame_ = 0;
    QAbstractAnimation::State state_ = QAbstractAnimation::Paused;
};

} // namespace splitac::animation
