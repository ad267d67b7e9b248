#include "platform/ui/BarButtonItem.h"

namespace splitac::platform::ui {

BarButtonItem::BarButtonItem(SystemItem systemItem, QObject *parent)
    : QObject(parent)
    , isSpace_(systemItem == SystemItem::FixedSpace) {}

BarButtonItem::BarButtonItem(QWidget *customView, QObject *parent)
    : QObject(parent)
    , customView_(customView) {}

BarButtonItem::~BarButtonItem() {
    // The view may sit in a bar (parented to it) or nowhere; the item owns it either way.
    delete customView_.data();
}

} // namespace splitac::platform::ui
