#pragma once

#include <QAbstractAnimation>

class QLabel;

// A continuous rotation for image views (a label showing a pixmap).
namespace splitac::animation {

// Turns the image once every durationSeconds, continuing from turn to turn (100000 turns).
// symmetry: the image looks the same after 1/symmetry of a turn (five blades: 5), so fewer
// frames are rendered. Replaces a rotation already on the view. The image turns while the view
// can be seen and waits, at its angle, while it cannot.
void rotate360Degree(QLabel *imageView, double durationSeconds, int symmetry = 1);
// Stops the rotation at once and shows the image upright again.
void endRotation(QLabel *imageView);
// A rotation is on the view: turning, or waiting while the view cannot be seen.
bool isRotating(const QLabel *imageView);
// Running while the image turns, Paused while it waits unseen, Stopped without a rotation.
QAbstractAnimation::State rotationState(const QLabel *imageView);

} // namespace splitac::animation
