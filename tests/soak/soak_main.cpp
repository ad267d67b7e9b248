// Soak run of the app against the in-process gateway and checksum service (see SoakRun).
//
//   soak_app [--seconds N] [--seed S] [--poll-ms MS] [--max-rss-growth-kib K] [--verbose]
//
// Exits 0 when every check held; prints the figures either way.

#include "SoakRun.h"

#include <QApplication>
#include <QStringList>

#include <atomic>
#include <cstdio>

using namespace splitac;

namespace {

// Counts every message the handler lets through; it is atomic because Qt may call a message
// handler from any thread, and main() copies its value into the figures once the run returns.
std::atomic<int> warnings{0};

// The app logs every reply; a soak keeps only its warnings (the first few shown, all counted).
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Debug and info messages are dropped without being counted, so only warnings, critical and
    // fatal messages reach the counter.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // The counter goes up before the test, so the first 20 messages are printed; with 25 warnings,
    // 20 lines appear and the counter still reads 25.
    if (++warnings <= 20)
        std::fprintf(stderr, "app: %s\n", qPrintable(message));
}

// Answers the value after a flag, or the fallback when the flag is absent or is the last argument;
// index 0 is the program name, so a match there never counts. Text that does not parse reads as 0
// rather than the fallback, so "--seconds abc" gives a zero-length run.
qint64 option(const QStringList &arguments, const QString &name, qint64 fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toLongLong() : fallback;
}

} // namespace

