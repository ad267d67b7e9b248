// Sequential GET round trips against an in-process loopback server: with QNetworkAccessManager on
// the main thread (the baseline), along the HTTP client's thread hops with none of its code (what
// its threading alone costs), and through HTTPSessionManager with a fresh manager per request (as
// the app issues them) and with one shared manager. Prints the rates, the CPU time and context
// switches per request, and the ratios to the baseline.
//
//   bench_http_get [count] [--checksum-service] [--rounds N]

#include "checksum/ChecksumService.h"
#include "net/http/HTTPSessionManager.h"
#include "platform/url_session/LoopbackServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace splitac;

namespace {

// Requests that failed or brought a wrong body, in any run; the program then exits with 1.
std::atomic<int> failures{0};

void reportWrongBody() {
    ++failures;
    std::fprintf(stderr, "unexpected body\n");
}

void waitUntil(const bool &flag) {
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// CPU time of the whole process (every thread, the in-process server included), in seconds.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Context switches of the whole process so far, voluntary and forced.
long processContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Wall-clock rate, process CPU time and context switches per request of one run.
struct Run {
    double perSecond = 0;
    double cpuMicrosPerGet = 0;
    double switchesPerGet = 0;
};

class RunClock {
public:
    explicit RunClock(int count)
        : count_(count)
        , cpuStart_(processCpuSeconds())
        , switchesStart_(processContextSwitches()) {
        timer_.start();
    }
    Run stop() const {
        return {count_ / (timer_.nsecsElapsed() / 1e9),
                (processCpuSeconds() - cpuStart_) * 1e6 / count_,
                double(processContextSwitches() - switchesStart_) / count_};
    }

private:
    int count_;
    double cpuStart_;
    long switchesStart_;
    QElapsedTimer timer_;
};

Run direct(const QString &url, int count) {
    QNetworkAccessManager manager;
    const RunClock clock(count);
    for (int i = 0; i < count; ++i) {
        bool finished = false;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&finished, reply] {
            if (reply->readAll() != "C5CD")
                reportWrongBody();
            finished = true;
            reply->deleteLater();
        });
        waitUntil(finished);
    }
    return clock.stop();
}

// The same GETs along the bare thread hops the HTTP client is built on, with nothing of the
// client itself: the request is handed to an access manager on a thread of its own, the finished
// reply to the thread pool (where responses are validated) and from there to the main thread.
// The gap between this and the direct run is the cost of the threads alone.
Run threadHopsOnly(const QString &url, int count) {
    QThread networkThread;
    QObject context;
    context.moveToThread(&networkThread);
    networkThread.start();
    QNetworkAccessManager *manager = nullptr;
    QMetaObject::invokeMethod(
        &context, [&manager] { manager = new QNetworkAccessManager; },
        Qt::BlockingQueuedConnection);

    const RunClock clock(count);
    for (int i = 0; i < count; ++i) {
        bool finished = false;
        QMetaObject::invokeMethod(
            &context,
            [&finished, manager, url] {
                QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(url)));
                QObject::connect(reply, &QNetworkReply::finished, reply, [&finished, reply] {
                    QThreadPool::globalInstance()->start([&finished, body = reply->readAll()] {
                        if (body != "C5CD")
                            reportWrongBody();
                        QMetaObject::invokeMethod(
                            qApp, [&finished] { finished = true; }, Qt::QueuedConnection);
                    });
                    reply->deleteLater();
                });
            },
            Qt::QueuedConnection);
        waitUntil(finished);
    }
    const Run run = clock.stop();

    QMetaObject::invokeMethod(
        &context, [manager] { delete manager; }, Qt::BlockingQueuedConnection);
    networkThread.quit();
    networkThread.wait();
    return run;
}

