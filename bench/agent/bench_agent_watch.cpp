// splitac-agent watching five units: its CPU time per minute at the default poll interval, and
// its resident memory over many accelerated polls.
//
// CPU: the built splitac-agent runs as a child process against the simulated gateway and the
// checksum service of this process, beside a second agent whose list is empty (what the agent
// costs with nothing to watch, measured over the same minutes). The CPU time of every thread of
// each is read from /proc/<pid>/task/*/schedstat (nanoseconds) at the start and end of each
// one-minute window; the medians over the windows are printed.
//
// Memory: the agent's library in a child of this program polls the five units every 20 ms; its
// resident size after --baseline polls is compared with that after --polls.
//
//   bench_agent_watch [--minutes M] [--changing] [--polls N] [--baseline B] [--no-cpu]
//                     [--no-memory]
//   (child: --child --polls N --baseline B --gateway G --service P --dir DIR)

#include "BenchSupport.h"

#include "agent/Agent.h"
#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "gateway/SimulatedGateway.h"
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace splitac;

namespace {

constexpr int Units = 5;

QString euiOf(int unit) {
    return QStringLiteral("0006F000A97301%1").arg(unit + 1, 2, 10, QLatin1Char('0'));
}

// A device list in dir with the units behind the gateway (none when units is 0).
bool writeList(const QString &dir, quint16 gatewayPort, int units) {
    registry::DeviceList devices;
    for (int k = 0; k < units; ++k) {
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("unit %1").arg(k + 1));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gatewayPort);
        device->setEUI(euiOf(k));
        device->setStation(QStringLiteral("01"));
        devices << device;
    }
    platform::UserDefaults defaults(QDir(dir).filePath(QStringLiteral("defaults.json")));
    return registry::DeviceListStorage(defaults).save(devices).isNull();
}

// CPU time of every thread of a process, in milliseconds.
double processCpuMs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            ns += schedstat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

