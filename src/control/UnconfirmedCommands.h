#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace splitac::control {

struct ReplyEffects;

// The user's commands that the unit has not confirmed yet, at most one per register (a newer
// command for the same register replaces the older one). A command is confirmed when the unit
// echoes its value or a state answer shows the register holding it; until then the session sends
// it again, so the unit ends in the state asked for last even when a frame or its echo was lost.
// Every order carries the number the session gave it when it was given: a reply confirms only
// commands given before the frame it answers, so an answer to an older frame (sent before the
// command, or an older command of the same value) never stands for a newer command.
class UnconfirmedCommands final {
public:
    // Remembers a write order ("06" + register + value) given as number `sequence`; anything
    // else is ignored.
    void want(const QString &order, quint64 sequence);
    // Takes what a decoded reply to the frame of order number `answered` says the unit holds: an
    // echo confirms its register's value, a state answer the values of the registers it carries.
    void confirm(const ReplyEffects &effects, quint64 answered);
    // Forgets the order when it is still the one wanted for its register (the unit refused it).
    void drop(const QString &order);
    void clear() { wanted_.clear(); }

    bool isEmpty() const { return wanted_.isEmpty(); }
    bool contains(const QString &order) const;
    // The orders still to be confirmed, in the order they were given.
    QStringList orders() const;

private:
    struct Wanted {
        QString registerAddress; // four upper-case hexadecimal digits
        QString value;           // four upper-case hexadecimal digits
        QString order;
        quint64 sequence = 0;
    };
    void confirmRegister(const QString &registerAddress, const QString &value, quint64 answered);

    QList<Wanted> wanted_;
};

} // namespace splitac::control
