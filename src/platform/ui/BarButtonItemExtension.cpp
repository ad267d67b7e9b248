/*
 * Builds the pair of items a screen sets on one side of its navigation bar: an image button or a
 * text button is made, its click is wired to the action, and pair puts a fixed-space item in front
 * of it. The space comes first so that its width, which may be negative, shifts the button
 * relative to the bar's edge. The button item then owns the button.
 */
#include "platform/ui/BarButtonItemExtension.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageNamed.h"

#include <QPushButton>

namespace splitac::extension {

using platform::ui::BarButtonItem;

namespace {

QList<BarButtonItem *> pair(QPushButton *button, QObject *target, Action action,
                            qint64 spaceItemWidth) {
    // The connection has target as its context, so it ends when target is destroyed. An empty
    // action is skipped.
    QObject::connect(button, &QPushButton::clicked, target, [action = std::move(action)] {
        if (action)
            action();
    });
    auto *space = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace);
    space->setWidth(double(spaceItemWidth));
    return {space, new BarButtonItem(button)};
}

} // namespace

QList<BarButtonItem *> itemWithTarget(QObject *target, Action action, const QString &image,
                                      const QString &highImage, qint64 spaceItemWidth,
                                      const QString &name) {
    // The pressed state swaps in highImage.
    auto *button =
        new platform::ui::ImageButton(platform::ui::pixmapAt(platform::ui::imagePath(image)),
                                      platform::ui::pixmapAt(platform::ui::imagePath(highImage)));
    button->setObjectName(image);
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("image", image);
    button->setProperty("highImage", highImage);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return pair(button, target, std::move(action), spaceItemWidth);
}

QList<BarButtonItem *> itemWithTargetObj(QObject *target, Action action, qint64 spaceItemWidth,
                                         const QString &title, const QColor &titleColor) {
    auto *button = new QPushButton(title);
    button->setGeometry(0, 0, 70, 35);
    button->setFixedSize(70, 35);
    button->setFlat(true);
    // The colour goes in as #AARRGGBB, so any alpha in titleColor carries into the style sheet.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }"
                                         "QPushButton:pressed { color: grey; }")
                              .arg(titleColor.name(QColor::HexArgb)));
    return pair(button, target, std::move(action), spaceItemWidth);
}

} // namespace splitac::extension
