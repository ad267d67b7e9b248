/*
 * Maps mode and fan-speed words to the register codes from modbus/Registers.h through two small
 * tables, searched linearly in both directions. problem() relies on the reverse lookup to tell
 * whether a stored code is known. describe() turns the set fields into a short text. Each field is
 * optional, and only the fields that are set are checked or described.
 */
#include "schedule/ScheduleSettings.h"

#include "modbus/Registers.h"

#include <array>
#include <utility>

namespace splitac::schedule {

namespace {

using NamedCode = std::pair<QLatin1StringView, int>;

// The table order is the order modeNames() lists and the order the problem messages name.
constexpr std::array Modes{NamedCode{QLatin1StringView("auto"), modbus::mode::Automatic},
                           NamedCode{QLatin1StringView("cool"), modbus::mode::Cooling},
                           NamedCode{QLatin1StringView("dry"), modbus::mode::Drying},
                           NamedCode{QLatin1StringView("heat"), modbus::mode::Heating},
                           NamedCode{QLatin1StringView("fan"), modbus::mode::FanOnly}};

constexpr std::array Speeds{NamedCode{QLatin1StringView("auto"), modbus::fan::Automatic},
                            NamedCode{QLatin1StringView("low"), modbus::fan::Low},
                            NamedCode{QLatin1StringView("medium"), modbus::fan::Medium},
                            NamedCode{QLatin1StringView("high"), modbus::fan::High}};

template <std::size_t N> QStringList namesOf(const std::array<NamedCode, N> &table) {
    QStringList names;
    for (const auto &[name, code] : table)
        names << name;
    return names;
}

// The match is exact and case-sensitive, so "Cool" gives nothing.
template <std::size_t N>
std::optional<int> codeOf(const std::array<NamedCode, N> &table, const QString &name) {
    for (const auto &[word, code] : table) {
        if (word == name)
            return code;
    }
    return std::nullopt;
}

// An unknown code gives an empty string, which problem() treats as "not a valid code". If two
// words shared a code, the first would be returned.
template <std::size_t N> QString nameOf(const std::array<NamedCode, N> &table, int code) {
    for (const auto &[word, value] : table) {
        if (value == code)
            return word;
    }
    return {};
}

} // namespace

// Built once, on the first call, and shared by every later caller.
const QStringList &ScheduleSettings::modeNames() {
    static const QStringList names = namesOf(Modes);
    return names;
}

const QStringList &ScheduleSettings::speedNames() {
    static const QStringList names = namesOf(Speeds);
    return names;
}

std::optional<int> ScheduleSettings::modeCode(const QString &name) {
    return codeOf(Modes, name);
}

std::optional<int> ScheduleSettings::speedCode(const QString &name) {
    return codeOf(Speeds, name);
}

QString ScheduleSettings::modeName(int code) {
    return nameOf(Modes, code);
}

QString ScheduleSettings::speedName(int code) {
    return nameOf(Speeds, code);
}

// Checks run in order and the first one that fails is reported. Power has no range to check.
QString ScheduleSettings::problem() const {
    if (isEmpty())
        return QStringLiteral("no setting (power, mode, temperature or speed)");
    if (mode && modeName(*mode).isEmpty())
        return QStringLiteral("mode %1 is none of %2")
            .arg(*mode)
            .arg(modeNames().join(QStringLiteral(", ")));
    // Both bounds are allowed: a temperature equal to Minimum or Maximum passes.
    if (temperature && (*temperature < modbus::temperature::Minimum ||
                        *temperature > modbus::temperature::Maximum))
        return QStringLiteral("temperature %1 is not from %2 to %3")
            .arg(*temperature)
            .arg(modbus::temperature::Minimum)
            .arg(modbus::temperature::Maximum);
    if (speed && speedName(*speed).isEmpty())
        return QStringLiteral("speed %1 is none of %2")
            .arg(*speed)
            .arg(speedNames().join(QStringLiteral(", ")));
    return {};
}

// "power on" leads and "power off" trails the text. For example, power true, mode heat and
// temperature 22 give "power on, mode heat, temp 22". With nothing set the text is empty.
QString ScheduleSettings::describe() const {
    QStringList parts;
    if (power && *power)
        parts << QStringLiteral("power on");
    if (mode)
        parts << QStringLiteral("mode ") + modeName(*mode);
    if (temperature)
        parts << QStringLiteral("temp %1").arg(*temperature);
    if (speed)
        parts << QStringLiteral("speed ") + speedName(*speed);
    if (power && !*power)
        parts << QStringLiteral("power off");
    return parts.join(QStringLiteral(", "));
}

} // namespace splitac::schedule
