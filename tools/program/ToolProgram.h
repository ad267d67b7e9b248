#pragma once

#include <QCommandLineParser>
#include <QString>

#include <csignal>
#include <optional>

namespace splitac::tools {

// SIGINT and SIGTERM for a tool that stops cleanly: blocked from construction on (make it before
// any thread starts, so every thread inherits the mask), then taken by wait() in one thread.
class StopSignals final {
public:
    StopSignals();
    // Blocks until SIGINT or SIGTERM arrives; answers which one.
    int wait() const;

private:
    sigset_t signals_;
};

// "host:port" or "[v6 address]:port" from a --listen option; "localhost" stands for 127.0.0.1.
struct ListenAddress {
    QString host;
    quint16 port = 0;
    static std::optional<ListenAddress> parse(const QString &text);
};

// What both tool programs' main functions do alike: name and version, a command line with --help,
// --version and --listen (with a default), errors as "<name>: message" and exit status 2, the
// "listening on" and "stopped" lines, and the event loop run until SIGINT or SIGTERM.
class ToolProgram final {
public:
    ToolProgram(const QString &name, const QString &version, const QString &description,
                const QString &defaultListen);
    Q_DISABLE_COPY_MOVE(ToolProgram)

    // For the program's own options; --help, --version and --listen are there already.
    QCommandLineParser &parser() { return parser_; }
    // Processes the command line (--help and --version print and exit) and answers the --listen
    // address, or nothing after saying why it is not one.
    std::optional<ListenAddress> process();
    // Prints "<name>: message" on standard error; answers the exit status for it.
    int fail(const QString &message) const;
    // Prints "<name> listening on host:port".
    void sayListening(const QString &host, quint16 port) const;
    // Runs the event loop until SIGINT or SIGTERM (waited for on a thread of its own).
    int runUntilStopped(const StopSignals &stopSignals) const;
    // Prints "<name> stopped".
    void sayStopped() const;

private:
    QString name_;
    QString defaultListen_;
    QCommandLineParser parser_;
};

} // namespace splitac::tools
