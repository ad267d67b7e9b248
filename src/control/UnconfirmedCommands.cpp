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
} // namespace

void UnconfirmedCommands::want(const QString &order, quint64 sequence) {
    if (order.size() != OrderLength ||
        !order.startsWith(modbus::byteText(modbus::function::WriteSingleRegister)))
        return;
    Wanted entry{order.mid(2, 4).toUpper(), order.mid(6, 4).toUpper(), order, sequence};
    wanted_.removeIf([&](const Wanted &w) { return w.registerAddress == entry.registerAddress; });
    wanted_.append(entry);
}

void UnconfirmedCommands::confirm(const ReplyEffects &effects, quint64 answered) {
    const QString text = effects.text.toUpper();
    switch (effects.kind) {
    case ReplyEffects::Kind::WriteEcho:
        if (text.size() >= 12)
            confirmRegister(text.mid(4, 4), text.mid(8, 4), answered);
        break;
    case ReplyEffects::Kind::StateAnswer:
        for (int r = 0; r < StateRegisterCount; ++r) {
            const int at = StateRegistersOffset + 4 * r;
            if (text.size() >= at + 4)
                confirmRegister(modbus::wordText(quint16(modbus::reg::StateFirst + r)),
                                text.mid(at, 4), answered);
        }
        break;
    default:
        break;
    }
}

void UnconfirmedCommands::confirmRegister(const QString &registerAddress, const QString &value,
                                          quint64 answered) {
    wanted_.removeIf([&](const Wanted &w) {
        return w.registerAddress == registerAddress && w.value == value && w.sequence <= answered;
    });
}

void UnconfirmedCommands::drop(const QString &order) {
    wanted_.removeIf([&](const Wanted &w) { return w.order == order; });
}

bool UnconfirmedCommands::contains(const QString &order) const {
    for (const Wanted &w : wanted_) {
        if (w.order == order)
            return true;
    }
    return false;
}

QStringList UnconfirmedCommands::orders() const {
    QStringList result;
    for (const Wanted &w : wanted_)
        result << w.order;
    return result;
}

} // namespace splitac::control
