#pragma once

#include "schedule/ScheduleSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace splitac::agent {

// A command that came over MQTT: its topic's field and its plain payload, checked against the
// closed list of what is accepted, and turned into the settings a delivery applies.
//   power        on | off
//   mode         off | auto | cool | dry | heat | fan_only   (off powers the unit off; any other
//                mode powers it on first, as Home Assistant expects of a climate device)
//   temperature  16 to 30, whole degrees ("22" or "22.0")
//   fan          auto | low | medium | high
class MqttCommand final {
public:
    MqttCommand() = delete;

    // Longer payloads are not looked at: nothing accepted is longer.
    static constexpr qsizetype MaxPayloadBytes = 16;

    static const QStringList &fields();    // power, mode, temperature, fan
    static const QStringList &modeWords(); // off, auto, cool, dry, heat, fan_only
    static const QStringList &fanWords();  // auto, low, medium, high

    // The settings the payload asks for; nothing, with *why saying what was wrong, for any
    // field or payload outside the list above.
    static std::optional<schedule::ScheduleSettings> parse(const QString &field,
                                                           const QByteArray &payload, QString *why);

    // The words the state message uses for a mode or fan-speed code; empty for an unknown code.
    static QString modeWord(qint64 code);
    static QString fanWord(qint64 code);
};

} // namespace splitac::agent
