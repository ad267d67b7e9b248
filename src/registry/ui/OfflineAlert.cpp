/*
 * Builds an alert with no title, a message and one cancel-style button, with texts translated in
 * the "OfflineAlert" context. It presents the alert from the given screen and returns that same
 * pointer.
 */
#include "registry/ui/OfflineAlert.h"

#include <QCoreApplication>

#include "platform/ui/AlertController.h"

namespace splitac::registry {

using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

AlertController *presentOfflineAlert(platform::ui::ViewController &screen) {
    auto *alert = AlertController::alertControllerWithTitle(
        QString(), QCoreApplication::translate("OfflineAlert", "你的网络出现问题,请检查网络!"),
        AlertControllerStyle::Alert);
    alert->addAction(AlertAction::actionWithTitle(
        QCoreApplication::translate("OfflineAlert", "我知道了"), AlertActionStyle::Cancel));
    // The alert is already shown when it is returned, so the caller only keeps the pointer.
    screen.presentViewController(alert, true);
    return alert;
}

} // namespace splitac::registry
