/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes the signal number as one byte to a
 * non-blocking, close-on-exec pipe, and a socket notifier on the read end runs readSignals on the
 * event loop, which emits stopRequested once per byte. The destructor restores the default
 * handlers before closing the pipe.
 */
#include "agent/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace splitac::agent {

namespace {

const QString ErrorDomain = QStringLiteral("SplitacAgentSignalsErrorDomain");

// The pipe's write end, for the signal handler: it may only make async-signal-safe calls.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;

void onStopSignal(int signalNumber) {
    // write may change errno, and the interrupted code can still be reading it.
    const int savedErrno = errno;
    const int fd = signalPipeWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // If the non-blocking pipe is full, the write fails and that signal's byte is dropped.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Reads errno, so it has to run right after the call that failed.
platform::Error systemError(const QString &what) {
    return platform::Error::make(
        ErrorDomain, errno,
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent) {}

StopSignals::~StopSignals() {
    if (pipe_[1] >= 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        // Cleared once the handlers are back to default, so no handler writes to the descriptor
        // about to be closed.
        signalPipeWriteEnd = -1;
    }
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    for (int fd : pipe_) {
        if (fd >= 0)
            ::close(fd);
    }
}

platform::Error StopSignals::listen() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return systemError(QStringLiteral("cannot open the signal pipe"));
    signalPipeWriteEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT}) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return systemError(QStringLiteral("cannot handle %1").arg(signalName(signalNumber)));
    }
    return {};
}

QString StopSignals::signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void StopSignals::readSignals() {
    unsigned char byte = 0;
    // The read end is non-blocking: the loop drains every queued byte and stops when read returns
    // -1 on an empty pipe.
    while (::read(pipe_[0], &byte, 1) == 1)
        emit stopRequested(int(byte));
}

} // namespace splitac::agent
