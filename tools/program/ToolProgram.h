#pragma once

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

} // namespace splitac::tools
