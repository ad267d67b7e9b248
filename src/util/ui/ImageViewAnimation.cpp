/*
 * Free functions that manage an ImageRotation found as a direct child of a label. Starting a
 * rotation ends any one already found. Ending restores the view's own painting and deletes the
 * rotation. The state queries answer Stopped when no rotation is found.
 */
#include "util/ui/ImageViewAnimation.h"

#include "util/ui/ImageRotation.h"

#include <QLabel>

namespace splitac::animation {

namespace {

// The number of turns before the rotation stops by itself. At a one-second period that is more
// than a day.
constexpr qint64 Turns = 100000;

ImageRotation *findRotation(const QLabel *view) {
    return view ? view->findChild<ImageRotation *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void rotate360Degree(QLabel *imageView, double durationSeconds, int symmetry) {
    if (!imageView)
        return;
    endRotation(imageView);
    // Rounded to milliseconds with a floor of 1. For example, 0.0004 s rounds to 0 and becomes 1
    // ms.
    const auto period = std::chrono::milliseconds(qMax(1, qRound(durationSeconds * 1000.0)));
    new ImageRotation(imageView, period, symmetry, Turns);
}

void endRotation(QLabel *imageView) {
    ImageRotation *rotation = findRotation(imageView);
    if (!rotation)
        return;
    rotation->end();
    delete rotation;
}

bool isRotating(const QLabel *imageView) {
    return rotationState(imageView) != QAbstractAnimation::Stopped;
}

QAbstractAnimation::State rotationState(const QLabel *imageView) {
    const ImageRotation *rotation = findRotation(imageView);
    return rotation ? rotation->state() : QAbstractAnimation::Stopped;
}

} // namespace splitac::animation
