/*
 * Hands out one lazily built static center; post() just re-emits each notification as posted().
 */
#include "net/http/NotificationCenter.h"

namespace splitac::net {

NotificationCenter *NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return &center;
}

void NotificationCenter::post(const Notification &notification) {
    emit posted(notification);
}

} // namespace splitac::net
