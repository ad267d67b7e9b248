// Sequential GET round trips against an in-process loopback server: first with
// QNetworkAccessManager on the main thread (the baseline), then through HTTPSessionManager with a
// fresh manager per request (as the app issues them) and with one shared manager. Prints the
// rates and their ratio to the baseline.

#include "checksum/ChecksumService.h"
#include "net/http/HTTPSessionManager.h"
#include "platform/url_session/LoopbackServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>

#include <unistd.h>

using namespace splitac;

namespace {

void waitUntil(const bool &flag) {
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double direct(const QString &url, int count) {
    QNetworkAccessManager manager;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        bool finished = false;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&finished, reply] {
            if (reply->readAll() != "C5CD")
                std::fprintf(stderr, "unexpected body\n");
            finished = true;
            reply->deleteLater();
        });
        waitUntil(finished);
    }
    return count / (timer.nsecsElapsed() / 1e9);
}

double throughManager(const QString &url, int count, bool freshManagerEach) {
    std::shared_ptr<net::HTTPSessionManager> shared = net::HTTPSessionManager::manager();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        bool finished = false;
        auto manager = freshManagerEach ? net::HTTPSessionManager::manager() : shared;
        manager->GET(
            url, {}, nullptr,
            [&finished](const auto &, const QByteArray &body) {
                if (body != "C5CD")
                    std::fprintf(stderr, "unexpected body\n");
                finished = true;
            },
            [&finished](const auto &, const platform::Error &error) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(error.localizedDescription()));
                finished = true;
            });
        manager.reset();
        waitUntil(finished);
    }
    return count / (timer.nsecsElapsed() / 1e9);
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 2000;
    // --checksum-service: against the real checksum service, which keeps connections alive;
    // otherwise against a test server that closes the connection after every reply.
    const bool realService =
        QCoreApplication::arguments().contains(QStringLiteral("--checksum-service"));
    LoopbackServer server;
    splitac::tools::checksum::ChecksumService service;
    const QString url = realService
                            ? QStringLiteral("http://127.0.0.1:%1/kelvorant/CRC16?crc=01030000000A")
                                  .arg(service.start())
                            : server.url(QStringLiteral("/kelvorant/CRC16?crc=010300000005"));

    throughManager(url, 50, false); // warm-up: network thread, connections
    direct(url, 50);

    const double baseline = direct(url, count);
    // Memory before and after the fresh-manager run: each GET makes and drops one manager.
    throughManager(url, 1000, true);
    const long residentBefore = residentKiB();
    const double fresh = throughManager(url, count, true);
    const long residentAfter = residentKiB();
    const double shared = throughManager(url, count, false);
    std::printf("direct QNetworkAccessManager : %8.0f GET/s\n", baseline);
    std::printf("HTTPSessionManager, fresh    : %8.0f GET/s  ratio %.2f\n", fresh,
                fresh / baseline);
    std::printf("HTTPSessionManager, shared   : %8.0f GET/s  ratio %.2f\n", shared,
                shared / baseline);
    std::printf("resident memory around %d fresh managers: %ld KiB -> %ld KiB (%+ld KiB)\n", count,
                residentBefore, residentAfter, residentAfter - residentBefore);
    return 0;
}
