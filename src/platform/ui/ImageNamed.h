#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace splitac::platform::ui {

// An image of the application's resources by its name ("addDevice" is :/images/addDevice.svg or
// .png); a null icon when there is none.
QIcon imageNamed(const QString &name);
QString imagePath(const QString &name);
// The picture at a resource path (an SVG drawn at its own size); a null pixmap when there is
// none. SVGs are drawn here rather than through the image-format plugins, which would all be
// looked up and loaded for the first picture.
QPixmap pixmapAt(const QString &path);

} // namespace splitac::platform::ui
