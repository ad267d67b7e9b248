// splitac-checksumd: the checksum web service as a program.

#include "checksum/ChecksumService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <pthread.h>

using splitac::tools::checksum::ChecksumService;

namespace {

const QString kDefaultListen = QStringLiteral("127.0.0.1:8089");

int fail(const QString &message) {
    QTextStream(stderr) << "splitac-checksumd: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // Block SIGINT and SIGTERM before any thread starts; the main thread takes them with sigwait().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("splitac-checksumd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checksum web service. GET /kelvorant/CRC16?crc=HEX answers 200 text/plain with the\n"
        "Modbus CRC-16 of the bytes HEX spells, as four upper-case hexadecimal digits, low byte\n"
        "first (crc=010300000005 gives 85C9). A missing, odd-length or non-hexadecimal value gets\n"
        "400; any other path 404. Stops cleanly on SIGINT or SIGTERM."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Address and port to listen on (default %1; loopback only unless told "
                        "otherwise; port 0 picks a free one).")
             .arg(kDefaultListen),
         QStringLiteral("host:port"), kDefaultListen},
        {QStringLiteral("threads"), QStringLiteral("Requests served at once (default 8)."),
         QStringLiteral("n"), QStringLiteral("8")},
    });
    parser.process(app);

    const QString listen = parser.value(QStringLiteral("listen"));
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? listen.left(colon) : QString();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (!portOk || port > 65535 || host.isEmpty())
        return fail(QStringLiteral("--listen wants host:port, e.g. %1").arg(kDefaultListen));
    bool threadsOk = false;
    const int threads = parser.value(QStringLiteral("threads")).toInt(&threadsOk);
    if (!threadsOk || threads < 1 || threads > 1024)
        return fail(QStringLiteral("--threads wants a number from 1 to 1024"));

    ChecksumService::Options options;
    options.threads = threads;
    ChecksumService service(options);
    splitac::platform::Error error;
    const quint16 bound = service.start(host, static_cast<quint16>(port), &error);
    if (bound == 0)
        return fail(error.localizedDescription());

    QTextStream out(stdout);
    out << "splitac-checksumd listening on " << host << ':' << bound << Qt::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.stop();
    out << "splitac-checksumd stopped" << Qt::endl;
    return 0;
}
