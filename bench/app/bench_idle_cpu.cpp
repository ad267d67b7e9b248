// Idle cost: CPU time of the app over a minute with one control panel open and polling at the
// real 5-second interval, against the list screen alone. The panel shows a unit that is on (the
// fan turns), the same panel under the information screen, the same in a minimised window, and a
// unit that is off; a session alone polls without the panel. Each phase runs in a child process
// of this program that measures its own CPU time (all threads); the gateway and the checksum
// service run in this parent process, so their work is not counted. Kinds take turns in rounds.
//
//   bench_idle_cpu [--seconds S] [--rounds R] [--kinds list,panel-on,...]
//   (children: --child KIND --seconds S --gateway G --service P, KIND one of list, panel-on,
//    panel-info, minimised, panel-off, session, wake-ups, fan-alone, panel-on-no-history,
//    panel-off-no-history, panel-on-sql-only, panel-on-other-libs, history-alternating)

#include "BenchApp.h"
#include "BenchSupport.h"

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/ui/ControlDeviceViewController.h"
#include "gateway/SimulatedGateway.h"
#include "history/HistoryStore.h"
#include "net/http/ChecksumEndpoint.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "registry/Device.h"
#include "util/ui/ImageRotation.h"
#include "util/ui/ImageViewAnimation.h"

#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QMap>
#include <QSqlDatabase>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace splitac;

namespace {

// The history's share of one idle panel of a unit that is on, inside one process: poll periods
// with the panel's history store attached and detached take turns (on, off, off, on, ...), each
// period holding one poll and its 75 fan frames, timed in process CPU time: the whole period,
// and the second around its poll (the poll, the history's write after it and the 15 frames
// that follow, where whatever the history does or leaves in the caches shows, with a fifth of
// the frames' noise). The same process, libraries and memory serve both kinds, and neighbouring
// periods share the machine's moment. Prints each pair's difference, scaled to a minute:
// "cpu_ms X polls N fan F off_poll_periods Q", then "history_whole D D ..." and
// "history_window D D ...".
int alternateHistory(control::ControlDeviceViewController &panel, history::HistoryStore *store,
                     int seconds, int &polls) {
    if (!store)
        return 1;
    const qint64 period = control::ControlSession::DefaultPollInterval.count();
    const qint64 window = 1000;
    const double perMinute = 60000.0 / double(period);
    // The clock starts at a poll's answer; the next answers come a period apart, and each
    // period is laid halfway between two of them so that its answer falls in its middle.
    const int seen = polls;
    if (!bench::waitFor([&] { return polls > seen; }, 2 * period))
        return 1;
    QElapsedTimer clock;
    clock.start();
    // Times are kept on the clock, so the periods do not drift away from the polls.
    const auto runUntil = [&clock](qint64 at) {
        bench::runFor(std::max<qint64>(0, at - clock.elapsed()));
    };
    const int pairs = std::max(1, int(qint64(seconds) * 1000 / period / 2));
    QByteArray wholeDifferences = "history_whole";
    QByteArray windowDifferences = "history_window";
    int offPollPeriods = 0; // periods whose window did not hold exactly one poll
    runUntil(period / 2);
    const double started = bench::processCpuMs();
    for (int pair = 0; pair < pairs; ++pair) {
        double whole[2] = {0, 0}; // with the store, without
        double around[2] = {0, 0};
        // On-off, then off-on: a steady drift adds as much to either kind.
        for (const bool attached : pair % 2 ? std::array{false, true} : std::array{true, false}) {
            const qint64 begin =
                period / 2 + qint64(2 * pair + (attached == bool(pair % 2))) * period;
            panel.setHistoryStore(attached ? store : nullptr);
            const double start = bench::processCpuMs();
            runUntil(begin + period / 2 - window / 2);
            const int pollsBefore = polls;
            const double windowStart = bench::processCpuMs();
            runUntil(begin + period / 2 + window / 2);
            const double windowEnd = bench::processCpuMs();
            if (polls - pollsBefore != 1)
                ++offPollPeriods;
            runUntil(begin + period);
            whole[attached ? 0 : 1] = bench::processCpuMs() - start;
            around[attached ? 0 : 1] = windowEnd - windowStart;
        }
        wholeDifferences += ' ' + QByteArray::number((whole[0] - whole[1]) * perMinute, 'f', 2);
        windowDifferences += ' ' + QByteArray::number((around[0] - around[1]) * perMinute, 'f', 2);
    }
    const double total = bench::processCpuMs() - started;
    const double elapsed = double(2 * pairs) * double(period);
    panel.setHistoryStore(store);
    const bool turning =
        animation::rotationState(panel.rotateImage()) == QAbstractAnimation::Running;
    // cpu_ms as for the other kinds: over `seconds`, at the rate of the whole alternation.
    std::printf("cpu_ms %.2f polls %d fan %s off_poll_periods %d\n%s\n%s\n",
                total * double(seconds) * 1000.0 / elapsed, polls, turning ? "running" : "still",
                offPollPeriods, wholeDifferences.constData(), windowDifferences.constData());
    return 0;
}

// The numbers after `name` on its line of a child's output.
std::vector<double> numbersAfter(const QByteArray &output, const QByteArray &name) {
    std::vector<double> numbers;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) != name)
            continue;
        for (qsizetype i = 1; i < words.size(); ++i)
            numbers.push_back(words[i].toDouble());
    }
    return numbers;
}

