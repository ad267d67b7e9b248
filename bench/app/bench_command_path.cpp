// One command's whole path, tap -> checksum answer -> frame written -> echo decoded: a click on
// the app's own control panel's mode buttons (its session, HTTP client and socket), against a
// plain blocking client doing the same HTTP GET and TCP write and read with POSIX sockets. Both
// talk to the same in-process checksum service and simulated gateway. Kinds take turns in rounds;
// the ratio reported is the median of the rounds' median times. Tap to wire (the click to the
// frame written) is given as its median and 99th percentile over every tap. With --orders the
// panel is given its orders directly, on the unit as stored (off), as runs before the taps did.
//
//   bench_command_path [--count N] [--rounds R] [--orders]

#include "BenchApp.h"
#include "BenchSupport.h"

#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/OrderCatalogue.h"
#include "control/ui/ControlDeviceViewController.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "net/http/ChecksumEndpoint.h"
#include "registry/Device.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace splitac;
using control::OrderCatalogue;

namespace {

const QString Station = QStringLiteral("01");

int connectLoopback(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// GET /kelvorant/CRC16?crc=value on a fresh connection, as the app makes one per order; answers
// the body, or nothing.
std::string plainChecksum(quint16 servicePort, const std::string &value) {
    const int fd = connectLoopback(servicePort);
    if (fd < 0)
        return {};
    const std::string request = "GET /kelvorant/CRC16?crc=" + value +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(servicePort) +
                                "\r\nConnection: close\r\n\r\n";
    std::string response;
    if (writeAll(fd, request.data(), request.size())) {
        char buffer[1024];
        size_t bodyStart = std::string::npos;
        size_t contentLength = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            response.append(buffer, size_t(got));
            if (bodyStart == std::string::npos) {
                const size_t end = response.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                bodyStart = end + 4;
                const size_t at = response.find("Content-Length: ");
                contentLength = at < end ? std::stoul(response.substr(at + 16)) : 0;
            }
            if (response.size() >= bodyStart + contentLength)
                break;
        }
        if (bodyStart != std::string::npos && response.size() >= bodyStart + contentLength)
            response = response.substr(bodyStart, contentLength);
        else
            response.clear();
    }
    ::close(fd);
    return response;
}

// The value below which `share` of values lie (nearest rank).
double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(share * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::string hexBytes(const std::string &text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Timing {
    double totalUs = 0;
    double checksumUs = 0; // order given -> frame written
};

// The plain client's command: checksum, frame, write, read the 8-byte echo.
bool plainCommand(quint16 servicePort, int gatewayFd, const std::string &order, Timing &timing) {
    QElapsedTimer clock;
    clock.start();
    const std::string stationAndOrder = Station.toStdString() + order;
    const std::string crc = plainChecksum(servicePort, stationAndOrder);
    if (crc.size() != 4)
        return false;
    const std::string frame =
        hexBytes("FD1108" + bench::BenchApp::EUI.toStdString() + stationAndOrder + crc);
    if (!writeAll(gatewayFd, frame.data(), frame.size()))
        return false;
    timing.checksumUs = clock.nsecsElapsed() / 1e3;
    char echo[8];
    size_t got = 0;
    while (got < sizeof echo) {
        const ssize_t n = ::read(gatewayFd, echo + got, sizeof echo - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    timing.totalUs = clock.nsecsElapsed() / 1e3;
    // A write is echoed as it was asked: the frame's last eight bytes.
    return std::memcmp(echo, frame.data() + frame.size() - sizeof echo, sizeof echo) == 0;
}

// The app's command: a tap on the panel (or an order given to a session alone), timed to the
// decoded echo.
bool appCommand(const std::function<void()> &give, const int &echoes, const QElapsedTimer &sent,
                qint64 &sentNs, Timing &timing) {
    // Wakes the wait below now and then, so a missing echo ends it.
    QTimer guard;
    guard.start(500);
    QElapsedTimer clock;
    clock.start();
    const int before = echoes;
    sentNs = -1;
    const qint64 start = sent.nsecsElapsed();
    give();
    while (echoes == before && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (echoes == before)
        return false;
    timing.totalUs = clock.nsecsElapsed() / 1e3;
    timing.checksumUs = sentNs >= 0 ? (sentNs - start) / 1e3 : 0;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    bench::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    bench::printOnlyWarnings();
    const QStringList arguments = QApplication::arguments();
    const int count = std::max(1, bench::option(arguments, "--count", 2000));
    const int rounds = std::max(1, bench::option(arguments, "--rounds", 20));
    const int perRound = std::max(1, count / rounds);
    const bool taps = !arguments.contains(QStringLiteral("--orders"));

    tools::gateway::SimulatedGateway gateway;
    gateway.addUnit(*tools::gateway::UnitAddress::fromText(bench::BenchApp::EUI, Station));
    tools::gateway::GatewayFaults pacing;
    pacing.replyGapMs = 0; // no serial-bus pause between replies: the path alone is timed
    gateway.setFaults(pacing);
    const quint16 gatewayPort = gateway.start();
    tools::checksum::ChecksumService service;
    const quint16 servicePort = service.start();
    if (gatewayPort == 0 || servicePort == 0) {
        std::fprintf(stderr, "servers did not start\n");
        return 1;
    }

    // The panel polls only once an hour here, so nothing but the commands crosses the wire.
    bench::BenchApp app(
        gatewayPort, Station, servicePort,
        std::pair{std::chrono::milliseconds(3'600'000), std::chrono::milliseconds(10'000)});
    control::ControlDeviceViewController *panel = app.launch() ? app.openPanel() : nullptr;
    if (!panel || !bench::waitFor([panel] { return panel->session()->isConnected(); }, 5000)) {
        std::fprintf(stderr, "the panel did not connect\n");
        return 1;
    }
    // The mode buttons take taps once the unit is on: the power button first.
    if (taps) {
        QTest::mouseClick(panel->Btn6(), Qt::LeftButton);
        if (!bench::waitFor([panel] { return panel->hotBtn4()->isEnabled(); }, 5000)) {
            std::fprintf(stderr, "the panel's mode buttons stayed disabled\n");
            return 1;
        }
    }
    int echoes = 0;
    QElapsedTimer sent;
    sent.start();
    qint64 sentNs = -1;
    QObject::connect(panel->session(), &control::ControlSession::replyDecoded, panel,
                     [&echoes](const control::ReplyEffects &effects) {
                         if (effects.kind == control::ReplyEffects::Kind::WriteEcho)
                             ++echoes;
                     });
    QObject::connect(panel->session(), &control::ControlSession::frameSent, panel,
                     [&sentNs, &sent](const QString &) { sentNs = sent.nsecsElapsed(); });

    // The same path without the screen: a session of its own (no widget shows its echoes), on a
    // connection of its own to the same gateway.
    control::ControlSession session(
        std::make_shared<registry::Device>(*panel->device()),
        *net::ChecksumEndpoint::fromString(QStringLiteral("http://127.0.0.1:%1").arg(servicePort)));
    session.setPollInterval(std::chrono::hours(1));
    session.setReplyTimeout(std::chrono::seconds(10));
    session.connectServers();
    if (!bench::waitFor([&session] { return session.isConnected(); }, 5000)) {
        std::fprintf(stderr, "the session did not connect\n");
        return 1;
    }
    int sessionEchoes = 0;
    QObject::connect(&session, &control::ControlSession::replyDecoded, &session,
                     [&sessionEchoes](const control::ReplyEffects &effects) {
                         if (effects.kind == control::ReplyEffects::Kind::WriteEcho)
                             ++sessionEchoes;
                     });
    QObject::connect(&session, &control::ControlSession::frameSent, &session,
                     [&sentNs, &sent](const QString &) { sentNs = sent.nsecsElapsed(); });

    const int gatewayFd = connectLoopback(gatewayPort);
    if (gatewayFd < 0) {
        std::fprintf(stderr, "plain client could not connect\n");
        return 1;
    }

    const QString orders[] = {OrderCatalogue::ModeHeatingOrder, OrderCatalogue::ModeCoolingOrder};
    // The panel's commands are taps on its heating and cooling buttons.
    QPushButton *const buttons[] = {panel->hotBtn4(), panel->coldBtn2()};
    int failures = 0;
    const auto runApp = [&](int n, std::vector<double> &totals, std::vector<double> &checksums) {
        for (int i = 0; i < n; ++i) {
            Timing timing;
            QPushButton *button = buttons[i % 2];
            const QString &order = orders[i % 2];
            const auto give = [&] {
                if (taps)
                    QTest::mouseClick(button, Qt::LeftButton);
                else
                    panel->orderOperationWithOrderTag(order);
            };
            if (!appCommand(give, echoes, sent, sentNs, timing)) {
                ++failures;
                continue;
            }
            totals.push_back(timing.totalUs);
            checksums.push_back(timing.checksumUs);
        }
    };
    const auto runSession = [&](int n, std::vector<double> &totals) {
        for (int i = 0; i < n; ++i) {
            Timing timing;
            const QString &order = orders[i % 2];
            if (!appCommand([&session, &order] { session.orderOperationWithOrderTag(order); },
                            sessionEchoes, sent, sentNs, timing)) {
                ++failures;
                continue;
            }
            totals.push_back(timing.totalUs);
        }
    };
    const auto runPlain = [&](int n, std::vector<double> &totals, std::vector<double> &checksums) {
        for (int i = 0; i < n; ++i) {
            Timing timing;
            if (!plainCommand(servicePort, gatewayFd, orders[i % 2].toStdString(), timing)) {
                ++failures;
                continue;
            }
            totals.push_back(timing.totalUs);
            checksums.push_back(timing.checksumUs);
        }
    };

    { // warm-up of both
        std::vector<double> ignored;
        std::vector<double> ignoredToo;
        runApp(30, ignored, ignoredToo);
        runSession(30, ignored);
        runPlain(30, ignored, ignoredToo);
    }

    std::vector<double> ratios;
    std::vector<double> sessionRatios;
    std::vector<double> sessionAll;
    std::vector<double> appAll, plainAll, appChecksumAll, plainChecksumAll;
    for (int round = 1; round <= rounds; ++round) {
        std::vector<double> appTotals, appChecksums, plainTotals, plainChecksums, sessionTotals;
        // Alternate which kind goes first, so none always follows another.
        if (round % 2) {
            runApp(perRound, appTotals, appChecksums);
            runSession(perRound, sessionTotals);
            runPlain(perRound, plainTotals, plainChecksums);
        } else {
            runPlain(perRound, plainTotals, plainChecksums);
            runSession(perRound, sessionTotals);
            runApp(perRound, appTotals, appChecksums);
        }
        const double appMedian = bench::median(appTotals);
        const double plainMedian = bench::median(plainTotals);
        const double sessionMedian = bench::median(sessionTotals);
        ratios.push_back(plainMedian > 0 ? appMedian / plainMedian : 0);
        sessionRatios.push_back(plainMedian > 0 ? sessionMedian / plainMedian : 0);
        sessionAll.insert(sessionAll.end(), sessionTotals.begin(), sessionTotals.end());
        appAll.insert(appAll.end(), appTotals.begin(), appTotals.end());
        plainAll.insert(plainAll.end(), plainTotals.begin(), plainTotals.end());
        appChecksumAll.insert(appChecksumAll.end(), appChecksums.begin(), appChecksums.end());
        plainChecksumAll.insert(plainChecksumAll.end(), plainChecksums.begin(),
                                plainChecksums.end());
        std::printf("round %2d of %d commands each: panel %6.0f us, session alone %6.0f us, "
                    "plain client %5.0f us, ratios %.2f and %.2f\n",
                    round, perRound, appMedian, sessionMedian, plainMedian, ratios.back(),
                    sessionRatios.back());
    }
    ::close(gatewayFd);

    // Where the panel's time goes: the app's checksum request alone (through one endpoint, as a
    // session's orders go) and the panel's repaint of its mode
    // buttons for one mode echo.
    std::vector<double> getAlone;
    const net::ChecksumEndpoint endpoint =
        *net::ChecksumEndpoint::fromString(QStringLiteral("http://127.0.0.1:%1").arg(servicePort));
    for (int i = 0; i < std::max(20, perRound * 2); ++i) {
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        endpoint.get(
            QStringLiteral("0106000100") + (i % 2 ? QStringLiteral("01") : QStringLiteral("04")),
            [&done](const QByteArray &) { done = true; },
            [&done, &failures](const platform::Error &) {
                ++failures;
                done = true;
            });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        getAlone.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::vector<double> repaint;
    std::vector<double> unchanged;
    for (int i = 0; i < std::max(20, perRound * 2); ++i) {
        QElapsedTimer clock;
        clock.start();
        panel->settingModelBtnsBgWithIndex(i % 2 ? modbus::mode::Heating : modbus::mode::Cooling);
        QCoreApplication::processEvents(); // the repaint it asked for
        repaint.push_back(clock.nsecsElapsed() / 1e3);
    }
    for (int i = 0; i < std::max(20, perRound * 2); ++i) {
        QElapsedTimer clock;
        clock.start();
        panel->settingModelBtnsBgWithIndex(modbus::mode::Cooling);
        QCoreApplication::processEvents();
        unchanged.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::printf("in the same run: the app's checksum GET alone %.0f us; the panel's mode-button "
                "update for one echo (colours of six buttons, then the repaint) %.0f us, for an "
                "echo of the mode it shows already %.0f us\n",
                bench::median(getAlone), bench::median(repaint), bench::median(unchanged));

    const double appTotal = bench::median(appAll);
    const double plainTotal = bench::median(plainAll);
    const double appChecksum = bench::median(appChecksumAll);
    const double plainChecksum = bench::median(plainChecksumAll);
    std::printf("median command: panel %.0f us (%s -> frame written %.0f us, frame -> echo "
                "decoded %.0f us)\n",
                appTotal, taps ? "tap" : "order", appChecksum, appTotal - appChecksum);
    std::printf("                plain client %.0f us (checksum GET + write %.0f us, echo read "
                "%.0f us)\n",
                plainTotal, plainChecksum, plainTotal - plainChecksum);
    std::printf("                session alone %.0f us\n", bench::median(sessionAll));
    std::printf("median ratio panel / plain client: %.2f (goal at most 5.0); session alone / "
                "plain client: %.2f\n",
                bench::median(ratios), bench::median(sessionRatios));
    std::printf("%s, %zu commands: median %.0f us, 99th percentile %.0f us\n",
                taps ? "tap to wire (click -> frame written)"
                     : "order to wire (order -> frame written)",
                appChecksumAll.size(), appChecksum, percentile(appChecksumAll, 0.99));
    if (failures > 0) {
        std::fprintf(stderr, "%d commands failed\n", failures);
        return 1;
    }
    return 0;
}
