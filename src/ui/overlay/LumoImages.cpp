/*
 * Loads the overlay's icons from compiled-in resources and registers them once on first use. A
 * name is looked up under the resource root, and a missing .png falls back to the .svg of the same
 * stem. SVGs are rendered into an image sized for the given pixel ratio.
 */
#include "ui/overlay/LumoImages.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

// Resources compiled into a static library must be registered by hand before first use; the
// macro has to be used outside any namespace.
static void initOverlayResources() {
    Q_INIT_RESOURCE(overlay);
}

namespace splitac::overlay {

namespace {
const QString kResourceRoot = QStringLiteral(":/splitac/overlay/");

QString resourcePath(const QString &name) {
    QString path = kResourceRoot + name;
    if (QFile::exists(path))
        return path;
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        // Drops the four characters of ".png" before adding ".svg".
        path.chop(4);
        path += QLatin1String(".svg");
        if (QFile::exists(path))
            return path;
    }
    return {};
}
} // namespace

QImage LumoImages::imageNamed(const QString &name, double devicePixelRatio) {
    static std::once_flag resourcesReady;
    std::call_once(resourcesReady, initOverlayResources);

    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    if (!path.endsWith(QLatin1String(".svg")))
        return QImage(path);

    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // A ratio of zero or less is treated as 1. A 24 by 24 drawing at ratio 2 renders into 48 by 48
    // pixels and reports 24 by 24 logical size.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize natural = renderer.defaultSize();
    QImage image((QSizeF(natural) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace splitac::overlay
