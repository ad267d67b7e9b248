#pragma once

#include "mqtt/BrokerSettings.h"
#include "net/http/ChecksumEndpoint.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace splitac::agent {

// splitac-agent's command line: which configuration folder it serves, where it asks for
// checksums, how often it polls each unit and which MQTT broker it publishes them on.
struct AgentOptions {
    static constexpr std::chrono::seconds DefaultPollInterval{60};

    QString configDir; // empty: the app's own folder
    net::ChecksumEndpoint checksumService;
    std::chrono::milliseconds pollInterval = DefaultPollInterval;
    // MQTT: the broker (none: no MQTT), the topics' prefix and Home Assistant discovery.
    std::optional<mqtt::BrokerSettings> mqtt;
    QString mqttPrefix = QStringLiteral("splitac");
    bool discovery = true;

    QString help;  // set for --help / --version: print it and stop
    QString error; // set for a bad command line: print it and stop with status 2

    // The device list file, the history and the schedules live beside it in this folder.
    QString defaultsFilePath() const;
    QString configFolder() const;

    static AgentOptions parse(const QStringList &arguments);
};

} // namespace splitac::agent
