// Memory: resident size of the app after 10,000 accelerated state polls against after 100, with
// one control panel open. Each poll is the panel's own (ControlSession::getState: checksum GET,
// frame, reply decoded into the record and shown), issued as soon as the last one was answered.
// The polling app runs in a child process of this program; the gateway and the checksum service
// run in this parent, so their memory is not counted.
//
//   bench_poll_memory [--polls N] [--baseline B]
//   (child: --child --polls N --baseline B --gateway G --service P)

#include "BenchApp.h"
#include "BenchSupport.h"

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/ui/ControlDeviceViewController.h"
#include "gateway/SimulatedGateway.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace splitac;

namespace {

int child(int polls, int baseline, quint16 gatewayPort, quint16 servicePort) {
    // The timer polls once an hour; the polls below follow one another as fast as answered.
    bench::BenchApp app(
        gatewayPort, QStringLiteral("01"), servicePort,
        std::pair{std::chrono::milliseconds(3'600'000), std::chrono::milliseconds(10'000)});
    control::ControlDeviceViewController *panel = app.launch() ? app.openPanel() : nullptr;
    if (!panel || !bench::waitFor([panel] { return panel->session()->isConnected(); }, 5000))
        return 1;
    int answered = 0;
    QObject::connect(panel->session(), &control::ControlSession::replyDecoded, panel,
                     [&answered, panel](const control::ReplyEffects &effects) {
                         if (effects.kind != control::ReplyEffects::Kind::StateAnswer)
                             return;
                         ++answered;
                         // The next poll, once this answer has been shown.
                         QMetaObject::invokeMethod(
                             panel, [panel] { panel->session()->getState(); },
                             Qt::QueuedConnection);
                     });
    QElapsedTimer clock;
    clock.start();
    panel->session()->getState();
    if (!bench::waitFor([&] { return answered >= baseline; }, 600'000))
        return 1;
    const qint64 atBaseline = bench::residentKiB();
    const qint64 baselineMs = clock.elapsed();
    if (!bench::waitFor([&] { return answered >= polls; }, 1'800'000))
        return 1;
    const qint64 atEnd = bench::residentKiB();
    const double seconds = (clock.elapsed() - baselineMs) / 1000.0;
    bench::runFor(200); // the last poll's answer settles; the queued next poll goes nowhere
    std::printf("rss_baseline_kib %lld rss_end_kib %lld polls %d seconds %.1f\n",
                static_cast<long long>(atBaseline), static_cast<long long>(atEnd), answered,
                seconds);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bench::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    bench::printOnlyWarnings();
    const QStringList arguments = QApplication::arguments();
    const int polls = std::max(2, bench::option(arguments, "--polls", 10'000));
    const int baseline = std::clamp(bench::option(arguments, "--baseline", 100), 1, polls - 1);
    if (arguments.contains(QStringLiteral("--child")))
        return child(polls, baseline, quint16(bench::option(arguments, "--gateway", 0)),
                     quint16(bench::option(arguments, "--service", 0)));

    tools::gateway::SimulatedGateway gateway;
    gateway.addUnit(
        *tools::gateway::UnitAddress::fromText(bench::BenchApp::EUI, QStringLiteral("01")));
    tools::gateway::GatewayFaults pacing;
    pacing.replyGapMs = 0;
    gateway.setFaults(pacing);
    const quint16 gatewayPort = gateway.start();
    tools::checksum::ChecksumService service;
    const quint16 servicePort = service.start();
    if (gatewayPort == 0 || servicePort == 0)
        return 1;
    const QByteArray output = bench::runChild(
        {QStringLiteral("--child"), QStringLiteral("--polls"), QString::number(polls),
         QStringLiteral("--baseline"), QString::number(baseline), QStringLiteral("--gateway"),
         QString::number(gatewayPort), QStringLiteral("--service"), QString::number(servicePort)},
        1'900'000);
    const double before = bench::field(output, "rss_baseline_kib");
    const double after = bench::field(output, "rss_end_kib");
    if (before <= 0 || after <= 0) {
        std::fprintf(stderr, "the polling child failed\n");
        return 1;
    }
    std::printf("resident size after %d polls %.0f KiB, after %d polls %.0f KiB: %+.0f KiB "
                "(%+.2f MiB, ratio %.3f; goal growth under 2 MiB); %.0f polls/s\n",
                baseline, before, polls, after, after - before, (after - before) / 1024,
                after / before, (polls - baseline) / bench::field(output, "seconds", 1));
    return 0;
}
