#pragma once

#include <QString>

#include <optional>

namespace splitac::agent {

// The MQTT topic tree of the agent under its prefix:
//   <prefix>/availability              the agent's own "online" / "offline" (its last will)
//   <prefix>/<id>/state                a unit's state, retained JSON
//   <prefix>/<id>/availability         a unit's "online" / "offline", from the agent's polls
//   <prefix>/<id>/set/<field>          commands: power, mode, temperature, fan
// A unit's id is "<EUI>_<station>"; only ids made of [A-Za-z0-9_-] are ever a topic level, so
// nothing a list holds can add a level or a wildcard.
class UnitTopics final {
public:
    static inline const QString DefaultPrefix = QStringLiteral("splitac");

    explicit UnitTopics(QString prefix = DefaultPrefix)
        : prefix_(std::move(prefix)) {}

    const QString &prefix() const { return prefix_; }

    // Whether `level` is one topic level of [A-Za-z0-9_-] only (not empty).
    static bool isSafeLevel(const QString &level);
    // Whether `prefix` is one or more safe levels joined by '/'.
    static bool isValidPrefix(const QString &prefix);
    // "<EUI>_<station>", or nothing when either would not make a safe level.
    static std::optional<QString> unitId(const QString &eui, const QString &station);

    QString agentAvailability() const;
    QString state(const QString &unitId) const;
    QString availability(const QString &unitId) const;
    QString command(const QString &unitId, const QString &field) const;
    // What the agent subscribes to for commands: "<prefix>/+/set/+".
    QString commandFilter() const;

    // The unit id and field of a command topic under this prefix; nothing for any other topic.
    struct CommandTopic {
        QString unitId;
        QString field;
    };
    std::optional<CommandTopic> parseCommand(const QString &topic) const;

private:
    QString prefix_;
};

} // namespace splitac::agent
