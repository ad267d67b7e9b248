#pragma once

#include "platform/Error.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace splitac::tools::checksum {

class HttpServer;
struct RequestHead;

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

// The answer to one request to the service: the checksum query on its path for GET and HEAD,
// 404 for anything else.
ChecksumAnswer answerRequest(const RequestHead &request);

// The checksum web service, serving on threads of its own (see HttpServer for how it treats slow,
// idle and hostile clients). Every other path (and any method but GET and HEAD) gets 404.
class ChecksumService final {
public:
    static inline const QString ErrorDomain = QStringLiteral("ChecksumServiceErrorDomain");
    enum ErrorCode { AlreadyRunning = 1, ListenFailed = 2 };
    static inline const std::string Path = "/kelvorant/CRC16";

    struct Options {
        int threads = 8;                 // event-loop threads that serve the connections
        int keepAliveTimeoutSeconds = 1; // an idle kept-alive connection is closed after this
        int keepAliveMaxCount = 100;     // requests on one connection before it is closed
        // The request line and headers must arrive within this time of the request's first byte
        // (or of the connection, for its first request); 408 and closed otherwise.
        int headerTimeoutSeconds = 5;
        std::size_t maxHeaderLineBytes = 8 * 1024; // 414 (request line) or 431 past it
        std::size_t maxHeaderBytes = 64 * 1024;    // all header lines together: 431 past it
        std::size_t maxHeaderCount = 100;          // 431 past it
        std::size_t maxBodyBytes = 8 * 1024;       // 413 past it, the body left unread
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
    // Stops listening and closes every connection at once, whatever its clients are doing;
    // returns when every thread has ended.
    void stop();
    bool isRunning() const;
    quint16 port() const { return port_; }

private:
    Options options_;
    std::unique_ptr<HttpServer> server_;
    std::atomic<quint16> port_ = 0;
};

} // namespace splitac::tools::checksum
