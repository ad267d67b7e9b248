#pragma once

#include "platform/Error.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace splitac::tools::checksum {

// The answer to one checksum query, apart from any server.
struct ChecksumAnswer {
    int status = 200;
    std::string body;
    static inline const std::string ContentType = "text/plain";
};

// GET /kelvorant/CRC16?crc=HEX: 200 with the Modbus CRC-16 of the bytes HEX spells, as four
// upper-case hexadecimal digits in frame byte order (low byte first); 400 with a short text for a
// missing, odd-length or non-hexadecimal value. An empty value spells no bytes: "FFFF".
ChecksumAnswer answerCrcQuery(const std::optional<std::string> &value);

// The checksum web service on cpp-httplib, serving on threads of its own. Every other path (and
// any method but GET and HEAD) gets 404.
class ChecksumService final {
public:
    static inline const QString ErrorDomain = QStringLiteral("ChecksumServiceErrorDomain");
    enum ErrorCode { AlreadyRunning = 1, ListenFailed = 2 };
    static inline const std::string Path = "/kelvorant/CRC16";

    struct Options {
        int threads = 8; // requests served at once
        // An idle kept-alive connection holds a thread this long, and stop() may wait as long.
        int keepAliveTimeoutSeconds = 1;
        int keepAliveMaxCount = 100; // requests on one connection before it is closed
    };

    ChecksumService();
    explicit ChecksumService(Options options);
    ~ChecksumService(); // stops
    ChecksumService(const ChecksumService &) = delete;
    ChecksumService &operator=(const ChecksumService &) = delete;

    // Listens on `host` and `port` (0: a free port) and returns the bound port, or 0 with *error
    // set.
    quint16 start(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0,
                  platform::Error *error = nullptr);
    // Stops listening, finishes the requests in hand and returns when every thread has ended
    // (after at most the keep-alive time-out when a client keeps an idle connection open).
    void stop();
    bool isRunning() const;
    quint16 port() const { return port_; }

private:
    struct Running;
    Options options_;
    std::unique_ptr<Running> running_;
    std::atomic<quint16> port_ = 0;
};

} // namespace splitac::tools::checksum
