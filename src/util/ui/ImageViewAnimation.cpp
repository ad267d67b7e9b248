#include "util/ui/ImageViewAnimation.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace splitac::animation {

namespace {

const QString kAnimationName = QStringLiteral("rotationAnimation");
const char *const kUprightProperty = "splitac.uprightPixmap";
constexpr int kTurns = 100000;

QVariantAnimation *findRotation(const QLabel *view) {
    return view->findChild<QVariantAnimation *>(kAnimationName, Qt::FindDirectChildrenOnly);
}

// The upright image turned by angle radians about its centre, in a canvas of the same size.
QPixmap rotated(const QPixmap &upright, double angle) {
    QPixmap canvas(upright.size());
    canvas.setDevicePixelRatio(upright.devicePixelRatio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = QSizeF(upright.size()) / upright.devicePixelRatio();
    painter.translate(logical.width() / 2, logical.height() / 2);
    painter.rotate(qRadiansToDegrees(angle));
    painter.translate(-logical.width() / 2, -logical.height() / 2);
    painter.drawPixmap(0, 0, upright);
    return canvas;
}

} // namespace

void rotate360Degree(QLabel *imageView, double durationSeconds) {
    if (!imageView)
        return;
    endRotation(imageView);
    const QPixmap upright = imageView->pixmap();
    imageView->setProperty(kUprightProperty, upright);

    auto *rotation = new QVariantAnimation(imageView);
    rotation->setObjectName(kAnimationName);
    rotation->setStartValue(0.0);
    rotation->setEndValue(double(float(2 * M_PI)));
    rotation->setDuration(qMax(1, qRound(durationSeconds * 1000.0)));
    rotation->setLoopCount(kTurns);
    QObject::connect(rotation, &QVariantAnimation::valueChanged, imageView,
                     [imageView, upright](const QVariant &angle) {
                         if (!upright.isNull())
                             imageView->setPixmap(rotated(upright, angle.toDouble()));
                     });
    rotation->start(QAbstractAnimation::DeleteWhenStopped);
}

void endRotation(QLabel *imageView) {
    if (!imageView)
        return;
    QVariantAnimation *rotation = findRotation(imageView);
    if (!rotation)
        return;
    delete rotation;
    const QVariant upright = imageView->property(kUprightProperty);
    if (upright.isValid())
        imageView->setPixmap(upright.value<QPixmap>());
    imageView->setProperty(kUprightProperty, QVariant());
}

bool isRotating(const QLabel *imageView) {
    const QVariantAnimation *rotation = imageView ? findRotation(imageView) : nullptr;
    return rotation && rotation->state() == QAbstractAnimation::Running;
}

} // namespace splitac::animation
