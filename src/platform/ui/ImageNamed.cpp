#include "platform/ui/ImageNamed.h"

#include <QFile>

namespace splitac::platform::ui {

QString imagePath(const QString &name) {
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QIcon imageNamed(const QString &name) {
    const QString path = imagePath(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace splitac::platform::ui
