// splitac-checksumd: the checksum web service as a program.

#include "checksum/ChecksumService.h"
#include "program/ToolProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using splitac::tools::checksum::ChecksumService;

namespace {

const QString kDefaultListen = QStringLiteral("127.0.0.1:8089");

int fail(const QString &message) {
    QTextStream(stderr) << "splitac-checksumd: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // Before any thread starts; the main thread takes the signals in the end.
    const splitac::tools::StopSignals stopSignals;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("splitac-checksumd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SPLITAC_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checksum web service. GET /kelvorant/CRC16?crc=HEX answers 200 text/plain with the\n"
        "Modbus CRC-16 of the bytes HEX spells, as four upper-case hexadecimal digits, low byte\n"
        "first (crc=010300000005 gives 85C9). A missing, odd-length or non-hexadecimal value gets\n"
        "400; any other path 404. Slow or oversized requests are cut short (408, 413, 414, 431).\n"
        "Stops cleanly on SIGINT or SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Address and port to listen on (default %1; loopback only unless told "
                        "otherwise; port 0 picks a free one).")
             .arg(kDefaultListen),
         QStringLiteral("host:port"), kDefaultListen},
        {QStringLiteral("threads"), QStringLiteral("Threads that serve connections (default 8)."),
         QStringLiteral("n"), QStringLiteral("8")},
    });
    parser.process(app);

    const auto listen =
        splitac::tools::ListenAddress::parse(parser.value(QStringLiteral("listen")));
    if (!listen)
        return fail(QStringLiteral("--listen wants host:port, e.g. %1").arg(kDefaultListen));
    bool threadsOk = false;
    const int threads = parser.value(QStringLiteral("threads")).toInt(&threadsOk);
    if (!threadsOk || threads < 1 || threads > 1024)
        return fail(QStringLiteral("--threads wants a number from 1 to 1024"));

    ChecksumService::Options options;
    options.threads = threads;
    ChecksumService service(options);
    splitac::platform::Error error;
    const quint16 bound = service.start(listen->host, listen->port, &error);
    if (bound == 0)
        return fail(error.localizedDescription());

    QTextStream out(stdout);
    out << "splitac-checksumd listening on " << listen->host << ':' << bound << Qt::endl;
    stopSignals.wait();
    service.stop();
    out << "splitac-checksumd stopped" << Qt::endl;
    return 0;
}
