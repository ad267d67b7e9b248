// What one write of the measurement history costs: a measurement (what the panel writes per
// poll while the information screen is open, and splitac-ctl per status), a state answer that
// changes nothing (every poll of an open panel) and one that changes the settings, each timed
// one by one on a file on this machine's disk. The baseline is the plain way of keeping a log:
// the same row appended as a line to a text file and handed to the kernel (no sync, as the
// history's NORMAL synchronous mode does not sync each write either). Kinds take turns in
// rounds; medians and the 99th percentile per kind, and the ratio of medians to the baseline.
// Then the writes as an idle panel makes them: one at a time with the program asleep in between
// (caches gone cold, as after the 5 s between two polls), timed in CPU time of the writing thread,
// which gives what the history adds to an idle panel per minute.
//
//   bench_history_write [--count N] [--rounds R] [--spaced N] [--gap MS] [--dir DIR]

#include "BenchSupport.h"

#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

#include <unistd.h>

using namespace splitac;

namespace {

const history::UnitKey Unit =
    history::UnitKey::of(QStringLiteral("0006F000A9730100"), QStringLiteral("01"));

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// CPU time of the calling thread, in microseconds.
double threadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    bench::printOnlyWarnings();
    const QStringList arguments = QCoreApplication::arguments();
    const int count = std::max(1, bench::option(arguments, "--count", 2000));
    const int rounds = std::max(1, bench::option(arguments, "--rounds", 5));
    const int spaced = std::max(1, bench::option(arguments, "--spaced", 50));
    const int gapMs = std::max(1, bench::option(arguments, "--gap", 100));
    const qsizetype dirAt = arguments.indexOf(QStringLiteral("--dir"));
    // On the disk, not in memory: the default temporary folder of this machine is on its disk.
    QTemporaryDir dir(dirAt > 0 && dirAt + 1 < arguments.size()
                          ? QDir(arguments[dirAt + 1]).filePath(QStringLiteral("bench-XXXXXX"))
                          : QDir::temp().filePath(QStringLiteral("bench-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no folder to write in\n");
        return 1;
    }

    history::HistoryStore store(dir.filePath(history::HistoryStore::FileName));
    // What the app's start pays: the first open loads Qt's SQLite driver and makes the file.
    QElapsedTimer opening;
    opening.start();
    if (const platform::Error error = store.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    const double firstOpenMs = double(opening.nsecsElapsed()) / 1e6;
    QFile plain(dir.filePath(QStringLiteral("history.csv")));
    if (!plain.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(plain.fileName()));
        return 1;
    }

    QDateTime time = QDateTime::currentDateTimeUtc().addDays(-1);
    int sequence = 0;
    int measurements = 0;
    bool power = true;
    // One write of a kind; false when it failed.
    const QMap<QString, std::function<bool()>> writes{
        {QStringLiteral("measurement"),
         [&] {
             time = time.addMSecs(500);
             ++sequence;
             ++measurements;
             return !store.addMeasurement(Unit, {time, 250 + sequence % 7, 260, 1000 + sequence});
         }},
        {QStringLiteral("state-unchanged"),
         [&] {
             time = time.addMSecs(500);
             return !store.addStateChange(Unit, {time, power, 4, 2, 24});
         }},
        {QStringLiteral("state-changed"),
         [&] {
             time = time.addMSecs(500);
             power = !power;
             return !store.addStateChange(Unit, {time, power, 4, 2, 24});
         }},
        {QStringLiteral("plain-append"),
         [&] {
             time = time.addMSecs(500);
             ++sequence;
             const QByteArray line = QByteArray::number(time.toMSecsSinceEpoch()) + ",01," +
                                     QByteArray::number(250 + sequence % 7) + ",260," +
                                     QByteArray::number(1000 + sequence) + '\n';
             return plain.write(line) == line.size() && plain.flush();
         }},
    };
    const QStringList kinds = {QStringLiteral("measurement"), QStringLiteral("state-unchanged"),
                               QStringLiteral("state-changed"), QStringLiteral("plain-append")};

    QMap<QString, std::vector<double>> micros; // every single write
    QMap<QString, std::vector<double>> roundMedians;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d, %d writes each:", round, count);
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            const QString &kind = kinds[(k + round - 1) % kinds.size()];
            std::vector<double> these;
            these.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                QElapsedTimer timer;
                timer.start();
                if (!writes[kind]()) {
                    std::fprintf(stderr, "\na %s write failed\n", qPrintable(kind));
                    return 1;
                }
                these.push_back(double(timer.nsecsElapsed()) / 1000.0);
            }
            micros[kind].insert(micros[kind].end(), these.begin(), these.end());
            roundMedians[kind].push_back(bench::median(these));
            std::printf("  %s %.1f us", qPrintable(kind), roundMedians[kind].back());
            std::fflush(stdout);
        }
        std::printf("\n");
    }

    const double baseline = bench::median(roundMedians[QStringLiteral("plain-append")]);
    std::printf("per write (median of round medians / 99th percentile / worst of all writes):\n");
    for (const QString &kind : kinds) {
        const double median = bench::median(roundMedians[kind]);
        std::printf("  %-16s %8.1f us %8.1f us %9.1f us   ratio %.1f to plain-append\n",
                    qPrintable(kind), median, percentile(micros[kind], 0.99),
                    percentile(micros[kind], 1.0), baseline > 0 ? median / baseline : 0);
    }
    const double measurement = bench::median(roundMedians[QStringLiteral("measurement")]);
    const double measurementP99 = percentile(micros[QStringLiteral("measurement")], 0.99);
    std::printf("one measurement: median %.3f ms, 99th percentile %.3f ms (goal at most 1 ms): "
                "%s\n",
                measurement / 1000, measurementP99 / 1000,
                measurementP99 <= 1000 ? "met" : "NOT met");
    // An idle panel writes a state answer per poll (12 a minute) and, with the information
    // screen open, a measurement too; between two of them the program sleeps for seconds.
    std::printf(
        "spaced writes, %d of each kind, one every %d ms (CPU time of the writing thread):\n",
        spaced, gapMs);
    QMap<QString, std::vector<double>> cpu;
    for (int i = 0; i < spaced; ++i) {
        for (const QString &kind :
             {QStringLiteral("state-unchanged"), QStringLiteral("measurement")}) {
            ::usleep(useconds_t(gapMs) * 1000);
            const double before = threadCpuMicros();
            if (!writes[kind]()) {
                std::fprintf(stderr, "a spaced %s write failed\n", qPrintable(kind));
                return 1;
            }
            cpu[kind].push_back(threadCpuMicros() - before);
        }
    }
    const double unchanged = bench::median(cpu[QStringLiteral("state-unchanged")]);
    const double measured = bench::median(cpu[QStringLiteral("measurement")]);
    std::printf("  state-unchanged  median %.1f us, 90th percentile %.1f us\n", unchanged,
                percentile(cpu[QStringLiteral("state-unchanged")], 0.9));
    std::printf("  measurement      median %.1f us, 90th percentile %.1f us\n", measured,
                percentile(cpu[QStringLiteral("measurement")], 0.9));
    std::printf("an idle panel's history per minute: %.2f ms (12 state answers), %.2f ms with the "
                "information screen open (and 12 measurements)\n",
                12 * unchanged / 1000, 12 * (unchanged + measured) / 1000);

    // Opening it again (integrity check, pruning) as the next start of a program does, after
    // this one closed it (the last program to close the file folds the log into it).
    const QString path = store.filePath();
    store.close();
    std::printf("file after the run: %lld KiB (%d measurements)\n", QFileInfo(path).size() / 1024,
                measurements);
    history::HistoryStore again(path);
    opening.restart();
    if (const platform::Error error = again.open())
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
    std::printf("open at start: first (driver loaded, file made) %.2f ms; again with these rows "
                "%.2f ms\n",
                firstOpenMs, double(opening.nsecsElapsed()) / 1e6);
    return 0;
}
