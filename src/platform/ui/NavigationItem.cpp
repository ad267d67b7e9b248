/*
 * Holds a screen's title and its left and right bar-button items, and emits changed after each
 * setter so that a bar showing the item rebuilds.
 */
#include "platform/ui/NavigationItem.h"

namespace splitac::platform::ui {

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent) {}

void NavigationItem::setTitle(const QString &title) {
    title_ = title;
    emit changed();
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem *> &items) {
    replace(left_, items);
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem *> &items) {
    replace(right_, items);
}

void NavigationItem::replace(QList<BarButtonItem *> &slot, const QList<BarButtonItem *> &items) {
    const QList<BarButtonItem *> old = slot;
    slot = items;
    for (BarButtonItem *item : items)
        item->setParent(this);
    emit changed();
    // Items that stay in the new list are kept. The rest are deleted later, after changed has let
    // the bar rebuild without them.
    for (BarButtonItem *item : old) {
        if (!items.contains(item))
            item->deleteLater(); // its button may be the one whose click got us here
    }
}

} // namespace splitac::platform::ui
