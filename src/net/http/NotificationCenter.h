#pragma once

#include "net/http/Notification.h"

#include <QObject>

namespace splitac::net {

// Where the session managers announce task and session events. Observers connect to posted()
// with a context object and filter by name; post() may be called from any thread, and
// observers on other threads receive the notification through their own event loop.
class NotificationCenter final : public QObject {
    Q_OBJECT
public:
    // The process-wide center, created on first use.
    static NotificationCenter *defaultCenter();

    void post(const Notification &notification);

signals:
    void posted(const splitac::net::Notification &notification);
};

} // namespace splitac::net
