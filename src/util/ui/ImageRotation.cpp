#include "util/ui/ImageRotation.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QtMath>

#include <cmath>

namespace splitac::animation {

namespace {

// The upright picture turned by degrees about its centre, in a canvas of the same size filled
// with background (transparent or one colour).
QPixmap rendered(const QPixmap &upright, double degrees, const QColor &background) {
    QPixmap canvas(upright.size());
    canvas.setDevicePixelRatio(upright.devicePixelRatio());
    canvas.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = QSizeF(upright.size()) / upright.devicePixelRatio();
    painter.translate(logical.width() / 2, logical.height() / 2);
    painter.rotate(degrees);
    painter.translate(-logical.width() / 2, -logical.height() / 2);
    painter.drawPixmap(0, 0, upright);
    return canvas;
}

} // namespace

ImageRotation::ImageRotation(QLabel *view, std::chrono::milliseconds period, int symmetry,
                             qint64 turns)
    : QObject(view)
    , view_(view) {
    symmetry = qMax(1, symmetry);
    // One repeat of the picture (a fifth of a turn for five blades) in frames of about
    // 1/FramesPerSecond s; the frames after it are the same pictures again.
    const double repeatMs = double(qMax<qint64>(1, period.count())) / symmetry;
    const int count = qMax(2, qRound(repeatMs * FramesPerSecond / 1000.0));
    frameMs_ = repeatMs / count;
    totalFrames_ = qMax<qint64>(1, turns) * symmetry * count;

    // A view that fills its background with one colour is opaque: the frames are rendered on
    // that colour, so a paint is one copy, and nothing under the view is painted again.
    const QBrush background = view->palette().brush(view->backgroundRole());
    if (view->autoFillBackground() && background.style() == Qt::SolidPattern &&
        background.color().alpha() == 255 && !view->testAttribute(Qt::WA_OpaquePaintEvent)) {
        background_ = background.color();
        view->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    const QPixmap upright = view->pixmap();
    if (!upright.isNull()) {
        for (int i = 0; i < count; ++i)
            frames_.push_back(rendered(upright, 360.0 / symmetry * i / count, background_));
    }
    if (frames_.empty())
        frames_.push_back(upright);

    ticker_.setSingleShot(true);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &ImageRotation::tick);
    view->installEventFilter(this);
    if (viewCanBeSeen())
        resume();
}

ImageRotation::~ImageRotation() = default;

void ImageRotation::end() {
    ticker_.stop();
    state_ = QAbstractAnimation::Stopped;
    view_->removeEventFilter(this);
    if (background_.isValid())
        view_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    view_->update();
}

bool ImageRotation::viewCanBeSeen() const {
    return view_->isVisible() && !view_->window()->isMinimized();
}

bool ImageRotation::eventFilter(QObject *watched, QEvent *event) {
    if (watched != view_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paint(static_cast<QPaintEvent *>(event));
        return true;
    case QEvent::Show:
        // A show from the window system (a window restored) means it is on screen, whatever the
        // window's state says yet; one from the program (a screen of a stack shown again) may
        // happen in a minimised window.
        if (event->spontaneous() || viewCanBeSeen())
            resume();
        break;
    case QEvent::Hide:
        pause();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ImageRotation::paint(QPaintEvent *event) {
    QPainter painter(view_);
    const QPixmap &picture = frames_[size_t(frame_)];
    // Where the label puts its pixmap.
    const QRect place =
        QStyle::alignedRect(view_->layoutDirection(), view_->alignment(),
                            picture.deviceIndependentSize().toSize(), view_->contentsRect());
    if (background_.isValid() && !place.contains(event->rect()))
        painter.fillRect(event->rect(), background_);
    if (!picture.isNull())
        painter.drawPixmap(place.topLeft(), picture);
}

void ImageRotation::resume() {
    if (state_ != QAbstractAnimation::Paused)
        return;
    state_ = QAbstractAnimation::Running;
    framesBeforeResume_ = position_;
    sinceResume_.start();
    if (frames_.size() > 1)
        ticker_.start(qCeil(frameMs_));
}

void ImageRotation::pause() {
    if (state_ != QAbstractAnimation::Running)
        return;
    state_ = QAbstractAnimation::Paused;
    ticker_.stop();
}

void ImageRotation::tick() {
    // The tick comes at a frame's time, late by a little: the nearest frame is that one.
    const double elapsed = double(sinceResume_.nsecsElapsed()) / 1e6;
    const qint64 frames = std::llround(elapsed / frameMs_);
    position_ = framesBeforeResume_ + frames;
    if (position_ >= totalFrames_) {
        state_ = QAbstractAnimation::Stopped;
        frame_ = 0;
        view_->update();
        return;
    }
    const int frame = int(position_ % qint64(frames_.size()));
    if (frame != frame_) {
        frame_ = frame;
        // At once, in this wake-up: an update would post a request and wake the loop again.
        view_->repaint();
    }
    ticker_.start(qMax(0, qCeil(double(frames + 1) * frameMs_ - elapsed)));
}

} // namespace splitac::animation