// The median of the values and a 95 % interval for it from their order statistics (ranks
// n/2 -+ 0.98 sqrt(n)), which holds whatever the values' distribution.
struct MedianInterval {
    double median = 0;
    double low = 0;
    double high = 0;
};
MedianInterval medianInterval(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const double n = double(values.size());
    const double reach = 0.98 * std::sqrt(n);
    const auto at = [&values](double rank) {
        return values[size_t(std::clamp(rank, 1.0, double(values.size()))) - 1];
    };
    return {bench::median(values), at(std::floor(n / 2 - reach)), at(std::ceil(n / 2 + reach + 1))};
}

// One phase: the app idles for `seconds` on the list screen, or with the panel of a unit that is
// on (the fan turns; also with the information screen pushed over it, or with the window
// minimised) or off, or on the list screen with a bare session polling the unit that is on.
// The wake-ups phase is the list screen with a timer that does nothing at the fan's frame rate:
// what waking the process that often costs before anything is drawn. The fan-alone phase adds,
// beside the list screen, a bare window holding nothing but the fan's picture turning as the
// panel turns it: what the turn itself costs through Qt's widgets, without the panel or polls.
// Prints "cpu_ms X polls N fan running|paused|still".
int child(const QString &kind, int seconds, quint16 gatewayPort, quint16 servicePort) {
    const QString station =
        kind.startsWith(QLatin1String("panel-off")) ? QStringLiteral("02") : QStringLiteral("01");
    // The real app's timing and its network probe at the first appearance of the list.
    bench::BenchApp app(gatewayPort, station, servicePort, std::nullopt, true);
    // The same panel with no measurement history kept: what the history store costs.
    const bool sqlOnly = kind == QLatin1String("panel-on-sql-only");
    app.setKeepsHistory(!kind.endsWith(QLatin1String("-no-history")) && !sqlOnly);
    // No history either, but Qt's SQLite driver loaded and a connection open, as the history
    // has them: what having them in the process costs, apart from the history's own work.
    std::optional<QSqlDatabase> loaded;
    // Neither, but libraries of about the size of Qt SQL and SQLite loaded that the app never
    // uses: whether a cost of the SQL phase is SQL's or that of any library more in the process.
    std::vector<std::unique_ptr<QLibrary>> otherLibraries;
    if (kind == QLatin1String("panel-on-other-libs")) {
        app.setKeepsHistory(false);
        for (const char *name : {"Qt6PrintSupport", "Qt6Xml", "Qt6OpenGL"}) {
            auto library = std::make_unique<QLibrary>(QString::fromLatin1(name), 6);
            if (!library->load())
                return 1;
            otherLibraries.push_back(std::move(library));
        }
    }
    if (sqlOnly) {
        loaded = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        loaded->setDatabaseName(QStringLiteral(":memory:"));
        if (!loaded->open())
            return 1;
    }
    if (!app.launch())
        return 1;
    int polls = 0;
    control::ControlDeviceViewController *panel = nullptr;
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
    } else if (kind != QLatin1String("list") && kind != QLatin1String("wake-ups") &&
               kind != QLatin1String("fan-alone")) {
        panel = app.openPanel();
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
        if (kind == QLatin1String("panel-info")) {
            panel->getMore(); // the gear's action
            if (panel->navigationController()->topViewController() == panel)
                return 1;
        } else if (kind == QLatin1String("minimised")) {
            app.window()->showMinimized();
            if (!bench::waitFor([&app] { return app.window()->isMinimized(); }, 5000))
                return 1;
        }
    }
    std::unique_ptr<QWidget> bareWindow;
    QLabel *turning = panel ? panel->rotateImage() : nullptr;
    if (kind == QLatin1String("fan-alone")) {
        bareWindow = std::make_unique<QWidget>();
        bareWindow->resize(app.window()->size());
        auto *fan = new QLabel(bareWindow.get());
        fan->setGeometry(0, 0, 120, 120);
        QPalette palette = fan->palette();
        palette.setColor(QPalette::Window, QColor(142, 168, 225));
        fan->setPalette(palette);
        fan->setAutoFillBackground(true);
        fan->setPixmap(platform::ui::imageNamed(QStringLiteral("fan")).pixmap(120, 120));
        bareWindow->show();
        animation::rotate360Degree(fan, 2, 5);
        turning = fan;
    }
    QTimer wakeUps;
    if (kind == QLatin1String("wake-ups")) {
        wakeUps.setTimerType(Qt::PreciseTimer);
        wakeUps.setInterval(1000 / animation::ImageRotation::FramesPerSecond);
        QObject::connect(&wakeUps, &QTimer::timeout, &wakeUps, [] {});
        wakeUps.start();
    }
    bench::runFor(1000); // the opening animations and the probe are over
    if (kind == QLatin1String("history-alternating"))
        return alternateHistory(*panel, app.history(), seconds, polls);
    const double before = bench::processCpuMs();
    bench::runFor(qint64(seconds) * 1000);
    const double used = bench::processCpuMs() - before;
    const char *fan = "still";
    if (turning && animation::rotationState(turning) == QAbstractAnimation::Running)
        fan = "running";
    else if (turning && animation::isRotating(turning))
        fan = "paused";
    std::printf("cpu_ms %.2f polls %d fan %s\n", used, polls, fan);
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

    QStringList kinds = {QStringLiteral("list"),       QStringLiteral("panel-on"),
                         QStringLiteral("panel-info"), QStringLiteral("minimised"),
                         QStringLiteral("panel-off"),  QStringLiteral("session"),
                         QStringLiteral("wake-ups"),   QStringLiteral("fan-alone")};
    // The same panels without the measurement history: what keeping it costs.
    kinds << QStringLiteral("panel-on-no-history") << QStringLiteral("panel-off-no-history")
          << QStringLiteral("panel-on-sql-only") << QStringLiteral("panel-on-other-libs")
          << QStringLiteral("history-alternating");
    // A few kinds alone (the list screen, the baseline, always runs, unless the alternating
    // kind, which is its own baseline, is all that is asked).
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--kinds"));
        at > 0 && at + 1 < arguments.size()) {
        const QStringList asked = arguments[at + 1].split(QLatin1Char(','));
        const bool alone = asked == QStringList{QStringLiteral("history-alternating")};
        kinds.removeIf([&asked, alone](const QString &kind) {
            return (kind != QLatin1String("list") || alone) && !asked.contains(kind);
        });
    }
    QMap<QString, std::vector<double>> perMinute;
    QMap<QString, std::vector<double>> polls;
    // The alternating kind's paired differences of all rounds, and its periods that did not
    // hold exactly one poll.
    std::map<std::string, std::vector<double>> alternating;
    int offPollPeriods = 0;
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
            if (kind == QLatin1String("history-alternating")) {
                for (const char *name : {"history_whole", "history_window"}) {
                    const std::vector<double> differences = numbersAfter(output, name);
                    alternating[name].insert(alternating[name].end(), differences.begin(),
                                             differences.end());
                }
                offPollPeriods += int(bench::field(output, "off_poll_periods", 0));
            }
            polls[kind].push_back(bench::field(output, "polls", 0));
            const qsizetype fanAt = output.indexOf("fan ");
            const QByteArray fan =
                fanAt >= 0 ? output.mid(fanAt + 4).split('\n').value(0).split(' ').value(0)
                           : QByteArray("?");
            std::printf("  %s %.1f ms/min (%g polls, fan %s)", qPrintable(kind),
                        perMinute[kind].back(), polls[kind].back(), fan.constData());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    const double list = bench::median(perMinute[QStringLiteral("list")]);
    if (kinds.contains(QStringLiteral("list")))
        std::printf("median CPU per minute, and above the list screen alone (%.1f ms):\n", list);
    const struct {
        const char *kind;
        const char *what;
        double goal; // ms per minute above the list screen; 0: no goal
    } rows[] = {
        {"panel-on", "panel of a unit that is on", 100},
        {"panel-info", "the same under the information screen", 20},
        {"minimised", "the same in a minimised window", 20},
        {"panel-off", "panel of a unit that is off", 0},
        {"session", "the same polls through a session alone", 0},
        {"wake-ups", "the list screen woken at the fan's frame rate", 0},
        {"fan-alone", "the fan's picture turning alone in a bare window", 0},
    };
    for (const auto &row : rows) {
        if (!kinds.contains(QLatin1String(row.kind)))
            continue;
        const double cpu = bench::median(perMinute[QLatin1String(row.kind)]);
        std::printf("  %-40s %8.1f ms (%+8.1f ms)", row.what, cpu, cpu - list);
        if (row.goal > 0)
            std::printf("  goal at most %+.0f: %s", row.goal,
                        cpu - list <= row.goal ? "met" : "missed");
        std::printf("\n");
    }
    const auto historyRow = [&](const char *with, const char *without, const char *what) {
        if (!kinds.contains(QLatin1String(with)) || !kinds.contains(QLatin1String(without)))
            return;
        const std::vector<double> &withRuns = perMinute[QLatin1String(with)];
        const std::vector<double> &withoutRuns = perMinute[QLatin1String(without)];
        const double on = bench::median(withRuns);
        const double off = bench::median(withoutRuns);
        // Both kinds run in every round, close together in time: the difference within a round
        // leaves out most of what drifts between rounds on a shared machine.
        std::vector<double> paired;
        for (size_t i = 0; i < std::min(withRuns.size(), withoutRuns.size()); ++i)
            paired.push_back(withRuns[i] - withoutRuns[i]);
        std::printf("  the measurement history, %s: %.1f ms with it, %.1f ms without (%+.1f ms; "
                    "median of the rounds' differences %+.1f ms%s)\n",
                    what, on, off, on - off, bench::median(paired),
                    std::strcmp(with, "panel-on-sql-only") &&
                            std::strcmp(with, "panel-on-other-libs")
                        ? "; goal at most +10"
                        : "");
    };
    if (!alternating.empty()) {
        const MedianInterval whole = medianInterval(alternating["history_whole"]);
        const MedianInterval window = medianInterval(alternating["history_window"]);
        // Below six pairs the outermost values cover the median with less than 95 %.
        const char *verdict = alternating["history_window"].size() < 6 ? "too few pairs to tell"
                              : window.high <= 10                      ? "met"
                              : window.median <= 10                    ? "not shown"
                                                                       : "missed";
        std::printf("  the measurement history, panel of a unit that is on, in one process with "
                    "the store attached and detached by turns (%zu pairs of poll periods; "
                    "median difference a minute, 95 %% interval): the second around each poll "
                    "%+.1f ms (%+.1f to %+.1f), whole periods %+.1f ms (%+.1f to %+.1f); %d "
                    "windows without exactly one poll; goal at most +10: %s\n",
                    alternating["history_window"].size(), window.median, window.low, window.high,
                    whole.median, whole.low, whole.high, offPollPeriods, verdict);
    }
    historyRow("panel-on", "panel-on-no-history", "panel of a unit that is on");
    historyRow("panel-off", "panel-off-no-history", "panel of a unit that is off");
    historyRow("panel-on-sql-only", "panel-on-no-history",
               "only Qt's SQLite driver loaded, panel of a unit that is on");
    historyRow("panel-on-other-libs", "panel-on-no-history",
               "none, but other libraries of that size loaded, panel of a unit that is on");
    return 0;
}
