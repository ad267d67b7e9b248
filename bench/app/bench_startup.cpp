// Start-up: time from starting a process to the first painted list screen of the app, against a
// bare Qt Widgets window of the same size, in one run. Both are children of this program
// (bench_startup_child), started in turns; the ratio is the median of the rounds' ratios.
//
//   bench_startup [--rounds N]

#include "BenchSupport.h"

#include "checksum/ChecksumService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace splitac;

namespace {

// What the child reported: milliseconds from the start of its main() to the application object,
// to the screen built and shown, and to the first paint handled.
struct Phases {
    double application = 0;
    double built = 0;
    double painted = 0;
};

// Starts the child with these arguments and answers the milliseconds until it printed
// "painted", or a negative number when it did not.
double timeToPaint(const std::string &program, const std::vector<std::string> &arguments,
                   Phases *phases = nullptr) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    double ms = -1;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, size_t(got));
        if (seen.find("painted\n") != std::string::npos) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            ms =
                double(now.tv_sec - start.tv_sec) * 1e3 + double(now.tv_nsec - start.tv_nsec) / 1e6;
            break;
        }
    }
    ::close(out[0]);
    if (phases) {
        const QByteArray output = QByteArray::fromStdString(seen);
        phases->application = bench::field(output, "application_ms", 0);
        phases->built = bench::field(output, "built_ms", 0);
        phases->painted = bench::field(output, "painted_ms", 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    bench::useOffscreenUnlessSet();
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 && roundsAt + 1 < arguments.size()
                           ? std::max(1, arguments[roundsAt + 1].toInt())
                           : 20;

    const std::string child = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("bench_startup_child"))
                                  .toStdString();
    QTemporaryDir config;
    tools::checksum::ChecksumService service; // answers the list screen's network probe
    const quint16 servicePort = service.start();
    if (!config.isValid() || servicePort == 0)
        return 1;
    const std::vector<std::string> app = {"app", "--config-dir", config.path().toStdString(),
                                          "--checksum-service",
                                          "http://127.0.0.1:" + std::to_string(servicePort)};
    const std::vector<std::string> bare = {"bare"};

    // Warm-up: the first app run stores the seed unit; file caches fill for both.
    if (timeToPaint(child, app) < 0 || timeToPaint(child, bare) < 0) {
        std::fprintf(stderr, "a child did not paint\n");
        return 1;
    }
    std::vector<double> appTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    // Per kind: before main() (loading the program and its libraries), main() to the application
    // object, to the screen built, to the first paint.
    std::vector<double> appPhases[4];
    std::vector<double> barePhases[4];
    const auto keep = [](std::vector<double>(&into)[4], double total, const Phases &phases) {
        into[0].push_back(total - phases.painted);
        into[1].push_back(phases.application);
        into[2].push_back(phases.built - phases.application);
        into[3].push_back(phases.painted - phases.built);
    };
    for (int round = 1; round <= rounds; ++round) {
        double appMs = 0;
        double bareMs = 0;
        Phases appSeen;
        Phases bareSeen;
        if (round % 2) {
            appMs = timeToPaint(child, app, &appSeen);
            bareMs = timeToPaint(child, bare, &bareSeen);
        } else {
            bareMs = timeToPaint(child, bare, &bareSeen);
            appMs = timeToPaint(child, app, &appSeen);
        }
        keep(appPhases, appMs, appSeen);
        keep(barePhases, bareMs, bareSeen);
        if (appMs < 0 || bareMs < 0) {
            std::fprintf(stderr, "a child did not paint\n");
            return 1;
        }
        appTimes.push_back(appMs);
        bareTimes.push_back(bareMs);
        ratios.push_back(appMs / bareMs);
        std::printf("round %2d: list screen %6.1f ms, bare window %6.1f ms, ratio %.2f\n", round,
                    appMs, bareMs, ratios.back());
    }
    std::printf("median start to first paint: list screen %.1f ms, bare window %.1f ms\n",
                bench::median(appTimes), bench::median(bareTimes));
    const char *names[4] = {"before main()", "to QApplication", "to screen built",
                            "to first paint"};
    for (int phase = 0; phase < 4; ++phase)
        std::printf("  %-16s list screen %6.1f ms, bare window %6.1f ms\n", names[phase],
                    bench::median(appPhases[phase]), bench::median(barePhases[phase]));
    std::printf("median ratio list screen / bare window: %.2f (goal at most 1.20)\n",
                bench::median(ratios));
    return 0;
}
