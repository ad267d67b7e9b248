// splitac-gateway: the simulated unit gateway as a program, for demos and manual tests.

#include "gateway/SimulatedGateway.h"
#include "program/ToolProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <thread>

using namespace splitac::tools::gateway;

namespace {

const QString kDefaultListen = QStringLiteral("127.0.0.1:9094");
const QString kDefaultUnit = QStringLiteral("0006F000A9730100:01");

QTextStream &err() {
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString &message) {
    err() << "splitac-gateway: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // SIGINT and SIGTERM are taken by one thread with sigwait(); every other thread, the gateway's
    // included, inherits this mask and never sees them.
    const splitac::tools::StopSignals stopSignals;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("splitac-gateway"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SPLITAC_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated unit gateway: answers framed Modbus RTU requests (functions 03, 04, 06) for "
        "the\n"
        "units given with --unit. A frame is FD 11 08, the EUI bytes, then the request with its\n"
        "CRC-16. Bad CRCs and unknown units get no answer. Stops cleanly on SIGINT or SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Address and port to listen on (default %1; loopback only unless told "
                        "otherwise; port 0 picks a free one).")
             .arg(kDefaultListen),
         QStringLiteral("host:port"), kDefaultListen},
        {QStringLiteral("unit"),
         QStringLiteral("A unit: EUI as hexadecimal (an even number of digits, at least two) and "
                        "station byte. "
                        "Repeat for several units. Default %1.")
             .arg(kDefaultUnit),
         QStringLiteral("eui:station")},
        {QStringLiteral("delay"), QStringLiteral("Wait before each reply."), QStringLiteral("ms"),
         QStringLiteral("0")},
        {QStringLiteral("gap"), QStringLiteral("Least time between two writes on a connection."),
         QStringLiteral("ms"), QStringLiteral("20")},
        {QStringLiteral("silent"), QStringLiteral("Answer nothing.")},
        {QStringLiteral("close-after"),
         QStringLiteral("Close each connection after its Nth frame (0: never)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("refuse"), QStringLiteral("Refuse connections (listen, then stop).")},
        {QStringLiteral("garbage"), QStringLiteral("Write garbage bytes instead of each reply.")},
        {QStringLiteral("exception"),
         QStringLiteral("Answer every request with this Modbus exception code (1-255)."),
         QStringLiteral("code")},
        {QStringLiteral("split"), QStringLiteral("Write each reply in two TCP writes.")},
        {QStringLiteral("pair"), QStringLiteral("Write replies two at a time in one TCP write.")},
        {QStringLiteral("verbose"), QStringLiteral("Log every frame and reply.")},
    });
    parser.process(app);

    const auto listen =
        splitac::tools::ListenAddress::parse(parser.value(QStringLiteral("listen")));
    QHostAddress address;
    if (!listen || !address.setAddress(listen->host))
        return fail(QStringLiteral("--listen wants host:port, e.g. %1").arg(kDefaultListen));

    SimulatedGateway gateway;
    QStringList unitTexts = parser.values(QStringLiteral("unit"));
    if (unitTexts.isEmpty())
        unitTexts << kDefaultUnit;
    for (const QString &text : unitTexts) {
        const QStringList parts = text.split(u':');
        const std::optional<UnitAddress> unit =
            parts.size() == 2 ? UnitAddress::fromText(parts[0], parts[1]) : std::nullopt;
        if (!unit)
            return fail(QStringLiteral("bad --unit %1: want EUI:STATION with an even, non-zero "
                                       "number of hexadecimal EUI digits and a one-byte station "
                                       "(an odd number of digits cannot be sent in a frame)")
                            .arg(text));
        if (!gateway.addUnit(*unit))
            return fail(QStringLiteral("unit %1 given twice").arg(text));
    }

    GatewayFaults faults;
    bool ok = true;
    const auto number = [&](const QString &name) {
        bool valid = false;
        const int value = parser.value(name).toInt(&valid);
        if (!valid || value < 0) {
            ok = false;
            fail(QStringLiteral("--%1 wants a number of 0 or more").arg(name));
        }
        return value;
    };
    faults.replyDelayMs = number(QStringLiteral("delay"));
    faults.replyGapMs = number(QStringLiteral("gap"));
    faults.closeAfterFrames = number(QStringLiteral("close-after"));
    faults.silent = parser.isSet(QStringLiteral("silent"));
    faults.refuseConnections = parser.isSet(QStringLiteral("refuse"));
    faults.garbageReply = parser.isSet(QStringLiteral("garbage"));
    faults.splitReply = parser.isSet(QStringLiteral("split"));
    faults.pairReplies = parser.isSet(QStringLiteral("pair"));
    if (parser.isSet(QStringLiteral("exception"))) {
        const int code = number(QStringLiteral("exception"));
        if (ok && (code < 1 || code > 255))
            return fail(QStringLiteral("--exception wants a code from 1 to 255"));
        faults.exceptionCode = static_cast<quint8>(code);
    }
    if (!ok)
        return 2;
    gateway.setFaults(faults);
    gateway.setVerbose(parser.isSet(QStringLiteral("verbose")));

    splitac::platform::Error error;
    const quint16 bound = gateway.start(address, listen->port, &error);
    if (bound == 0)
        return fail(error.localizedDescription());

    QTextStream out(stdout);
    out << "splitac-gateway listening on " << address.toString() << ':' << bound << Qt::endl;
    for (const UnitAddress &unit : gateway.units())
        out << "  unit EUI " << unit.euiText() << " station "
            << QStringLiteral("%1").arg(unit.station, 2, 16, QLatin1Char('0')).toUpper()
            << Qt::endl;

    std::thread signalWaiter([&stopSignals, &app] {
        stopSignals.wait();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = QCoreApplication::exec();
    signalWaiter.join();
    gateway.stop();
    out << "splitac-gateway stopped" << Qt::endl;
    return status;
}
