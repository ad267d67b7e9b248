#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace splitac::platform {

// Calls performed after a delay on the run loop of a target object's thread, which can be
// cancelled all at once for that target (or by name). The pending calls live as children of the
// target, so destroying the target drops them too. perform() and cancel() may be called from any
// thread: they are carried out on the target's thread, in the order they were made.
class DeferredCalls final {
public:
    DeferredCalls() = delete;

    // Runs call after delaySeconds (0 = the next turn of the event loop). name lets a caller cancel
    // one kind of call later; it may be empty.
    static void perform(QObject *target, double delaySeconds, std::function<void()> call,
                        const QString &name = {});
    // Cancels every pending call of target.
    static void cancelAll(QObject *target);
    // Cancels the pending calls of target that were given this name.
    static void cancel(QObject *target, const QString &name);
    // Number of pending calls of target (with this name, when one is given). Only on the target's
    // thread: anywhere else it aborts, since the answer would be stale at once.
    static int pendingCount(const QObject *target, const QString &name = {});
};

} // namespace splitac::platform
