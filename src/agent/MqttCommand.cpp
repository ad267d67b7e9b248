/*
 * Turns the text of an MQTT command into schedule settings, and turns register codes back into the
 * words of the state message. Two word tables, one for modes and one for fan speeds, serve both
 * directions and also the published word lists, so a word added to a table is at once accepted,
 * listed and published. parse checks the field first, then the payload's size, then the field's
 * own rules, and stops at the first refusal.
 */
#include "agent/MqttCommand.h"

#include "modbus/Registers.h"

#include <QStringList>

#include <cctype>

namespace splitac::agent {

namespace {

// One accepted payload word and the register code it maps to.
struct Word {
    const char *text;
    int code;
};

// The order here is the order of modeWords after its leading off; off is not in this table because
// it sets power, not a mode code.
constexpr Word ModeTable[] = {{"auto", modbus::mode::Automatic},
                              {"cool", modbus::mode::Cooling},
                              {"dry", modbus::mode::Drying},
                              {"heat", modbus::mode::Heating},
                              {"fan_only", modbus::mode::FanOnly}};
constexpr Word FanTable[] = {{"auto", modbus::fan::Automatic},
                             {"low", modbus::fan::Low},
                             {"medium", modbus::fan::Medium},
                             {"high", modbus::fan::High}};

// Compares the whole payload with each word byte for byte, so case and surrounding spaces matter:
// "Cool" and "cool " are both refused.
template <std::size_t N>
std::optional<int> codeOf(const Word (&table)[N], const QByteArray &payload) {
    for (const Word &word : table) {
        if (payload == word.text)
            return word.code;
    }
    return std::nullopt;
}

// Returns the first word whose code matches, or an empty string when none does.
template <std::size_t N> QString wordOf(const Word (&table)[N], qint64 code) {
    for (const Word &word : table) {
        if (word.code == code)
            return QString::fromLatin1(word.text);
    }
    return {};
}

// "16" to "30", or the same with a fraction of zeros ("22.0"): Home Assistant sends a number.
std::optional<int> wholeDegrees(const QByteArray &payload) {
    // Example: "22.0" splits into "22" and "0", and the fraction is all zeros, so 22 is returned.
    // "22.5" and "22." are refused for their fractions, and "022", "+22" and "-5" for their whole
    // parts.
    const qsizetype dot = payload.indexOf('.');
    const QByteArray whole = dot < 0 ? payload : payload.left(dot);
    if (dot >= 0) {
        const QByteArray fraction = payload.mid(dot + 1);
        if (fraction.isEmpty() || fraction.count('0') != fraction.size())
            return std::nullopt;
    }
    if (whole.size() != 2 || !std::isdigit(static_cast<unsigned char>(whole[0])) ||
        !std::isdigit(static_cast<unsigned char>(whole[1])))
        return std::nullopt;
    const int degrees = (whole[0] - '0') * 10 + (whole[1] - '0');
    // Two digits alone do not pass: the value must also lie within the unit's temperature limits.
    if (degrees < modbus::temperature::Minimum || degrees > modbus::temperature::Maximum)
        return std::nullopt;
    return degrees;
}

} // namespace

const QStringList &MqttCommand::fields() {
    static const QStringList names{QStringLiteral("power"), QStringLiteral("mode"),
                                   QStringLiteral("temperature"), QStringLiteral("fan")};
    return names;
}

const QStringList &MqttCommand::modeWords() {
    // Built once, on the first call, from the table itself, so the list cannot drift from what
    // parse accepts.
    static const QStringList words = [] {
        QStringList list{QStringLiteral("off")};
        for (const Word &word : ModeTable)
            list << QString::fromLatin1(word.text);
        return list;
    }();
    return words;
}

const QStringList &MqttCommand::fanWords() {
    static const QStringList words = [] {
        QStringList list;
        for (const Word &word : FanTable)
            list << QString::fromLatin1(word.text);
        return list;
    }();
    return words;
}

std::optional<schedule::ScheduleSettings>
MqttCommand::parse(const QString &field, const QByteArray &payload, QString *why) {
    // Every refusal writes through why, so callers must pass a non-null pointer.
    const auto refuse = [why](const QString &reason) -> std::optional<schedule::ScheduleSettings> {
        *why = reason;
        return std::nullopt;
    };
    if (!fields().contains(field))
        return refuse(
            QStringLiteral("no such setting (one of %1)").arg(fields().join(QStringLiteral(", "))));
    if (payload.isEmpty())
        return refuse(QStringLiteral("empty payload"));
    // Checked before any word is compared, so a long payload is refused on its size alone.
    if (payload.size() > MaxPayloadBytes)
        return refuse(
            QStringLiteral("payload of %1 bytes, longer than any accepted").arg(payload.size()));
    schedule::ScheduleSettings settings;
    if (field == QStringLiteral("power")) {
        if (payload == "on")
            settings.power = true;
        else if (payload == "off")
            settings.power = false;
        else
            return refuse(QStringLiteral("power takes on or off"));
    } else if (field == QStringLiteral("mode")) {
        // Off sets only power and leaves mode, temperature and speed unset.
        if (payload == "off") {
            settings.power = false;
        } else if (const auto code = codeOf(ModeTable, payload)) {
            // Any mode word other than off also turns the unit on, within the same settings.
            settings.power = true;
            settings.mode = *code;
        } else {
            return refuse(
                QStringLiteral("mode takes %1").arg(modeWords().join(QStringLiteral(", "))));
        }
    } else if (field == QStringLiteral("temperature")) {
        const auto degrees = wholeDegrees(payload);
        if (!degrees)
            return refuse(QStringLiteral("temperature takes whole degrees from %1 to %2")
                              .arg(modbus::temperature::Minimum)
                              .arg(modbus::temperature::Maximum));
        settings.temperature = *degrees;
    } else {
        const auto code = codeOf(FanTable, payload);
        if (!code)
            return refuse(
                QStringLiteral("fan takes %1").arg(fanWords().join(QStringLiteral(", "))));
        settings.speed = *code;
    }
    return settings;
}

QString MqttCommand::modeWord(qint64 code) {
    return wordOf(ModeTable, code);
}

QString MqttCommand::fanWord(qint64 code) {
    return wordOf(FanTable, code);
}

} // namespace splitac::agent
