/*
 * Turns one schedule entry's settings into orders, hands all of them to the watcher's control
 * session, and settles each order as the session confirms, ends or refuses it. A reply queues one
 * check of the session's unconfirmed commands, while a command end or refusal settles its order at
 * once. A deadline timer and a missing watcher also lead to finish, which runs once, stops the
 * timer, cuts the session's connections and emits the outcome: the first failure seen, or done.
 */
#include "agent/ScheduledDelivery.h"

#include "agent/UnitWatcher.h"
#include "control/CommandEnd.h"
#include "control/OrderCatalogue.h"
#include "modbus/Registers.h"
#include "schedule/RunLog.h"

namespace splitac::agent {

namespace {

// Past the lifetime the session has told every command's end; this is only a last guard.
constexpr std::chrono::milliseconds DeadlineMargin{5000};

} // namespace

ScheduledDelivery::ScheduledDelivery(QString entryId, QDate localDate, UnitWatcher *watcher,
                                     QObject *parent)
    : QObject(parent)
    , entryId_(std::move(entryId))
    , localDate_(localDate)
    , watcher_(watcher) {
    deadline_.setSingleShot(true);
    // finish ignores every call after the first, so a timeout after the delivery has ended does
    // nothing.
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(schedule::RunLog::Unreachable); });
}

ScheduledDelivery::~ScheduledDelivery() = default;

// Power is tri-state: only true adds PowerOn and only false adds PowerOff, so an unset power sends
// neither. A mode, temperature or speed the catalogue has no order for is left out, so the list
// can come out empty.
QStringList ScheduledDelivery::ordersFor(const schedule::ScheduleSettings &settings) {
    using control::OrderCatalogue;
    QStringList orders;
    if (settings.power == true)
        orders << OrderCatalogue::PowerOn;
    if (settings.mode) {
        if (const auto order = OrderCatalogue::modeOrder(*settings.mode))
            orders << *order;
    }
    if (settings.temperature) {
        // The catalogue takes the temperature as an offset from the minimum: 24 degrees with a
        // minimum of 16 asks for order 8.
        if (const auto order = OrderCatalogue::temperatureOrder(*settings.temperature -
                                                                modbus::temperature::Minimum))
            orders << *order;
    }
    if (settings.speed) {
        if (const auto order = OrderCatalogue::speedOrder(*settings.speed))
            orders << *order;
    }
    if (settings.power == false)
        orders << OrderCatalogue::PowerOff;
    return orders;
}

void ScheduledDelivery::start(const schedule::ScheduleSettings &settings,
                              std::chrono::milliseconds lifetime) {
    pending_ = ordersFor(settings);
    // watcher_ is a QPointer, so it is null when the watcher was never given or has been destroyed
    // since.
    if (!watcher_) {
        finish(schedule::RunLog::Unreachable);
        return;
    }
    if (pending_.isEmpty()) {
        finish(schedule::RunLog::Refused);
        return;
    }
    control::ControlSession &session = watcher_->session();
    connect(&session, &control::ControlSession::replyDecoded, this, &ScheduledDelivery::onReply);
    connect(&session, &control::ControlSession::commandEnded, this, &ScheduledDelivery::onEnded);
    connect(&session, &control::ControlSession::commandRefused, this,
            &ScheduledDelivery::onRefused);
    for (const QString &order : std::as_const(pending_))
        session.orderOperationWithOrderTag(order, lifetime);
    // With the default 10-minute lifetime the deadline fires after 605 s.
    deadline_.start(lifetime + DeadlineMargin);
    // A poll soon shows whether the unit holds the settings, and sends again what did not go.
    watcher_->pollSoon();
}

void ScheduledDelivery::onReply() {
    // The session tells a command's end (commandEnded) right after the reply that ended it: the
    // check waits until then, so an order that left the unconfirmed ones by ending is not taken
    // for confirmed.
    if (finished_ || checkQueued_)
        return;
    // Several replies in one event-loop pass queue only a single check.
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &ScheduledDelivery::settleConfirmed, Qt::QueuedConnection);
}

void ScheduledDelivery::settleConfirmed() {
    checkQueued_ = false;
    if (finished_ || !watcher_)
        return;
    const QStringList unconfirmed = watcher_->session().unconfirmedCommands();
    // The loop walks a copy because settle removes orders from pending_.
    const QStringList pending = pending_;
    for (const QString &order : pending) {
        if (!unconfirmed.contains(order))
            settle(order, QString());
    }
}

void ScheduledDelivery::onEnded(const control::CommandEnd &end) {
    if (!pending_.contains(end.order))
        return;
    // Only an expired command counts as unreachable; a command ended for any other reason records
    // that the unit kept another setting.
    settle(end.order, end.reason == control::CommandEnd::Reason::Expired
                          ? schedule::RunLog::Unreachable
                          : schedule::RunLog::KeptOther);
}

void ScheduledDelivery::onRefused(const QString &order) {
    if (pending_.contains(order))
        settle(order, schedule::RunLog::Refused);
}

void ScheduledDelivery::settle(const QString &order, const QString &failure) {
    pending_.removeAll(order);
    // Only the first failure is kept, and a confirmation (empty failure) never sets it. With
    // orders A and B, A refused and B confirmed, the delivery finishes as Refused.
    if (failure_.isEmpty())
        failure_ = failure;
    if (pending_.isEmpty())
        finish(failure_.isEmpty() ? schedule::RunLog::Done : failure_);
}

void ScheduledDelivery::finish(const QString &outcome) {
    if (finished_)
        return;
    finished_ = true;
    deadline_.stop();
    // Removes every connection from the session to this delivery, so later replies, ends and
    // refusals no longer reach it.
    if (watcher_)
        disconnect(&watcher_->session(), nullptr, this, nullptr);
    emit finished(outcome);
}

} // namespace splitac::agent
