/*
 * Waiting orders are kept in a list, and the one being asked for is kept in an optional. enqueue()
 * numbers an order and appends it, and startNext() moves the oldest live entry into flight.
 * finishInFlight() must run before startNext() hands out another order.
 */
#include "control/OrderQueue.h"

#include "modbus/Functions.h"
#include "modbus/HexText.h"

namespace splitac::control {

bool OrderQueue::isRead(const QString &order) {
    // An order text starts with its function code, so a prefix check is enough.
    return order.startsWith(modbus::byteText(modbus::function::ReadHoldingRegisters)) ||
           order.startsWith(modbus::byteText(modbus::function::ReadInputRegisters));
}

std::optional<quint64> OrderQueue::enqueue(const QString &order, Origin origin,
                                           QDeadlineTimer lifetime) {
    // isWaiting() also looks at the order in flight, so a poll that is being asked for is not
    // queued again behind itself.
    if (isRead(order) && isWaiting(order))
        return std::nullopt;
    queued_.append(Entry{order, origin, ++lastSequence_, lifetime});
    return lastSequence_;
}

std::optional<OrderQueue::Entry> OrderQueue::startNext() {
    if (inFlight_)
        return std::nullopt;
    while (!queued_.isEmpty()) {
        Entry next = queued_.takeFirst();
        if (next.lifetime.hasExpired())
            continue;
        inFlight_ = std::move(next);
        return inFlight_;
    }
    return std::nullopt;
}

void OrderQueue::finishInFlight() {
    inFlight_.reset();
}

bool OrderQueue::isWaiting(const QString &order) const {
    if (inFlight_ && inFlight_->order == order)
        return true;
    for (const Entry &entry : queued_) {
        if (entry.order == order)
            return true;
    }
    return false;
}

void OrderQueue::clear() {
    // lastSequence_ is kept, so numbers given after clear() stay above every number given before
    // it.
    queued_.clear();
    inFlight_.reset();
}

} // namespace splitac::control
