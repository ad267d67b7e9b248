/*
 * A written command is tracked until a reply shows its value in the unit's register. want()
 * records the command, noteWritten() counts its frames as they go out, and confirm() passes each
 * decoded reply through readRegister(). ordersToSend() tells the caller what to write again, and
 * expire() reports which commands are given up; an ended command comes back as a CommandEnd
 * carrying the register's last value read. Sequence numbers decide which reply can speak for which
 * command.
 */
#include "control/UnconfirmedCommands.h"

#include "control/ReplyDecoder.h"
#include "modbus/Functions.h"
#include "modbus/HexText.h"
#include "modbus/Registers.h"

namespace splitac::control {

namespace {
constexpr int OrderLength = 10;
// A state answer carries the writable registers (power, mode, fan speed and set temperature)
// first, from this offset of its text, four digits each.
constexpr int StateRegistersOffset = 6;
constexpr int StateRegisterCount = modbus::reg::SetTemperature - modbus::reg::StateFirst + 1;
// An echo's register and value, in its text.
constexpr int EchoRegisterOffset = 4;
constexpr int EchoValueOffset = 8;

std::optional<quint16> wordAt(const QString &text, qsizetype at) {
    // The group needs four characters, and a short or non-hexadecimal group gives nothing; either
    // letter case parses, so upper-case orders and lower-case replies compare by value.
    if (text.size() < at + 4)
        return std::nullopt;
    bool ok = false;
    const uint value = text.mid(at, 4).toUInt(&ok, 16);
    return ok ? std::optional<quint16>(quint16(value)) : std::nullopt;
}
} // namespace

void UnconfirmedCommands::want(const QString &order, quint64 sequence, QDeadlineTimer lifetime) {
    // Only ten-character function-06 writes are tracked; reads and any other text are ignored.
    if (order.size() != OrderLength ||
        !order.startsWith(modbus::byteText(modbus::function::WriteSingleRegister)))
        return;
    // For "0600030018", the register is 0x0003 and the value is 0x18, which is 24.
    const std::optional<quint16> address = wordAt(order, 2);
    const std::optional<quint16> value = wordAt(order, 6);
    if (!address || !value)
        return;
    Wanted entry;
    entry.registerAddress = *address;
    entry.value = *value;
    entry.order = order;
    entry.sequence = sequence;
    entry.lifetime = lifetime;
    // A register holds at most one command, so a newer tap replaces the older one, which then is
    // never confirmed or ended.
    wanted_.removeIf([&](const Wanted &w) { return w.registerAddress == entry.registerAddress; });
    wanted_.append(entry);
}

void UnconfirmedCommands::noteWritten(const QString &order, quint64 sequence) {
    for (Wanted &w : wanted_) {
        // A frame given before the command (an older tap of the same value) is not its write.
        if (w.order == order && sequence >= w.sequence) {
            // Clearing sendAgain takes the order out of ordersToSend() until a later state answer
            // shows this write did not take.
            ++w.writes;
            w.lastWritten = sequence;
            w.sendAgain = false;
        }
    }
}

QList<CommandEnd> UnconfirmedCommands::confirm(const ReplyEffects &effects, quint64 answered,
                                               const QString &answeredOrder) {
    QList<CommandEnd> ended;
    switch (effects.kind) {
    case ReplyEffects::Kind::WriteEcho: {
        const std::optional<quint16> address = wordAt(effects.text, EchoRegisterOffset);
        const std::optional<quint16> value = wordAt(effects.text, EchoValueOffset);
        if (address && value)
            readRegister(*address, *value, answered, answeredOrder, &ended);
        break;
    }
    case ReplyEffects::Kind::StateAnswer:
        for (int r = 0; r < StateRegisterCount; ++r) {
            if (const auto value = wordAt(effects.text, StateRegistersOffset + 4 * r))
                readRegister(quint16(modbus::reg::StateFirst + r), *value, answered, {}, &ended);
        }
        break;
    default:
        break;
    }
    return ended;
}

void UnconfirmedCommands::readRegister(quint16 registerAddress, quint16 value, quint64 answered,
                                       const QString &echoOf, QList<CommandEnd> *ended) {
    // The held value is stored before matching, so any CommandEnd made below already carries the
    // value just read.
    held_.insert(registerAddress, value);
    for (qsizetype i = 0; i < wanted_.size(); ++i) {
        Wanted &w = wanted_[i];
        // Only a reply to a frame given after the command can speak for it.
        if (w.registerAddress != registerAddress || w.sequence > answered)
            continue;
        // The register shows the wanted value, so the command is done and ends with no CommandEnd.
        if (w.value == value) {
            wanted_.removeAt(i);
            return;
        }
        if (!echoOf.isEmpty()) {
            // The unit answered the command's own frame with a value of its own: it keeps that,
            // and writing the command again would not change its mind.
            if (echoOf == w.order) {
                ended->append(endOf(w, CommandEnd::Reason::KeptOther));
                wanted_.removeAt(i);
            }
            // An echo of some other frame, such as an earlier write to the same register, says
            // nothing about this command.
            return;
        }
        // A state answer read after the last write shows that write did not take.
        if (w.writes > 0 && w.lastWritten < answered) {
            if (w.writes >= MostWrites) {
                ended->append(endOf(w, CommandEnd::Reason::NotTaken));
                wanted_.removeAt(i);
                return;
            }
            w.sendAgain = true;
        }
        // Each register has only one entry, so nothing after the first match can apply.
        return;
    }
}

QList<CommandEnd> UnconfirmedCommands::expire() {
    QList<CommandEnd> ended;
    // The index moves on only when nothing was removed, so no entry is skipped while the list
    // shrinks.
    for (qsizetype i = 0; i < wanted_.size();) {
        if (wanted_[i].lifetime.hasExpired()) {
            ended.append(endOf(wanted_[i], CommandEnd::Reason::Expired));
            wanted_.removeAt(i);
        } else {
            ++i;
        }
    }
    return ended;
}

CommandEnd UnconfirmedCommands::endOf(const Wanted &wanted, CommandEnd::Reason reason) const {
    // The held value is empty when no reply has shown this register since the last clear().
    return CommandEnd{wanted.order, reason, wanted.registerAddress, held(wanted.registerAddress)};
}

void UnconfirmedCommands::drop(const QString &order) {
    wanted_.removeIf([&](const Wanted &w) { return w.order == order; });
}

void UnconfirmedCommands::clear() {
    wanted_.clear();
    // Held values are cleared too, so commands that end afterwards report no value until a reply
    // is read.
    held_.clear();
}

bool UnconfirmedCommands::contains(const QString &order) const {
    return std::any_of(wanted_.cbegin(), wanted_.cend(),
                       [&](const Wanted &w) { return w.order == order; });
}

QStringList UnconfirmedCommands::orders() const {
    QStringList result;
    for (const Wanted &w : wanted_)
        result << w.order;
    return result;
}

QStringList UnconfirmedCommands::ordersToSend() const {
    QStringList result;
    for (const Wanted &w : wanted_) {
        // An expired command is left out here even before expire() ends it.
        if (!w.lifetime.hasExpired() && (w.writes == 0 || w.sendAgain))
            result << w.order;
    }
    return result;
}

QDeadlineTimer UnconfirmedCommands::lifetimeOf(const QString &order) const {
    for (const Wanted &w : wanted_) {
        if (w.order == order)
            return w.lifetime;
    }
    // A zero deadline has already expired, so an unknown order reads as out of time.
    return QDeadlineTimer(0);
}

std::optional<QDeadlineTimer> UnconfirmedCommands::nextExpiry() const {
    std::optional<QDeadlineTimer> next;
    for (const Wanted &w : wanted_) {
        // The result is nothing when no command is waiting.
        if (!next || w.lifetime < *next)
            next = w.lifetime;
    }
    return next;
}

qint64 UnconfirmedCommands::longestUnsentLifetimeMs() const {
    qint64 longest = 0;
    for (const Wanted &w : wanted_) {
        // Only commands never written count, and the result is 0 when there are none.
        if (w.writes == 0)
            longest = std::max(longest, w.lifetime.remainingTime());
    }
    return longest;
}

std::optional<quint16> UnconfirmedCommands::held(quint16 registerAddress) const {
    const auto it = held_.constFind(registerAddress);
    return it == held_.cend() ? std::nullopt : std::optional<quint16>(*it);
}

} // namespace splitac::control
