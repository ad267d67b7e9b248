#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace splitac::agent {

// Turns SIGTERM and SIGINT into a signal on the event loop, through a self-pipe: the handler only
// writes the signal's number to the pipe, and a socket notifier on its other end tells
// stopRequested on the thread that listens. One listener per process (the handlers are the
// process's); the pipe's write end is the one piece of global state, as the handler needs it.
class StopSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Opens the pipe and installs the handlers; an error says why it could not.
    platform::Error listen();

    static QString signalName(int signalNumber);

signals:
    void stopRequested(int signalNumber);

private:
    void readSignals();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace splitac::agent
