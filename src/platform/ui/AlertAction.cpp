/*
 * Constructs AlertAction objects from a title, a style and a handler; actionWithTitle allocates
 * with new and returns the raw pointer, and nothing here deletes it.
 */
#include "platform/ui/AlertAction.h"

namespace splitac::platform::ui {

AlertAction *AlertAction::actionWithTitle(const QString &title, AlertActionStyle style,
                                          Handler handler) {
    return new AlertAction(title, style, std::move(handler));
}

AlertAction::AlertAction(const QString &title, AlertActionStyle style, Handler handler)
    : title_(title)
    , style_(style)
    , handler_(std::move(handler)) {}

} // namespace splitac::platform::ui
