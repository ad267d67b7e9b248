// Idle cost: CPU time of the app over a minute with one control panel open and polling at the
// real 5-second interval, against the list screen alone. Each phase runs in a child process of
// this program that measures its own CPU time (all threads); the gateway and the checksum
// service run in this parent process, so their work is not counted. Kinds take turns in rounds.
//
//   bench_idle_cpu [--seconds S] [--rounds R]
//   (children: --child list|panel-on|panel-off|session --seconds S --gateway G --service P)

#include "BenchApp.h"
#include "BenchSupport.h"

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/ui/ControlDeviceViewController.h"
#include "gateway/SimulatedGateway.h"
#include "net/http/ChecksumEndpoint.h"
#include "registry/Device.h"

#include <QApplication>
#include <QMap>

#include <cstdio>
#include <memory>

using namespace splitac;

namespace {

// One phase: the app idles for `seconds` on the list screen, or with the panel of a unit that is
// on (the fan turns) or off, or on the list screen with a bare session polling the unit that is
// on. Prints "cpu_ms X polls N".
int child(const QString &kind, int seconds, quint16 gatewayPort, quint16 servicePort) {
    const QString station =
        kind.startsWith(QLatin1String("panel-off")) ? QStringLiteral("02") : QStringLiteral("01");
    // The real app's timing and its network probe at the first appearance of the list.
    bench::BenchApp app(gatewayPort, station, servicePort, std::nullopt, true);
    // The same panel with no measurement history kept: what the history store costs.
    app.setKeepsHistory(!kind.endsWith(QLatin1String("-no-history")));
    if (!app.launch())
        return 1;
    int polls = 0;
    // The panel's polling without the panel: a session of its own on the list screen, to tell
    // the network path from the screen's updates.
    std::unique_ptr<control::ControlSession> session;
    if (kind == QLatin1String("session")) {
        auto device = std::make_shared<registry::Device>();
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(gatewayPort);
        device->setEUI(bench::BenchApp::EUI);
        device->setStation(station);
        session = std::make_unique<control::ControlSession>(
            device, *net::ChecksumEndpoint::fromString(
                        QStringLiteral("http://127.0.0.1:%1").arg(servicePort)));
        QObject::connect(session.get(), &control::ControlSession::replyDecoded, session.get(),
                         [&polls](const control::ReplyEffects &effects) {
                             if (effects.kind == control::ReplyEffects::Kind::StateAnswer)
                                 ++polls;
                         });
        session->connectServers();
        if (!bench::waitFor([&polls] { return polls > 0; }, 15000))
            return 1;
        polls = 0;
    } else if (kind != QLatin1String("list")) {
        control::ControlDeviceViewController *panel = app.openPanel();
        if (!panel)
            return 1;
        QObject::connect(panel->session(), &control::ControlSession::replyDecoded, panel,
                         [&polls](const control::ReplyEffects &effects) {
                             if (effects.kind == control::ReplyEffects::Kind::StateAnswer)
                                 ++polls;
                         });
        // Settled: the first poll was answered.
        if (!bench::waitFor([&polls] { return polls > 0; }, 15000))
            return 1;
        polls = 0;
    }
    bench::runFor(1000); // the opening animations and the probe are over
    const double before = bench::processCpuMs();
    bench::runFor(qint64(seconds) * 1000);
    const double used = bench::processCpuMs() - before;
    std::printf("cpu_ms %.2f polls %d\n", used, polls);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bench::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int seconds = std::max(1, bench::option(arguments, "--seconds", 60));
    const qsizetype childAt = arguments.indexOf(QStringLiteral("--child"));
    if (childAt > 0 && childAt + 1 < arguments.size())
        return child(arguments[childAt + 1], seconds,
                     quint16(bench::option(arguments, "--gateway", 0)),
                     quint16(bench::option(arguments, "--service", 0)));

    const int rounds = std::max(1, bench::option(arguments, "--rounds", 1));
    tools::gateway::SimulatedGateway gateway;
    tools::gateway::UnitRegisters off;
    off.power = 0;
    gateway.addUnit(
        *tools::gateway::UnitAddress::fromText(bench::BenchApp::EUI, QStringLiteral("01")));
    gateway.addUnit(
        *tools::gateway::UnitAddress::fromText(bench::BenchApp::EUI, QStringLiteral("02")), off);
    const quint16 gatewayPort = gateway.start();
    tools::checksum::ChecksumService service;
    const quint16 servicePort = service.start();
    if (gatewayPort == 0 || servicePort == 0)
        return 1;

    QStringList kinds = {QStringLiteral("list"), QStringLiteral("panel-on"),
                         QStringLiteral("panel-off"), QStringLiteral("session")};
    // The same panels without the measurement history: what keeping it costs.
    kinds << QStringLiteral("panel-on-no-history") << QStringLiteral("panel-off-no-history");
    QMap<QString, std::vector<double>> perMinute;
    QMap<QString, std::vector<double>> polls;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d of %d s each:", round, seconds);
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            // Rotate the order, so no kind always runs first.
            const QString &kind = kinds[(k + round - 1) % kinds.size()];
            const QByteArray output =
                bench::runChild({QStringLiteral("--child"), kind, QStringLiteral("--seconds"),
                                 QString::number(seconds), QStringLiteral("--gateway"),
                                 QString::number(gatewayPort), QStringLiteral("--service"),
                                 QString::number(servicePort)},
                                (seconds + 60) * 1000);
            const double cpu = bench::field(output, "cpu_ms");
            if (cpu < 0) {
                std::fprintf(stderr, "\nthe %s phase failed\n", qPrintable(kind));
                return 1;
            }
            perMinute[kind].push_back(cpu * 60.0 / seconds);
            polls[kind].push_back(bench::field(output, "polls", 0));
            std::printf("  %s %.1f ms/min (%g polls)", qPrintable(kind), perMinute[kind].back(),
                        polls[kind].back());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    const double list = bench::median(perMinute[kinds[0]]);
    const double on = bench::median(perMinute[kinds[1]]);
    const double offUnit = bench::median(perMinute[kinds[2]]);
    std::printf("median CPU per minute: list screen alone %.1f ms; panel of a unit that is on "
                "%.1f ms (%+.1f ms, ratio %.2f); panel of a unit that is off %.1f ms (%+.1f ms)\n",
                list, on, on - list, list > 0 ? on / list : 0, offUnit, offUnit - list);
    const double sessionOnly = bench::median(perMinute[kinds[3]]);
    std::printf("the same polls through a session alone (no panel): %.1f ms (%+.1f ms)\n",
                sessionOnly, sessionOnly - list);
    std::printf("panel above the list screen: %.1f ms per minute (goal under 20)\n", on - list);
    const double onNoHistory = bench::median(perMinute[kinds[4]]);
    const double offNoHistory = bench::median(perMinute[kinds[5]]);
    std::printf("the measurement history (goal at most +10 ms per minute): panel of a unit that "
                "is on %.1f ms with it, %.1f ms without (%+.1f ms); of a unit that is off %.1f ms "
                "with it, %.1f ms without (%+.1f ms)\n",
                on, onNoHistory, on - onNoHistory, offUnit, offNoHistory, offUnit - offNoHistory);
    return 0;
}
