#pragma once

#include <QIcon>
#include <QString>

namespace splitac::platform::ui {

// An image of the application's resources by its name ("addDevice" is :/images/addDevice.svg or
// .png); a null icon when there is none.
QIcon imageNamed(const QString &name);
QString imagePath(const QString &name);

} // namespace splitac::platform::ui
