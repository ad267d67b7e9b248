/*
 * Finds application images in the :/images/ resources by name and loads them as icons or pixmaps,
 * drawing SVG files itself with QSvgRenderer.
 */
#include "platform/ui/ImageNamed.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace splitac::platform::ui {

QString imagePath(const QString &name) {
    // SVG is tried before PNG, so a name with both files yields the SVG. An empty string means
    // neither exists.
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

QPixmap pixmapAt(const QString &path) {
    // Only a .svg suffix, in any letter case, goes to the renderer; anything else goes to
    // QPixmap's own loader.
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QPixmap(path);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    // As the SVG image reader draws it: its own size, on transparent.
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace splitac::platform::ui
