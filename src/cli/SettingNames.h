#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::cli {

// The words splitac-ctl uses for a unit's mode and fan speed, and the register codes they stand
// for (modbus::mode, modbus::fan).
class SettingNames final {
public:
    SettingNames() = delete;

    // "auto", "cool", "dry", "heat", "fan".
    static const QStringList &modeNames();
    static std::optional<int> modeCode(const QString &name);
    // The word for a mode code; "unknown(N)" for a code no mode has.
    static QString modeName(qint64 code);

    // "auto", "low", "medium", "high".
    static const QStringList &speedNames();
    static std::optional<int> speedCode(const QString &name);
    // The word for a fan-speed code; "unknown(N)" for a code no speed has.
    static QString speedName(qint64 code);

    // "on" or "off" for a stored power state (any value but 0 is on, as the unit reads it).
    static QString powerName(qint64 state);
};

} // namespace splitac::cli
