/*
 * Builds and parses the agent's MQTT topics under its prefix. Every level taken from data is
 * checked to hold only ASCII letters, digits, '_' and '-', so it cannot contain '/', '+' or '#'.
 */
#include "agent/UnitTopics.h"

#include <QStringList>

namespace splitac::agent {

bool UnitTopics::isSafeLevel(const QString &level) {
    if (level.isEmpty())
        return false;
    for (const QChar c : level) {
        // Compares UTF-16 code units, so non-ASCII letters fail the check.
        const char16_t u = c.unicode();
        const bool safe = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                          (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!safe)
            return false;
    }
    return true;
}

bool UnitTopics::isValidPrefix(const QString &prefix) {
    // split keeps empty parts, so an empty prefix, "a//b", or a leading or trailing '/' fails.
    const QStringList levels = prefix.split(QLatin1Char('/'));
    for (const QString &level : levels) {
        if (!isSafeLevel(level))
            return false;
    }
    return true;
}

std::optional<QString> UnitTopics::unitId(const QString &eui, const QString &station) {
    if (!isSafeLevel(eui) || !isSafeLevel(station))
        return std::nullopt;
    // An EUI of "00A1" with station "01" gives "00A1_01".
    return eui + QLatin1Char('_') + station;
}

QString UnitTopics::agentAvailability() const {
    return prefix_ + QStringLiteral("/availability");
}

QString UnitTopics::state(const QString &unitId) const {
    return prefix_ + QLatin1Char('/') + unitId + QStringLiteral("/state");
}

QString UnitTopics::availability(const QString &unitId) const {
    return prefix_ + QLatin1Char('/') + unitId + QStringLiteral("/availability");
}

QString UnitTopics::command(const QString &unitId, const QString &field) const {
    return prefix_ + QLatin1Char('/') + unitId + QStringLiteral("/set/") + field;
}

QString UnitTopics::commandFilter() const {
    return prefix_ + QStringLiteral("/+/set/+");
}

std::optional<UnitTopics::CommandTopic> UnitTopics::parseCommand(const QString &topic) const {
    const QString start = prefix_ + QLatin1Char('/');
    if (!topic.startsWith(start))
        return std::nullopt;
    // "splitac/00A1_01/set/mode" gives the levels "00A1_01", "set" and "mode"; a fourth level or a
    // missing one is rejected.
    const QStringList levels = topic.mid(start.size()).split(QLatin1Char('/'));
    // The field is only checked to be a safe level, not to be one of the known command fields.
    if (levels.size() != 3 || levels[1] != QStringLiteral("set") || !isSafeLevel(levels[0]) ||
        !isSafeLevel(levels[2]))
        return std::nullopt;
    return CommandTopic{levels[0], levels[2]};
}

} // namespace splitac::agent
