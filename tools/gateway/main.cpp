// splitac-gateway: the simulated unit gateway as a program, for demos and manual tests.

#include "gateway/SimulatedGateway.h"
#include "program/ToolProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace splitac::tools::gateway;

namespace {
// Used when no --unit is given; it also appears in the --unit help text.
const QString kDefaultUnit = QStringLiteral("0006F000A9730100:01");
} // namespace

int main(int argc, char *argv[]) {
    // SIGINT and SIGTERM are taken by one thread with sigwait(); every other thread, the gateway's
    // included, inherits this mask and never sees them.
    const splitac::tools::StopSignals stopSignals;

    QCoreApplication app(argc, argv);
    splitac::tools::ToolProgram program(
        QStringLiteral("splitac-gateway"), QStringLiteral(SPLITAC_VERSION),
        QStringLiteral(
            "Simulated unit gateway: answers framed Modbus RTU requests (functions 03, 04, 06) "
            "for the\n"
            "units given with --unit. A frame is FD 11 08, the EUI bytes, then the request with "
            "its\n"
            "CRC-16. Bad CRCs and unknown units get no answer. Stops cleanly on SIGINT or "
            "SIGTERM."),
        QStringLiteral("127.0.0.1:9094"));
    QCommandLineParser &parser = program.parser();
    parser.addOptions({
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
    // With no listen endpoint the program exits with status 2 before any unit is parsed.
    const auto listen = program.process();
    if (!listen)
        return 2;
    QHostAddress address;
    // setAddress takes only a literal address and does not resolve host names.
    if (!address.setAddress(listen->host))
        return program.fail(QStringLiteral("--listen wants host:port, e.g. 127.0.0.1:9094"));

    SimulatedGateway gateway;
    QStringList unitTexts = parser.values(QStringLiteral("unit"));
    if (unitTexts.isEmpty())
        unitTexts << kDefaultUnit;
    for (const QString &text : unitTexts) {
        // Exactly one colon is allowed: "AB:01:02" splits into three parts and is refused.
        const QStringList parts = text.split(u':');
        const std::optional<UnitAddress> unit =
            parts.size() == 2 ? UnitAddress::fromText(parts[0], parts[1]) : std::nullopt;
        if (!unit)
            return program.fail(
                QStringLiteral("bad --unit %1: want EUI:STATION with an even, non-zero "
                               "number of hexadecimal EUI digits and a one-byte station "
                               "(an odd number of digits cannot be sent in a frame)")
                    .arg(text));
        // Giving the same EUI and station twice is an error, but the same EUI with another station
        // is a separate unit.
        if (!gateway.addUnit(*unit))
            return program.fail(QStringLiteral("unit %1 given twice").arg(text));
    }

    GatewayFaults faults;
    bool ok = true;
    // Clears ok and reports the problem but carries on, so each bad numeric option gets its own
    // message before the single exit with status 2.
    const auto number = [&](const QString &name) {
        bool valid = false;
        const int value = parser.value(name).toInt(&valid);
        if (!valid || value < 0) {
            ok = false;
            program.fail(QStringLiteral("--%1 wants a number of 0 or more").arg(name));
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
    // Code 0 would mean no exception fault in GatewayState::process, so it is refused here. The
    // range check is skipped when the number was already bad, which avoids a second message.
    if (parser.isSet(QStringLiteral("exception"))) {
        const int code = number(QStringLiteral("exception"));
        if (ok && (code < 1 || code > 255))
            return program.fail(QStringLiteral("--exception wants a code from 1 to 255"));
        faults.exceptionCode = static_cast<quint8>(code);
    }
    if (!ok)
        return 2;
    // Set before start so the faults and logging are in place for the first connection.
    gateway.setFaults(faults);
    gateway.setVerbose(parser.isSet(QStringLiteral("verbose")));

    splitac::platform::Error error;
    // listen->port may be 0, meaning any free port; bound is the port actually used.
    const quint16 bound = gateway.start(address, listen->port, &error);
    if (bound == 0)
        return program.fail(error.localizedDescription());

    program.sayListening(address.toString(), bound);
    QTextStream out(stdout);
    for (const UnitAddress &unit : gateway.units())
        out << "  unit EUI " << unit.euiText() << " station "
            << QStringLiteral("%1").arg(unit.station, 2, 16, QLatin1Char('0')).toUpper()
            << Qt::endl;

    const int status = program.runUntilStopped(stopSignals);
    // The gateway stops, closing its listener and connections, before the stopped message is
    // printed.
    gateway.stop();
    program.sayStopped();
    return status;
}
