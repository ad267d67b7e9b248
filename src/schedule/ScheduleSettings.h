#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::schedule {

// The settings one schedule entry applies: any of power, mode, set temperature and fan speed.
// Codes are the unit's register values (modbus::mode, modbus::fan).
struct ScheduleSettings {
    std::optional<bool> power;
    std::optional<int> mode;
    std::optional<int> temperature; // degrees, modbus::temperature::Minimum to Maximum
    std::optional<int> speed;

    bool isEmpty() const { return !power && !mode && !temperature && !speed; }
    bool operator==(const ScheduleSettings &other) const = default;

    // Empty when the settings can be applied; otherwise why not (none given, a value out of
    // range or a code no mode or speed has).
    QString problem() const;

    // "power on, mode cool, temp 24, speed auto", in the order they are sent.
    QString describe() const;

    // The words stored in the file and typed on the command line.
    static const QStringList &modeNames();  // auto, cool, dry, heat, fan
    static const QStringList &speedNames(); // auto, low, medium, high
    static std::optional<int> modeCode(const QString &name);
    static std::optional<int> speedCode(const QString &name);
    static QString modeName(int code);  // empty for a code no mode has
    static QString speedName(int code); // empty for a code no speed has
};

} // namespace splitac::schedule