int child(int polls, int baseline, quint16 gatewayPort, quint16 servicePort, const QString &dir) {
    if (!writeList(dir, gatewayPort, Units))
        return 1;
    agent::AgentOptions options;
    options.configDir = dir;
    options.checksumService =
        *net::ChecksumEndpoint::fromString(QStringLiteral("http://127.0.0.1:%1").arg(servicePort));
    options.pollInterval = std::chrono::milliseconds(20);
    agent::Agent agent(options);
    int answered = 0;
    QObject::connect(
        &agent, &agent::Agent::watcherAdded, &agent, [&answered](agent::UnitWatcher *watcher) {
            QObject::connect(&watcher->session(), &control::ControlSession::replyDecoded, watcher,
                             [&answered](const control::ReplyEffects &effects) {
                                 if (effects.kind == control::ReplyEffects::Kind::StateAnswer)
                                     ++answered;
                             });
        });
    QString message;
    if (agent.start(&message) != agent::Agent::StartOutcome::Running)
        return 1;
    QElapsedTimer clock;
    clock.start();
    if (!bench::waitFor([&] { return answered >= baseline; }, 600'000))
        return 1;
    const qint64 atBaseline = bench::residentKiB();
    const qint64 baselineMs = clock.elapsed();
    if (!bench::waitFor([&] { return answered >= polls; }, 3'600'000))
        return 1;
    const qint64 atEnd = bench::residentKiB();
    const double seconds = (clock.elapsed() - baselineMs) / 1000.0;
    agent.stop();
    std::printf("rss_baseline_kib %lld rss_end_kib %lld polls %d seconds %.1f\n",
                static_cast<long long>(atBaseline), static_cast<long long>(atEnd), answered,
                seconds);
    return 0;
}

// Starts the built agent on dir; null when it did not start.
std::unique_ptr<QProcess> startAgent(const QString &dir, quint16 servicePort) {
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QDir(dir).filePath(QStringLiteral("agent.log")));
    process->start(QStringLiteral(SPLITAC_AGENT),
                   {QStringLiteral("--config-dir"), dir, QStringLiteral("--checksum-service"),
                    QStringLiteral("http://127.0.0.1:%1").arg(servicePort)});
    if (!process->waitForStarted(10'000))
        return nullptr;
    return process;
}

int measureCpu(int minutes, bool changing, tools::gateway::SimulatedGateway &gateway,
               quint16 gatewayPort, quint16 servicePort) {
    QTemporaryDir watching;
    QTemporaryDir empty;
    if (!watching.isValid() || !empty.isValid() ||
        !writeList(watching.path(), gatewayPort, Units) || !writeList(empty.path(), gatewayPort, 0))
        return 1;
    gateway.clearReceivedRequests();
    const auto agent = startAgent(watching.path(), servicePort);
    const auto idle = startAgent(empty.path(), servicePort);
    if (!agent || !idle)
        return 1;
    // With --changing, every unit's readings change every 10 s, as a running unit's do, so every
    // poll finds something new to store.
    QTimer change;
    int step = 0;
    QObject::connect(&change, &QTimer::timeout, &change, [&gateway, &step] {
        ++step;
        for (int k = 0; k < Units; ++k) {
            const auto address =
                *tools::gateway::UnitAddress::fromText(euiOf(k), QStringLiteral("01"));
            tools::gateway::UnitRegisters registers = *gateway.registers(address);
            registers.returnAirTemperature = qint16(240 + step % 20);
            registers.outletAirTemperature = qint16(160 + step % 30);
            registers.current = quint16(1500 + step % 100);
            gateway.setRegisters(address, registers);
        }
    });
    if (changing)
        change.start(10'000);
    // Started, every unit polled once: the first minute's start-up is not counted.
    bench::runFor(10'000);
    std::vector<double> watchingMs;
    std::vector<double> idleMs;
    for (int m = 0; m < minutes; ++m) {
        const double agentBefore = processCpuMs(agent->processId());
        const double idleBefore = processCpuMs(idle->processId());
        bench::runFor(60'000);
        watchingMs.push_back(processCpuMs(agent->processId()) - agentBefore);
        idleMs.push_back(processCpuMs(idle->processId()) - idleBefore);
        std::printf("minute %d: agent with %d units %.2f ms CPU, agent with none %.2f ms\n", m + 1,
                    Units, watchingMs.back(), idleMs.back());
        std::fflush(stdout);
    }
    const qsizetype requests = gateway.receivedRequests().size();
    for (QProcess *process : {agent.get(), idle.get()}) {
        process->terminate();
        process->waitForFinished(10'000);
    }
    std::printf("CPU per minute, median of %d: %.2f ms watching %d units at the default interval "
                "(readings %s; goal at most 10 ms), %.2f ms with none; %lld requests reached the "
                "gateway\n",
                minutes, bench::median(watchingMs), Units,
                changing ? "changing every 10 s" : "steady", bench::median(idleMs),
                static_cast<long long>(requests));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    bench::printOnlyWarnings();
    const QStringList arguments = QCoreApplication::arguments();
    const int polls = std::max(2, bench::option(arguments, "--polls", 10'000));
    const int baseline = std::clamp(bench::option(arguments, "--baseline", 1'000), 1, polls - 1);
    if (arguments.contains(QStringLiteral("--child"))) {
        const qsizetype at = arguments.indexOf(QStringLiteral("--dir"));
        return child(polls, baseline, quint16(bench::option(arguments, "--gateway", 0)),
                     quint16(bench::option(arguments, "--service", 0)),
                     at > 0 ? arguments.value(at + 1) : QString());
    }

    tools::gateway::SimulatedGateway gateway;
    for (int k = 0; k < Units; ++k)
        gateway.addUnit(*tools::gateway::UnitAddress::fromText(euiOf(k), QStringLiteral("01")));
    tools::gateway::GatewayFaults pacing;
    pacing.replyGapMs = 0;
    gateway.setFaults(pacing);
    const quint16 gatewayPort = gateway.start();
    tools::checksum::ChecksumService service;
    const quint16 servicePort = service.start();
    if (gatewayPort == 0 || servicePort == 0)
        return 1;

    if (!arguments.contains(QStringLiteral("--no-memory"))) {
        QTemporaryDir dir;
        const QByteArray output = bench::runChild(
            {QStringLiteral("--child"), QStringLiteral("--polls"), QString::number(polls),
             QStringLiteral("--baseline"), QString::number(baseline), QStringLiteral("--gateway"),
             QString::number(gatewayPort), QStringLiteral("--service"),
             QString::number(servicePort), QStringLiteral("--dir"), dir.path()},
            3'700'000);
        const double before = bench::field(output, "rss_baseline_kib");
        const double after = bench::field(output, "rss_end_kib");
        if (before <= 0 || after <= 0) {
            std::fprintf(stderr, "the polling child failed\n");
            return 1;
        }
        std::printf("agent resident size after %d polls %.0f KiB, after %d polls %.0f KiB: "
                    "%+.0f KiB (%+.2f MiB, ratio %.3f); %.0f polls/s\n",
                    baseline, before, polls, after, after - before, (after - before) / 1024,
                    after / before, (polls - baseline) / bench::field(output, "seconds", 1));
        std::fflush(stdout);
    }
    if (!arguments.contains(QStringLiteral("--no-cpu")))
        return measureCpu(std::max(1, bench::option(arguments, "--minutes", 3)),
                          arguments.contains(QStringLiteral("--changing")), gateway, gatewayPort,
                          servicePort);
    return 0;
}
