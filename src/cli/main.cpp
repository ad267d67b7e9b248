/*
 * Entry point of splitac-ctl. It parses the arguments and answers help and parse errors before any
 * Qt application exists, then runs a CtlRunner on a QCoreApplication event loop and exits with the
 * status the runner reports.
 */
#include "cli/CtlOptions.h"
#include "cli/CtlRunner.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace splitac;

namespace {

// Set from the options before the handler is installed, and read by the handler for each message.
bool verboseLog = false;

// The session's log lines (frames, replies) only with --verbose: the output is for scripts.
void filterMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Debug and info lines are dropped unless --verbose is given; warnings and more severe
    // messages always reach stderr.
    if (!verboseLog && (type == QtDebugMsg || type == QtInfoMsg))
        return;
    std::fputs((message + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

void write(std::FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    // Flushed at once so each piece of text reaches a pipe or terminal before the next write or
    // the exit.
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const cli::CtlOptions options = cli::CtlOptions::parse(arguments);
    if (!options.help.isEmpty()) {
        write(stdout, options.help);
        return 0;
    }
    if (!options.error.isEmpty()) {
        write(stderr, options.error + QLatin1Char('\n'));
        // Exit status 2 marks arguments that could not be parsed.
        return 2;
    }

    // No widgets: the session, the HTTP client and the socket need only an event loop.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("splitac"));
    verboseLog = options.verbose;
    qInstallMessageHandler(filterMessages);

    cli::CtlRunner runner(
        options, [](const QString &text) { write(stdout, text); },
        [](const QString &text) { write(stderr, text); });
    QObject::connect(&runner, &cli::CtlRunner::finished, &application,
                     [](int status) { QCoreApplication::exit(status); });
    // Started from inside the event loop, so even a finished signal emitted at once reaches exit()
    // while exec() is running.
    QTimer::singleShot(0, &runner, &cli::CtlRunner::start);
    return application.exec();
}
