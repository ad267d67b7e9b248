#pragma once

#include "control/CommandEnd.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::control {

struct ReplyEffects;

// The user's commands that the unit has not confirmed yet, at most one per register (a newer
// command for the same register replaces the older one), each wanted for a bounded lifetime.
//
// A command is confirmed when the unit echoes its value or a state answer shows the register
// holding it. It is written again only when a state answer read after its last write shows the
// unit holding something else, and at most MostWrites times in all; a command that was never
// written (no connection, no checksum) goes out whenever the session can send, within its
// lifetime. It ends unconfirmed when its lifetime is over, when the unit echoes another value
// (the unit took its own), or when its last write did not take. After it has ended, whatever the
// unit holds is left alone.
//
// Every order carries the number the session gave it when it was given: a reply counts only for
// commands given before the frame it answers, so an answer to an older frame never stands for a
// newer command.
class UnconfirmedCommands final {
public:
    // The first write and the two repeats a command may have.
    static constexpr int MostWrites = 3;

    // Remembers a write order ("06" + register + value) given as number `sequence`, wanted until
    // `lifetime` expires; anything else is ignored.
    void want(const QString &order, quint64 sequence, QDeadlineTimer lifetime);
    // A frame of this order, given as number `sequence`, was written to the unit.
    void noteWritten(const QString &order, quint64 sequence);
    // Takes what a decoded reply to the frame of order number `answered` (carrying
    // `answeredOrder`) says the unit holds: an echo confirms its register's value, a state answer
    // the values of the registers it carries. Answers the commands that ended with it.
    QList<CommandEnd> confirm(const ReplyEffects &effects, quint64 answered,
                              const QString &answeredOrder = {});
    // Ends the commands whose lifetime is over.
    QList<CommandEnd> expire();
    // Forgets the order when it is still the one wanted for its register (the unit refused it).
    void drop(const QString &order);
    void clear();

    bool isEmpty() const { return wanted_.isEmpty(); }
    bool contains(const QString &order) const;
    // The orders still to be confirmed, in the order they were given.
    QStringList orders() const;
    // The orders to be written now: never written yet, or shown not held after their last write
    // (and allowed another write).
    QStringList ordersToSend() const;
    // The lifetime of the wanted command with this order (expired when there is none).
    QDeadlineTimer lifetimeOf(const QString &order) const;
    // When the next lifetime ends; nothing without commands.
    std::optional<QDeadlineTimer> nextExpiry() const;
    // The longest time a command not written yet still has to live (0 without one).
    qint64 longestUnsentLifetimeMs() const;
    // What the unit was last read holding in a register (from this session's replies).
    std::optional<quint16> held(quint16 registerAddress) const;

private:
    struct Wanted {
        quint16 registerAddress = 0;
        quint16 value = 0;
        QString order;
        quint64 sequence = 0;
        QDeadlineTimer lifetime;
        int writes = 0;
        // The number of the frame that carried its last write.
        quint64 lastWritten = 0;
        // A state answer after its last write showed another value: to be written again.
        bool sendAgain = false;
    };
    // echoOf: the order of the frame an echo answers; empty for a state answer.
    void readRegister(quint16 registerAddress, quint16 value, quint64 answered,
                      const QString &echoOf, QList<CommandEnd> *ended);
    CommandEnd endOf(const Wanted &wanted, CommandEnd::Reason reason) const;

    QList<Wanted> wanted_;
    QHash<quint16, quint16> held_;
};

} // namespace splitac::control