Run throughManager(const QString &url, int count, bool freshManagerEach) {
    std::shared_ptr<net::HTTPSessionManager> shared = net::HTTPSessionManager::manager();
    const RunClock clock(count);
    for (int i = 0; i < count; ++i) {
        bool finished = false;
        auto manager = freshManagerEach ? net::HTTPSessionManager::manager() : shared;
        manager->GET(
            url, {}, nullptr,
            [&finished](const auto &, const QByteArray &body) {
                if (body != "C5CD")
                    reportWrongBody();
                finished = true;
            },
            [&finished](const auto &, const platform::Error &error) {
                ++failures;
                std::fprintf(stderr, "failed: %s\n", qPrintable(error.localizedDescription()));
                finished = true;
            });
        manager.reset();
        waitUntil(finished);
    }
    return clock.stop();
}

// Resident memory of this process in KiB (Linux).
long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int count = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 6000;
    // --checksum-service: against the real checksum service, which keeps connections alive;
    // otherwise against a test server that closes the connection after every reply.
    const bool realService = arguments.contains(QStringLiteral("--checksum-service"));
    // The GETs of each kind are split into rounds that take turns, so that a change of load on
    // the machine affects all three kinds alike; the ratios reported are the rounds' medians.
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 && roundsAt + 1 < arguments.size()
                           ? std::max(1, arguments[roundsAt + 1].toInt())
                           : 20;
    const int perRound = std::max(1, count / rounds);

    LoopbackServer server;
    splitac::tools::checksum::ChecksumService service;
    const QString url = realService
                            ? QStringLiteral("http://127.0.0.1:%1/kelvorant/CRC16?crc=01030000000A")
                                  .arg(service.start())
                            : server.url(QStringLiteral("/kelvorant/CRC16?crc=010300000005"));

    throughManager(url, 50, false); // warm-up: network thread, connections
    direct(url, 50);
    threadHopsOnly(url, 50);

    std::vector<double> hopsRatios;
    std::vector<double> freshRatios;
    std::vector<double> sharedRatios;
    // The client's own cost: its rate against the bare thread hops of the same round.
    std::vector<double> freshToHops;
    std::vector<double> sharedToHops;
    for (int round = 1; round <= rounds; ++round) {
        const Run baseline = direct(url, perRound);
        const Run hops = threadHopsOnly(url, perRound);
        const Run fresh = throughManager(url, perRound, true);
        const Run shared = throughManager(url, perRound, false);
        hopsRatios.push_back(hops.perSecond / baseline.perSecond);
        freshRatios.push_back(fresh.perSecond / baseline.perSecond);
        sharedRatios.push_back(shared.perSecond / baseline.perSecond);
        freshToHops.push_back(fresh.perSecond / hops.perSecond);
        sharedToHops.push_back(shared.perSecond / hops.perSecond);
        std::printf("round %d of %d GETs each\n", round, perRound);
        const auto print = [&baseline](const char *name, const Run &run) {
            std::printf("  %-29s: %6.0f GET/s  %5.0f us CPU/GET  %4.1f switches/GET  ratio %.2f\n",
                        name, run.perSecond, run.cpuMicrosPerGet, run.switchesPerGet,
                        run.perSecond / baseline.perSecond);
        };
        print("direct QNetworkAccessManager", baseline);
        print("thread hops only", hops);
        print("HTTPSessionManager, fresh", fresh);
        print("HTTPSessionManager, shared", shared);
    }
    std::printf("median ratio to direct: fresh manager per GET %.2f, shared manager %.2f "
                "(goal 0.80); thread hops only %.2f\n",
                median(freshRatios), median(sharedRatios), median(hopsRatios));
    std::printf("median ratio to the thread hops only: fresh manager per GET %.2f, shared "
                "manager %.2f\n",
                median(freshToHops), median(sharedToHops));

    // Memory: each fresh GET makes and drops one manager. The first thousand settle the
    // allocator; the next batch must not add to the resident set beyond noise.
    throughManager(url, 1000, true);
    const long residentBefore = residentKiB();
    throughManager(url, count, true);
    const long residentAfter = residentKiB();
    std::printf("resident memory around %d fresh managers: %ld KiB -> %ld KiB (%+ld KiB)\n", count,
                residentBefore, residentAfter, residentAfter - residentBefore);
    if (failures > 0) {
        std::fprintf(stderr, "%d requests failed\n", failures.load());
        return 1;
    }
    return 0;
}
