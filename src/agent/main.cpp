#include "agent/Agent.h"
#include "agent/AgentOptions.h"
#include "agent/MqttBridge.h"
#include "agent/StopSignals.h"
#include "mqtt/MqttConnection.h"
#include "platform/ConsoleLog.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cstdio>

using namespace splitac;

namespace {

void write(std::FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const agent::AgentOptions options = agent::AgentOptions::parse(arguments);
    if (!options.help.isEmpty()) {
        write(stdout, options.help);
        return 0;
    }
    if (!options.error.isEmpty()) {
        write(stderr, options.error + QLatin1Char('\n'));
        return 2;
    }

    // No widgets: the sessions, the HTTP client and the sockets need only an event loop.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("splitac"));
    platform::ConsoleLog::install();

    // Listening before the lock is taken: a stop asked for during start-up is not lost.
    agent::StopSignals stopSignals;
    if (const platform::Error error = stopSignals.listen()) {
        qInfo().noquote() << error.localizedDescription();
        return 1;
    }
    agent::Agent agent(options);
    // MQTT: the bridge follows the agent's watchers from the start; it connects once the agent
    // runs (not for an agent that finds another one running).
    std::unique_ptr<mqtt::MqttConnection> mqttConnection;
    std::unique_ptr<agent::MqttBridge> mqttBridge;
    if (options.mqtt) {
        const agent::UnitTopics topics(options.mqttPrefix);
        mqttConnection = std::make_unique<mqtt::MqttConnection>(
            *options.mqtt,
            QStringLiteral("splitac-agent-%1-%2")
                .arg(QSysInfo::machineHostName())
                .arg(QCoreApplication::applicationPid()),
            mqtt::MqttConnection::LastWill{topics.agentAvailability(), "offline", true});
        mqttBridge =
            std::make_unique<agent::MqttBridge>(*mqttConnection, topics, options.discovery);
        mqttBridge->attach(agent);
        // Connected before the agent's own stop below, so it runs first: "offline" and a
        // goodbye before the units go.
        QObject::connect(&stopSignals, &agent::StopSignals::stopRequested, &application,
                         [&mqttBridge] { mqttBridge->stop(); });
    }
    QObject::connect(
        &stopSignals, &agent::StopSignals::stopRequested, &application, [&agent](int signalNumber) {
            qInfo().noquote() << QStringLiteral("%1: stopping; orders on their way are given up")
                                     .arg(agent::StopSignals::signalName(signalNumber));
            agent.stop();
            QCoreApplication::exit(0);
        });

    QString message;
    switch (agent.start(&message)) {
    case agent::Agent::StartOutcome::AlreadyRunning:
        qInfo().noquote() << message;
        return 0;
    case agent::Agent::StartOutcome::Failed:
        qInfo().noquote() << message;
        return 1;
    case agent::Agent::StartOutcome::Running:
        qInfo().noquote() << message;
        break;
    }
    if (mqttBridge) {
        if (const platform::Error error = mqttBridge->start()) {
            qInfo().noquote() << QStringLiteral("mqtt: %1").arg(error.localizedDescription());
            return 1;
        }
    }
    const int status = QCoreApplication::exec();
    qInfo().noquote() << QStringLiteral("agent stopped");
    return status;
}
