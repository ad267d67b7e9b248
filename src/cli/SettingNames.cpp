/*
 * Maps mode and fan-speed words to register codes using the schedule settings' own tables, and
 * turns codes back into words for output. A code outside int range, or one with no name, prints as
 * "unknown(N)" instead of failing.
 */
#include "cli/SettingNames.h"

#include "schedule/ScheduleSettings.h"

#include <limits>

namespace splitac::cli {

namespace {

// The words are the schedules' own, so a script and a schedule file say the same.
QString nameOrUnknown(const QString &name, qint64 code) {
    // An empty name from the lookup means no mode or speed has that code. For a code of 9 with no
    // name, this gives "unknown(9)".
    return name.isEmpty() ? QStringLiteral("unknown(%1)").arg(code) : name;
}

// Guards the narrowing int(code) below. A stored value past int's range would otherwise wrap to
// some other code and could print a real setting's name.
bool fitsInt(qint64 code) {
    return code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max();
}

} // namespace

const QStringList &SettingNames::modeNames() {
    return schedule::ScheduleSettings::modeNames();
}

std::optional<int> SettingNames::modeCode(const QString &name) {
    return schedule::ScheduleSettings::modeCode(name);
}

QString SettingNames::modeName(qint64 code) {
    return nameOrUnknown(
        fitsInt(code) ? schedule::ScheduleSettings::modeName(int(code)) : QString(), code);
}

const QStringList &SettingNames::speedNames() {
    return schedule::ScheduleSettings::speedNames();
}

std::optional<int> SettingNames::speedCode(const QString &name) {
    return schedule::ScheduleSettings::speedCode(name);
}

QString SettingNames::speedName(qint64 code) {
    return nameOrUnknown(
        fitsInt(code) ? schedule::ScheduleSettings::speedName(int(code)) : QString(), code);
}

QString SettingNames::powerName(qint64 state) {
    return state == 0 ? QStringLiteral("off") : QStringLiteral("on");
}

} // namespace splitac::cli
