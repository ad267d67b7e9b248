#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QColor>
#include <QList>

#include <functional>

// Factories for the two-item arrays that the screens put on the left or right of the navigation
// bar: a fixed space (negative widths pull the button towards the screen edge) and a button.
namespace splitac::extension {

using Action = std::function<void()>;

// A 30 x 30 custom button drawn with the images named image (normal) and highImage (pressed).
// The action runs on a click while target exists. name is what the picture means, for screen
// readers and as the tool tip.
QList<platform::ui::BarButtonItem *> itemWithTarget(QObject *target, Action action,
                                                    const QString &image, const QString &highImage,
                                                    qint64 spaceItemWidth,
                                                    const QString &name = {});
// A 70 x 35 custom button showing title in titleColor (grey while pressed).
QList<platform::ui::BarButtonItem *> itemWithTargetObj(QObject *target, Action action,
                                                       qint64 spaceItemWidth, const QString &title,
                                                       const QColor &titleColor);

} // namespace splitac::extension
