#include "cli/SettingNames.h"

#include "modbus/Registers.h"

#include <array>
#include <utility>

namespace splitac::cli {

namespace {

using NamedCode = std::pair<QLatin1StringView, int>;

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

template <std::size_t N>
std::optional<int> codeOf(const std::array<NamedCode, N> &table, const QString &name) {
    for (const auto &[word, code] : table) {
        if (word == name)
            return code;
    }
    return std::nullopt;
}

template <std::size_t N> QString nameOf(const std::array<NamedCode, N> &table, qint64 code) {
    for (const auto &[word, value] : table) {
        if (value == code)
            return word;
    }
    return QStringLiteral("unknown(%1)").arg(code);
}

} // namespace

const QStringList &SettingNames::modeNames() {
    static const QStringList names = namesOf(Modes);
    return names;
}

std::optional<int> SettingNames::modeCode(const QString &name) {
    return codeOf(Modes, name);
}

QString SettingNames::modeName(qint64 code) {
    return nameOf(Modes, code);
}

const QStringList &SettingNames::speedNames() {
    static const QStringList names = namesOf(Speeds);
    return names;
}

std::optional<int> SettingNames::speedCode(const QString &name) {
    return codeOf(Speeds, name);
}

QString SettingNames::speedName(qint64 code) {
    return nameOf(Speeds, code);
}

QString SettingNames::powerName(qint64 state) {
    return state == 0 ? QStringLiteral("off") : QStringLiteral("on");
}

} // namespace splitac::cli