int main(int argc, char **argv) {
    // Defaults to the offscreen platform so the soak needs no display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();

    soak::SoakOptions options;
    // Seconds from the command line become the options' milliseconds, so the default of 600
    // matches SoakOptions' 600'000 ms.
    options.duration = std::chrono::seconds(option(arguments, QStringLiteral("--seconds"), 600));
    // The seed is cut to 32 bits, so a negative value wraps to a large unsigned seed.
    options.seed = quint32(option(arguments, QStringLiteral("--seed"), 1));
    options.pollInterval =
        std::chrono::milliseconds(option(arguments, QStringLiteral("--poll-ms"), 250));
    // The reply timeout always follows the poll interval: 250 ms polls give 1000 ms, the same as
    // the SoakOptions default, and "--poll-ms 100" gives 400 ms.
    options.replyTimeout = 4 * options.pollInterval;
    options.verbose = arguments.contains(QStringLiteral("--verbose"));
    options.maxRssGrowthKiB = option(arguments, QStringLiteral("--max-rss-growth-kib"), 4096);
    const char *rssNote = "";
#if defined(__SANITIZE_ADDRESS__)
    // Below zero the memory limit is only reported, overriding any "--max-rss-growth-kib" given.
    options.maxRssGrowthKiB = -1; // freed memory sits in the sanitizer's quarantine
    rssNote = ", AddressSanitizer build: memory growth reported only";
#endif
    // The warm-up is a tenth of the run: in a short run the caches are still filling after it.
    if (options.duration < std::chrono::minutes(5) && options.maxRssGrowthKiB >= 0) {
        options.maxRssGrowthKiB = -1;
        rssNote = ", shorter than 5 minutes: memory growth reported only";
    }
    // The header is printed and flushed before the run starts, so it shows ahead of any app
    // messages written to stderr during the run.
    std::printf("soak: %lld s, seed %u, poll every %lld ms%s\n",
                static_cast<long long>(options.duration.count() / 1000), options.seed,
                static_cast<long long>(options.pollInterval.count()), rssNote);
    std::fflush(stdout);

    // Installed before SoakRun is built, so messages logged while it sets up the app are filtered
    // and counted too.
    qInstallMessageHandler(quietHandler);
    soak::SoakRun run(options);
    soak::SoakFigures figures = run.run();
    // Read only after run() returns, so the figure covers every message of the whole soak.
    figures.warnings = warnings;

    QStringList faults;
    int faultCount = 0;
    // Each entry pairs an episode's name with how often it ran, giving text such as "Delay 3", and
    // the counts are summed for the total.
    for (auto it = figures.faults.cbegin(); it != figures.faults.cend(); ++it) {
        faults << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        faultCount += it.value();
    }
    std::printf("soak figures (%lld s):\n", static_cast<long long>(figures.seconds));
    std::printf("  polls: %d sent, %d whole state answers decoded\n", figures.pollsSent,
                figures.pollsAnswered);
    std::printf("  commands tapped: %d, echoes decoded: %d, measurement answers: %d\n",
                figures.commands, figures.echoes, figures.measurementAnswers);
    std::printf("  of them in quick bursts during faults: %d\n", figures.burstTaps);
    std::printf("  calm-period checks: %d (unit holds the settings tapped last), longest wait for "
                "every command to be confirmed %lld ms\n",
                figures.settleChecks, static_cast<long long>(figures.worstSettleMs));
    std::printf("  tapped commands: %d seen at the gateway, %d replaced by a later tap before "
                "they went out; %d refused by the unit (Modbus exception, told)\n",
                figures.tappedReached, figures.tappedReplaced, figures.commandsRefused);
    std::printf("  commands ended without the unit holding them (told): %d; settings changed on "
                "the unit's own remote: %d; most frames written per tapped command, per register "
                "between checks: %.2f (at most 3)\n",
                figures.commandsEnded, figures.remoteChanges, figures.mostWritesPerTap);
    std::printf("  faults: %d (%s)\n", faultCount, qPrintable(faults.join(QStringLiteral(", "))));
    std::printf("  recoveries: %d, worst %lld ms, after the last fault %lld ms (poll %lld ms)\n",
                figures.recoveries, static_cast<long long>(figures.worstRecoveryMs),
                static_cast<long long>(figures.lastRecoveryMs),
                static_cast<long long>(options.pollInterval.count()));
    std::printf("  stored file: %d writes, each checked against the units and the gateway\n",
                figures.storedWrites);
    std::printf("  final state poll decoded: %s, final command echoed: %s\n",
                figures.finalPollDecoded ? "yes" : "no", figures.finalCommandEchoed ? "yes" : "no");
    std::printf("  RSS after warm-up %lld KiB, at the end %lld KiB (%+lld KiB)\n",
                static_cast<long long>(figures.rssStartKiB),
                static_cast<long long>(figures.rssEndKiB),
                static_cast<long long>(figures.rssEndKiB - figures.rssStartKiB));
    std::printf(
        "    of which anonymous %lld -> %lld KiB (%+lld KiB), mapped files %lld -> %lld KiB "
        "(%+lld KiB)\n",
        static_cast<long long>(figures.rssAnonStartKiB),
        static_cast<long long>(figures.rssAnonEndKiB),
        static_cast<long long>(figures.rssAnonEndKiB - figures.rssAnonStartKiB),
        static_cast<long long>(figures.rssFileStartKiB),
        static_cast<long long>(figures.rssFileEndKiB),
        static_cast<long long>(figures.rssFileEndKiB - figures.rssFileStartKiB));
    std::printf("    anonymous after malloc_trim at the end %lld KiB (%+lld KiB from the start)\n",
                static_cast<long long>(figures.rssAnonTrimmedKiB),
                static_cast<long long>(figures.rssAnonTrimmedKiB - figures.rssAnonStartKiB));
    std::printf(
        "  heap in use after warm-up %lld KiB, at the end %lld KiB (%+lld KiB), free in the "
        "allocator's arenas at the end %lld KiB; objects under the window %d -> %d\n",
        static_cast<long long>(figures.heapStartKiB), static_cast<long long>(figures.heapEndKiB),
        static_cast<long long>(figures.heapEndKiB - figures.heapStartKiB),
        static_cast<long long>(figures.heapFreeEndKiB), figures.windowObjectsStart,
        figures.windowObjectsEnd);
    // Entries due, runs done and runs recorded as not done are printed side by side, so a reader
    // can compare the last two against the first.
    std::printf("  agent: %d schedule entries due, %d runs done, %d recorded as not done; %d polls "
                "of the open unit left to the panel, %d frames of its own to it\n",
                figures.scheduleEntriesDue, figures.scheduleRunsDone, figures.scheduleRunsNotDone,
                figures.agentPollsLeftToPanel, figures.agentFramesToOpenUnit);
    std::printf("  agent over MQTT: %d episodes, %d commands published, %d held by the unit and "
                "shown on the state topic, %d lost while a connection was down; %d broker "
                "restarts, worst reconnect %lld ms; no command written more often than "
                "published\n",
                figures.mqttEpisodes, figures.mqttCommandsPublished, figures.mqttCommandsConfirmed,
                figures.mqttCommandsLost, figures.mqttBrokerRestarts,
                static_cast<long long>(figures.mqttWorstReconnectMs));
    std::printf("  app warnings: %d\n", figures.warnings);
    // Each failed check the run recorded is listed on its own line before the verdict.
    for (const QString &failure : figures.failures)
        std::printf("  FAILED: %s\n", qPrintable(failure));
    // The verdict and the exit code both come from passed(), so "PASS" is printed exactly when
    // main() answers 0.
    std::printf("soak: %s\n", figures.passed() ? "PASS" : "FAIL");
    return figures.passed() ? 0 : 1;
}
