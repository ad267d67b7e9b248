// splitac-checksumd: the checksum web service as a program.

#include "checksum/ChecksumService.h"
#include "program/ToolProgram.h"

#include <QCoreApplication>

using splitac::tools::checksum::ChecksumService;

int main(int argc, char *argv[]) {
    // Before any thread starts, so every thread inherits the blocked signals.
    const splitac::tools::StopSignals stopSignals;

    QCoreApplication app(argc, argv);
    splitac::tools::ToolProgram program(
        QStringLiteral("splitac-checksumd"), QStringLiteral(SPLITAC_VERSION),
        QStringLiteral(
            "Checksum web service. GET /kelvorant/CRC16?crc=HEX answers 200 text/plain with the\n"
            "Modbus CRC-16 of the bytes HEX spells, as four upper-case hexadecimal digits, low "
            "byte\n"
            "first (crc=010300000005 gives 85C9). A missing, odd-length or non-hexadecimal value "
            "gets\n"
            "400; any other path 404. Slow or oversized requests are cut short (408, 413, 414, "
            "431).\n"
            "Stops cleanly on SIGINT or SIGTERM."),
        QStringLiteral("127.0.0.1:8089"));
    // The option carries a default, so value() gives "8" when it is not given on the command line.
    program.parser().addOption({QStringLiteral("threads"),
                                QStringLiteral("Threads that serve connections (default 8)."),
                                QStringLiteral("n"), QStringLiteral("8")});
    // When process() yields nothing, the program exits with status 2 before any service starts.
    const auto listen = program.process();
    if (!listen)
        return 2;
    bool threadsOk = false;
    const int threads = program.parser().value(QStringLiteral("threads")).toInt(&threadsOk);
    // toInt leaves threadsOk false for text that is not a number, and the bounds are checked after
    // that.
    if (!threadsOk || threads < 1 || threads > 1024)
        return program.fail(QStringLiteral("--threads wants a number from 1 to 1024"));

    ChecksumService::Options options;
    options.threads = threads;
    ChecksumService service(options);
    splitac::platform::Error error;
    // A bound port of 0 means start() failed, and `error` holds the reason that is printed.
    const quint16 bound = service.start(listen->host, listen->port, &error);
    if (bound == 0)
        return program.fail(error.localizedDescription());

    program.sayListening(listen->host, bound);
    // The call blocks until a stop signal arrives; only after it returns is the service stopped
    // and the stop reported.
    const int status = program.runUntilStopped(stopSignals);
    service.stop();
    program.sayStopped();
    return status;
}
