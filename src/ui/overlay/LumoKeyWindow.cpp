/*
 * Picks the windows that overlays are put on from the visible top-level widgets. Popups and
 * tooltips are left out, and the rest keep the order of the application's window list.
 */
#include "ui/overlay/LumoKeyWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace splitac::overlay {

namespace {
// Visible top-level widgets in the order their windows were created (topLevelWidgets() has no
// defined order).
QList<QWidget *> visibleTopLevels() {
    QList<QWidget *> result;
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    // The outer loop over windows sets the order; the inner loop matches each window to its
    // widget.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        for (QWidget *widget : widgets) {
            if (widget->windowHandle() == window && widget->isVisible() &&
                widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip)
                result.append(widget);
        }
    }
    return result;
}
} // namespace

QWidget *LumoKeyWindow::keyWindow() {
    // The active window wins even when it is not first in creation order.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QList<QWidget *> windows = visibleTopLevels();
    return windows.isEmpty() ? nullptr : windows.first();
}

QWidget *LumoKeyWindow::lastWindow() {
    const QList<QWidget *> windows = visibleTopLevels();
    return windows.isEmpty() ? nullptr : windows.last();
}

} // namespace splitac::overlay
