// splitac-agent over MQTT, on loopback with a Mosquitto broker this program starts.
//
//   bench_mqtt_agent [--commands N] [--rounds R] [--gap-ms G] [--cpu-seconds S] [--skip-cpu]
//
// Latency: in this process, the agent's watcher of one unit behind the simulated gateway with the
// MQTT bridge; a second client publishes a set temperature (alternating 20 and 21) and the time
// to the session's frame written to the gateway is taken. The baseline, in the same rounds, is
// the same order given to the unit's session directly. Each command waits for the unit's echo
// and G ms (default 100) pass before the next. Prints median and 99th percentile of each kind and
// the ratio of medians.
//
// CPU: the built splitac-agent with 5 units at the default poll interval (60 s), with --mqtt
// against the same agent without it, taking turns; CPU time (the run time of its threads,
// /proc/PID/task/*/schedstat) over S seconds after a 5-s warm-up, as ms per minute.

#include "agent/Agent.h"
#include "agent/MqttBridge.h"
#include "agent/UnitWatcher.h"
#include "checksum/ChecksumService.h"
#include "control/OrderCatalogue.h"
#include "gateway/SimulatedGateway.h"
#include "mqtt/MqttConnection.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "support/MosquittoBroker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace splitac;
using tools::gateway::UnitAddress;

