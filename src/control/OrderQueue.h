#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <optional>

namespace splitac::control {

// The orders of one session that wait for their checksum, oldest first, with at most one of them
// asking the checksum service at a time. Answers come back in whatever order the service sends
// them, so asking for one at a time is what keeps the frames on the wire in the order the orders
// were given. A read that is already waiting is not queued again: a slow service must not pile
// up polls, while every write (a user's command) is kept.
class OrderQueue final {
public:
    // Where an order came from: a read (poll), a user's write, or a write sent again because the
    // unit has not confirmed it yet.
    enum class Origin { Poll, Command, Retry };

    struct Entry {
        QString order;
        Origin origin = Origin::Poll;
        // Numbers orders in the order they were given, from 1.
        quint64 sequence = 0;
        // A command is sent only while it lives; polls live for ever.
        QDeadlineTimer lifetime{QDeadlineTimer::Forever};
    };

    // Reads (function 03 and 04) are polls; everything else is a command.
    static bool isRead(const QString &order);

    // Queues the order and answers its number; nothing when it was left out as a read already
    // waiting.
    std::optional<quint64>
    enqueue(const QString &order, Origin origin,
            QDeadlineTimer lifetime = QDeadlineTimer(QDeadlineTimer::Forever));
    // The next order to ask a checksum for, when none is being asked for: it becomes the one in
    // flight until finishInFlight(). Orders whose lifetime ended while they waited are dropped.
    std::optional<Entry> startNext();
    void finishInFlight();
    // Whether this order waits, queued or in flight.
    bool isWaiting(const QString &order) const;
    bool hasInFlight() const { return inFlight_.has_value(); }
    const std::optional<Entry> &inFlight() const { return inFlight_; }
    qsizetype queuedCount() const { return queued_.size(); }
    // Forgets every order (leaving the unit); an answer for the one in flight is then ignored by
    // the caller.
    void clear();

private:
    QList<Entry> queued_;
    std::optional<Entry> inFlight_;
    quint64 lastSequence_ = 0;
};

} // namespace splitac::control
