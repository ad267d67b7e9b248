#pragma once

#include "schedule/ScheduleSettings.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

namespace splitac::control {
struct CommandEnd;
}

namespace splitac::agent {

class UnitWatcher;

// The delivery of one schedule entry's settings to its unit, through the session of the unit's
// watcher, each setting a command with the delivery's lifetime. It ends (finished, once) when
// every command is confirmed ("done") or has ended otherwise: the first such end names the
// outcome (RunLog's words).
class ScheduledDelivery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduledDelivery)
public:
    ScheduledDelivery(QString entryId, QDate localDate, UnitWatcher *watcher,
                      QObject *parent = nullptr);
    ~ScheduledDelivery() override;

    const QString &entryId() const { return entryId_; }
    QDate localDate() const { return localDate_; }
    bool isFinished() const { return finished_; }

    // The orders that apply the settings, in the order they are sent (power on first, power
    // off last, as splitac-ctl set sends them).
    static QStringList ordersFor(const schedule::ScheduleSettings &settings);

    // Gives the unit's session every order, wanted for `lifetime`.
    void start(const schedule::ScheduleSettings &settings, std::chrono::milliseconds lifetime);

signals:
    void finished(const QString &outcome);

private:
    void onReply();
    void settleConfirmed();
    void onEnded(const control::CommandEnd &end);
    void onRefused(const QString &order);
    void settle(const QString &order, const QString &failure);
    void finish(const QString &outcome);

    QString entryId_;
    QDate localDate_;
    QPointer<UnitWatcher> watcher_;
    QStringList pending_;
    QString failure_;
    QTimer deadline_;
    bool finished_ = false;
    bool checkQueued_ = false;
};

} // namespace splitac::agent