namespace {

const QString EUI = QStringLiteral("0006F000A9730100");

qint64 option(const QStringList &arguments, const QString &name, qint64 fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toLongLong() : fallback;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// A config folder whose list holds `count` units behind the gateway (stations 01, 02, ...).
bool writeList(const QTemporaryDir &dir, quint16 gatewayPort, int count) {
    registry::DeviceList devices;
    for (int i = 1; i <= count; ++i) {
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("unit %1").arg(i));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gatewayPort);
        device->setEUI(EUI);
        device->setStation(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        devices << device;
    }
    platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    return registry::DeviceListStorage(defaults).save(devices).isNull();
}

// CPU time of a process so far, in ms: the run time of each of its threads from
// /proc/PID/task/*/schedstat (nanoseconds; /proc/PID/stat counts in ticks of 10 ms, too coarse
// for an agent that is idle most of the minute).
double cpuMs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            ns += schedstat.readAll().split(' ').value(0).toDouble();
    }
    return threads.isEmpty() ? -1 : ns / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const QStringList arguments = QCoreApplication::arguments();
    const int commands = int(option(arguments, QStringLiteral("--commands"), 200));
    const int rounds = int(option(arguments, QStringLiteral("--rounds"), 5));
    const int cpuSeconds = int(option(arguments, QStringLiteral("--cpu-seconds"), 60));
    // Commands a person gives are seconds apart; back to back (0) the broker's Nagle delay meets
    // the agent's delayed acknowledgement (40 ms) on the broker-to-agent leg, which carries
    // nothing back at QoS 0.
    const int gapMs = int(option(arguments, QStringLiteral("--gap-ms"), 100));

    tools::gateway::SimulatedGateway gateway;
    for (int i = 1; i <= 5; ++i)
        gateway.addUnit(
            *UnitAddress::fromText(EUI, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))));
    auto faults = gateway.faults();
    faults.replyGapMs = 0;
    gateway.setFaults(faults);
    const quint16 gatewayPort = gateway.start();
    tools::checksum::ChecksumService service;
    const quint16 servicePort = service.start(QStringLiteral("127.0.0.1"), 0);
    testing::MosquittoBroker broker;
    if (gatewayPort == 0 || servicePort == 0 || !broker.start()) {
        std::fprintf(stderr, "set-up failed (gateway, checksum service or mosquitto)\n");
        return 1;
    }
    mqtt::BrokerSettings brokerSettings;
    brokerSettings.host = QStringLiteral("127.0.0.1");
    brokerSettings.port = broker.port();
    const QString checksumURL = QStringLiteral("http://127.0.0.1:%1").arg(servicePort);

    // ---- latency ----
    {
        QTemporaryDir dir;
        writeList(dir, gatewayPort, 1);
        agent::AgentOptions options;
        options.configDir = dir.path();
        options.checksumService = *net::ChecksumEndpoint::fromString(checksumURL);
        agent::Agent agent(options);
        mqtt::MqttConnection connection(brokerSettings, QStringLiteral("bench-agent"), {});
        agent::MqttBridge bridge(connection, agent::UnitTopics(), /*discovery=*/false);
        bridge.attach(agent);
        QString message;
        if (agent.start(&message) != agent::Agent::StartOutcome::Running ||
            !bridge.start().isNull())
            return 1;
        mqtt::MqttConnection publisher(brokerSettings, QStringLiteral("bench-publisher"), {});
        publisher.open();
        if (!waitFor([&] { return connection.isConnected() && publisher.isConnected(); }, 10000))
            return 1;
        agent::UnitWatcher *watcher = agent.watcherOf(EUI, QStringLiteral("01"));
        control::ControlSession &session = watcher->session();
        const QString topic = QStringLiteral("splitac/%1_01/set/temperature").arg(EUI);

        QElapsedTimer clock;
        clock.start();
        qint64 sentAt = 0;
        qint64 frameAt = -1;
        bool echoed = false;
        QObject::connect(&session, &control::ControlSession::frameSent, &session,
                         [&](const QString &frame) {
                             if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                                 std::fprintf(stderr, "frame %s\n", qPrintable(frame));
                             if (frame.contains(EUI + QStringLiteral("01060003")) && frameAt < 0)
                                 frameAt = clock.nsecsElapsed();
                         });
        QObject::connect(&session, &control::ControlSession::replyDecoded, &session,
                         [&](const control::ReplyEffects &effects) {
                             if (effects.kind == control::ReplyEffects::Kind::WriteEcho)
                                 echoed = true;
                         });
        // The first poll and the subscription settle before timing.
        waitFor([&] { return session.isConnected(); }, 10000);
        waitFor([] { return false; }, 1000);

        std::vector<double> overMqtt, direct, ratios;
        int degrees = 20;
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<double> roundMqtt, roundDirect;
            for (int kind = 0; kind < 2; ++kind) {
                for (int i = 0; i < commands; ++i) {
                    degrees = degrees == 20 ? 21 : 20;
                    frameAt = -1;
                    echoed = false;
                    sentAt = clock.nsecsElapsed();
                    if (kind == 0)
                        publisher.publish(topic, QByteArray::number(degrees), false);
                    else
                        session.orderOperationWithOrderTag(
                            *control::OrderCatalogue::temperatureOrder(degrees - 16));
                    if (!waitFor([&] { return frameAt >= 0 && echoed; }, 10000)) {
                        ++failures;
                        continue;
                    }
                    const double us = double(frameAt - sentAt) / 1000.0;
                    (kind == 0 ? roundMqtt : roundDirect).push_back(us);
                    if (gapMs > 0)
                        waitFor([] { return false; }, gapMs);
                }
            }
            const double m = percentile(roundMqtt, 0.5), d = percentile(roundDirect, 0.5);
            std::printf("round %d: published -> frame median %.0f us, order -> frame median %.0f "
                        "us\n",
                        round + 1, m, d);
            std::fflush(stdout);
            overMqtt.insert(overMqtt.end(), roundMqtt.begin(), roundMqtt.end());
            direct.insert(direct.end(), roundDirect.begin(), roundDirect.end());
            if (d > 0)
                ratios.push_back(m / d);
        }
        std::printf("command published -> frame written to the gateway: median %.0f us, 99th "
                    "percentile %.0f us (%zu commands)\n",
                    percentile(overMqtt, 0.5), percentile(overMqtt, 0.99), overMqtt.size());
        std::printf("the same order given to the session: median %.0f us, 99th percentile %.0f "
                    "us\n",
                    percentile(direct, 0.5), percentile(direct, 0.99));
        std::printf("median ratio of the rounds' medians, MQTT / direct: %.2f; commands lost: %d\n",
                    percentile(ratios, 0.5), failures);
        std::fflush(stdout);
        bridge.stop();
        agent.stop();
        if (failures > 0)
            return 1;
    }

    if (arguments.contains(QStringLiteral("--skip-cpu")))
        return 0;

    // ---- CPU of the built agent, 5 units, default poll interval ----
    QTemporaryDir dir;
    writeList(dir, gatewayPort, 5);
    std::vector<double> withMqtt, without;
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            QStringList agentArguments{QStringLiteral("--config-dir"), dir.path(),
                                       QStringLiteral("--checksum-service"), checksumURL};
            if (kind == 0)
                agentArguments << QStringLiteral("--mqtt")
                               << QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port());
            QProcess agent;
            agent.setStandardErrorFile(QProcess::nullDevice());
            agent.start(QStringLiteral(SPLITAC_AGENT), agentArguments);
            if (!agent.waitForStarted(10000))
                return 1;
            waitFor([] { return false; }, 5000); // start-up and the first polls
            const double start = cpuMs(agent.processId());
            waitFor([] { return false; }, cpuSeconds * 1000);
            const double used = cpuMs(agent.processId()) - start;
            agent.terminate();
            agent.waitForFinished(10000);
            const double perMinute = used * 60.0 / cpuSeconds;
            (kind == 0 ? withMqtt : without).push_back(perMinute);
            std::printf("round %d, %s: %.1f ms CPU per minute\n", round + 1,
                        kind == 0 ? "with MQTT" : "without MQTT", perMinute);
            std::fflush(stdout);
        }
    }
    const double a = percentile(withMqtt, 0.5), b = percentile(without, 0.5);
    std::printf(
        "splitac-agent, 5 units polled every 60 s: median %.1f ms CPU per minute with MQTT, "
        "%.1f without (%+.1f ms, ratio %.2f)\n",
        a, b, a - b, b > 0 ? a / b : 0.0);
    return 0;
}
