#include "cli/SettingNames.h"

#include "control/OrderCatalogue.h"

#include <array>
#include <utility>

namespace splitac::cli {

namespace {

using control::OrderCatalogue;
using NamedCode = std::pair<QLatin1StringView, int>;

constexpr std::array Modes{NamedCode{QLatin1StringView("auto"), OrderCatalogue::ModeAutomatic},
                           NamedCode{QLatin1StringView("cool"), OrderCatalogue::ModeCooling},
                           NamedCode{QLatin1StringView("dry"), OrderCatalogue::ModeDrying},
                           NamedCode{QLatin1StringView("heat"), OrderCatalogue::ModeHeating},
                           NamedCode{QLatin1StringView("fan"), OrderCatalogue::ModeFanOnly}};

constexpr std::array Speeds{NamedCode{QLatin1StringView("auto"), OrderCatalogue::SpeedAutomatic},
                            NamedCode{QLatin1StringView("low"), OrderCatalogue::SpeedLow},
                            NamedCode{QLatin1StringView("medium"), OrderCatalogue::SpeedMedium},
                            NamedCode{QLatin1StringView("high"), OrderCatalogue::SpeedHigh}};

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
