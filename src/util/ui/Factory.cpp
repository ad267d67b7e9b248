/*
 * Builds the stock alert: an action sheet with the given title and content, and one default
 * action. That action hides the alert if the alert still exists and has a parent widget. The alert
 * is returned unpresented, so presenting it is left to the caller.
 */
#include "util/ui/Factory.h"

#include <QCoreApplication>

#include "platform/ui/AlertController.h"

#include <QPointer>

namespace splitac::util {

using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

AlertController *Factory::alertViewWithTitle(const QString &title, const QString &content) {
    AlertController *alert = AlertController::alertControllerWithTitle(
        title, content, AlertControllerStyle::ActionSheet);
    // The handler captures a QPointer, not the raw pointer. The QPointer turns null once the alert
    // is destroyed, so the handler then does nothing.
    QPointer<AlertController> weakAlert(alert);
    alert->addAction(AlertAction::actionWithTitle(QCoreApplication::translate("Factory", "确定"),
                                                  AlertActionStyle::Default,
                                                  [weakAlert](AlertAction *) {
                                                      // Dismissal normally has taken it away
                                                      // already; make sure it is off the screen.
                                                      if (weakAlert && weakAlert->parentWidget())
                                                          weakAlert->hide();
                                                  }));
    return alert;
}

} // namespace splitac::util
