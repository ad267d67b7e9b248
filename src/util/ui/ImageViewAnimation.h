#pragma once

class QLabel;

// A continuous rotation for image views (a label showing a pixmap).
namespace splitac::animation {

// Turns the image once every durationSeconds, continuing from turn to turn (100000 turns).
// Replaces a rotation already running on the view.
void rotate360Degree(QLabel *imageView, double durationSeconds);
// Stops the rotation at once and shows the image upright again.
void endRotation(QLabel *imageView);
bool isRotating(const QLabel *imageView);

} // namespace splitac::animation
