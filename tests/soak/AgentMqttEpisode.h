#pragma once

#include "net/http/ChecksumEndpoint.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace splitac::agent {
class Agent;
class MqttBridge;
} // namespace splitac::agent
namespace splitac::mqtt {
class MqttConnection;
}
namespace splitac::testing {
class MosquittoBroker;
}
namespace splitac::tools::gateway {
class SimulatedGateway;
}

namespace splitac::soak {

// What the agent-over-MQTT episodes saw, summed over the run.
struct AgentMqttFigures {
    int episodes = 0;
    int commandsPublished = 0;
    int commandsConfirmed = 0; // the unit held it and the state topic showed it
    int commandsLost = 0;      // published while a connection was down: never reached the unit
    int brokerRestarts = 0;
    qint64 worstReconnectMs = -1; // broker back -> the agent connected again
};

// splitac-agent with MQTT beside the app under soak: an agent in this process on a config folder
// of its own whose list holds the gateway's second unit (never opened in the app), bridged to a
// Mosquitto broker this episode starts. Each episode publishes a stream of commands over MQTT,
// each one waited for until the unit holds it and the state topic shows it, restarts the broker
// on the same port in the middle, and checks at the end that no command reached the gateway more
// often than it was published.
class AgentMqttEpisode final {
public:
    static inline const QString Station = QStringLiteral("02");

    AgentMqttEpisode(tools::gateway::SimulatedGateway &gateway, quint16 gatewayPort,
                     net::ChecksumEndpoint endpoint, std::chrono::milliseconds pollInterval,
                     QRandomGenerator &random);
    ~AgentMqttEpisode();
    AgentMqttEpisode(const AgentMqttEpisode &) = delete;
    AgentMqttEpisode &operator=(const AgentMqttEpisode &) = delete;

    // One episode; `pace` lets the app run for the given ms. Failures are appended.
    void run(const std::function<void(qint64)> &pace, QStringList *failures);
    void stop();
    const AgentMqttFigures &figures() const { return figures_; }

private:
    bool start(QStringList *failures);
    // Publishes one command and waits until the unit holds it and the state topic shows it.
    void command(QStringList *failures);
    bool waitFor(const std::function<bool()> &done, qint64 ms);

    tools::gateway::SimulatedGateway &gateway_;
    quint16 gatewayPort_;
    net::ChecksumEndpoint endpoint_;
    std::chrono::milliseconds pollInterval_;
    QRandomGenerator &random_;
    QTemporaryDir folder_;
    std::unique_ptr<testing::MosquittoBroker> broker_;
    std::unique_ptr<agent::Agent> agent_;
    std::unique_ptr<mqtt::MqttConnection> agentConnection_;
    std::unique_ptr<agent::MqttBridge> bridge_;
    std::unique_ptr<mqtt::MqttConnection> peer_;
    QJsonObject lastState_;
    // The write orders published in this episode, one entry per publish.
    QStringList publishedOrders_;
    AgentMqttFigures figures_;
};

} // namespace splitac::soak
