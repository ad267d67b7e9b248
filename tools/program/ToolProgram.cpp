/*
 * Shared startup and shutdown steps for the tool programs. StopSignals blocks SIGINT and SIGTERM
 * in the constructing thread, so later threads inherit the mask, and runUntilStopped collects them
 * with sigwait on a helper thread that queues quit to the event loop. ToolProgram sets name and
 * version, registers --listen, and process() turns its value into a ListenAddress, reporting
 * through fail() when it does not parse.
 */
#include "program/ToolProgram.h"

#include <QCoreApplication>
#include <QTextStream>

#include <pthread.h>
#include <thread>

namespace splitac::tools {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    // Blocking is what lets sigwait take the signals; unblocked, their default action would end
    // the process at once.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

int StopSignals::wait() const {
    int signal = 0;
    sigwait(&signals_, &signal);
    return signal;
}

std::optional<ListenAddress> ListenAddress::parse(const QString &text) {
    // The last colon splits host from port, so "[::1]:8080" keeps "[::1]" as host before the
    // brackets are stripped; a colon at 0, as in ":80", or none at all is rejected.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Empty port text, as in "host:", fails toUInt; port 0 passes.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535 || host.isEmpty())
        return std::nullopt;
    // Both tools listen on one address; for this name it is the IPv4 loopback, which every
    // client that resolves the name tries as well.
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    return ListenAddress{host, quint16(port)};
}

ToolProgram::ToolProgram(const QString &name, const QString &version, const QString &description,
                         const QString &defaultListen)
    : name_(name)
    , defaultListen_(defaultListen) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    parser_.setApplicationDescription(description);
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOption({QStringLiteral("listen"),
                       QStringLiteral("Address and port to listen on (default %1; loopback only "
                                      "unless told otherwise; port 0 picks a free one).")
                           .arg(defaultListen),
                       QStringLiteral("host:port"), defaultListen});
}

std::optional<ListenAddress> ToolProgram::process() {
    parser_.process(*QCoreApplication::instance());
    auto listen = ListenAddress::parse(parser_.value(QStringLiteral("listen")));
    if (!listen)
        fail(QStringLiteral("--listen wants host:port, e.g. %1").arg(defaultListen_));
    return listen;
}

int ToolProgram::fail(const QString &message) const {
    QTextStream(stderr) << name_ << ": " << message << Qt::endl;
    return 2;
}

void ToolProgram::sayListening(const QString &host, quint16 port) const {
    QTextStream(stdout) << name_ << " listening on " << host << ':' << port << Qt::endl;
}

int ToolProgram::runUntilStopped(const StopSignals &stopSignals) const {
    QCoreApplication *app = QCoreApplication::instance();
    std::thread signalWaiter([&stopSignals, app] {
        stopSignals.wait();
        // Queued, so quit runs on the main thread's event loop rather than from this waiter
        // thread.
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = QCoreApplication::exec();
    // The waiter thread returns only after a signal has arrived.
    signalWaiter.join();
    return status;
}

void ToolProgram::sayStopped() const {
    QTextStream(stdout) << name_ << " stopped" << Qt::endl;
}

} // namespace splitac::tools
