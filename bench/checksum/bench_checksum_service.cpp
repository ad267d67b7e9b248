// Requests per second of the checksum service on loopback, against a cpp-httplib server with the
// same settings whose handler returns a fixed body, measured in the same run. Prints both rates and
// their ratio. Loopback only; every loop is bounded in time and count.

#include "checksum/ChecksumService.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using splitac::tools::checksum::ChecksumService;
using Clock = std::chrono::steady_clock;

namespace {

// Filled by parse(), which rejects values outside 0–60 s, 1–64 clients and 1–20 rounds.
struct Settings {
    double seconds = 2.0; // per measured run
    int clients = 4;      // client threads, each with one kept-alive connection
    int rounds = 3;       // runs of each server, alternated
};

// Bounds each client's loop by count even if it never sees stop.
constexpr long kMaxRequestsPerClient = 5'000'000;
// Both servers register ChecksumService::Path; a success needs a 4-byte body, and the baseline's
// fixed "85C9" has that length.
const std::string kTarget = "/kelvorant/CRC16?crc=010300000005";

struct Rate {
    double perSecond = 0;
    long requests = 0;
    long failures = 0;
};

// Starts settings.clients threads, each sending GETs one after another on its own kept-alive
// connection. The main thread sleeps for the run's length, then sets stop. Each thread finishes
// its request in flight before exiting. Every client counts in its own slot of done and failed, so
// no shared counter is needed; the slots are summed only after all joins.
Rate measure(int port, const Settings &settings) {
    std::atomic<bool> stop = false;
    std::vector<long> done(static_cast<std::size_t>(settings.clients), 0);
    std::vector<long> failed(static_cast<std::size_t>(settings.clients), 0);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < settings.clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            for (long i = 0; i < kMaxRequestsPerClient && !stop; ++i) {
                const auto result = client.Get(kTarget);
                // A request counts as done only with status 200 and a 4-byte body; anything else,
                // including no result, counts as a failure.
                if (result && result->status == 200 && result->body.size() == 4)
                    ++done[static_cast<std::size_t>(c)];
                else
                    ++failed[static_cast<std::size_t>(c)];
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
    stop = true;
    for (std::thread &thread : threads)
        thread.join();
    // Elapsed is taken after the joins, so requests finished after stop count in both the total
    // and the time.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Rate rate;
    for (int c = 0; c < settings.clients; ++c) {
        rate.requests += done[static_cast<std::size_t>(c)];
        rate.failures += failed[static_cast<std::size_t>(c)];
    }
    rate.perSecond = static_cast<double>(rate.requests) / elapsed;
    return rate;
}

// Fails on any unknown argument or a flag without a value. atof and atoi give 0 for non-numeric
// text, which the range check then rejects.
bool parse(int argc, char **argv, Settings &settings) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            settings.seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--clients") == 0 && hasValue)
            settings.clients = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue)
            settings.rounds = std::atoi(argv[++i]);
        else
            return false;
    }
    return settings.seconds > 0 && settings.seconds <= 60 && settings.clients >= 1 &&
           settings.clients <= 64 && settings.rounds >= 1 && settings.rounds <= 20;
}

// Takes a copy and sorts it; an even count averages the two middle values, e.g. {3,1,4,2} gives
// (2+3)/2 = 2.5. rounds ≥ 1 keeps the vector non-empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s [--seconds S (0-60, default 2)] [--clients N (1-64, default 4)] "
                     "[--rounds R (1-20, default 3)]\n",
                     argv[0]);
        // Exit status 2 marks a usage error, apart from 1 for setup or request failures.
        return 2;
    }

    // Both servers get the settings the service uses; clients never outnumber the threads.
    ChecksumService::Options options;
    // For example, 8 clients against a default of fewer threads raise the service's threads to 8.
    options.threads = std::max(options.threads, settings.clients);
    ChecksumService service(options);
    const int servicePort = service.start();

    httplib::Server baseline;
    const auto threads = static_cast<std::size_t>(options.threads);
    // The baseline gets a worker pool of the same size through cpp-httplib's task-queue factory.
    baseline.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    baseline.set_keep_alive_timeout(options.keepAliveTimeoutSeconds);
    baseline.set_keep_alive_max_count(static_cast<std::size_t>(options.keepAliveMaxCount));
    baseline.set_tcp_nodelay(true);
    baseline.Get(ChecksumService::Path, [](const httplib::Request &, httplib::Response &response) {
        response.set_content("85C9", "text/plain");
    });
    // Binds to a free loopback port; cpp-httplib returns -1 on failure, which is checked below
    // along with the service's port.
    const int baselinePort = baseline.bind_to_any_port("127.0.0.1");
    if (servicePort <= 0 || baselinePort <= 0) {
        std::fprintf(stderr, "could not listen on loopback\n");
        return 1;
    }
    // listen_after_bind serves until stop(); the spin waits until the server is running, so the
    // first measured round is not timed against a server that has not started.
    std::thread baselineThread([&] { baseline.listen_after_bind(); });
    while (!baseline.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::printf("checksum service vs static cpp-httplib handler: %d clients, %d x %.1f s each\n",
                settings.clients, settings.rounds, settings.seconds);
    std::printf("%-8s %16s %16s\n", "round", "static req/s", "service req/s");
    std::vector<double> baselineRates;
    std::vector<double> serviceRates;
    long failures = 0;
    // Each round measures the baseline first and then the service, in the same order every round.
    for (int round = 1; round <= settings.rounds; ++round) {
        const Rate b = measure(baselinePort, settings);
        const Rate s = measure(servicePort, settings);
        baselineRates.push_back(b.perSecond);
        serviceRates.push_back(s.perSecond);
        failures += b.failures + s.failures;
        std::printf("%-8d %16.0f %16.0f\n", round, b.perSecond, s.perSecond);
    }
    const double b = median(baselineRates);
    const double s = median(serviceRates);
    std::printf("%-8s %16.0f %16.0f\n", "median", b, s);
    // Prints 0 instead of dividing by a zero baseline rate.
    std::printf("ratio service/static: %.3f\n", b > 0 ? s / b : 0.0);
    std::printf("failed requests: %ld\n", failures);

    // stop() makes listen_after_bind return, which the join below waits for.
    baseline.stop();
    baselineThread.join();
    service.stop();
    // Failures from either server in any round make the exit status 1.
    return failures == 0 ? 0 : 1;
}
