#pragma once

#include "checksum/HeadScanner.h"
#include "checksum/RequestHead.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace splitac::tools::checksum {

// A small HTTP/1.1 server for short answers that are computed at once. A few event-loop threads
// share one listening socket; each serves its connections without blocking, so a client that
// sends slowly, idles or never reads holds a file descriptor and a few kilobytes, never a
// thread. Pipelined requests are answered in order, bodies are skipped unread up to a small
// limit, Range is served for 200 answers to GET, and stop() closes everything at once.
class HttpServer final {
public:
    struct Options {
        int threads = 2;
        // The request line and headers (and a body, if any) must arrive within this time of the
        // request's first byte; a new connection must start its request within it too.
        int headerTimeoutMs = 5000;
        int keepAliveTimeoutMs = 1000; // an idle connection between requests is closed after this
        int keepAliveMaxCount = 100;   // requests on one connection before it is closed
        std::size_t maxBodyBytes = 8 * 1024; // a longer body gets 413 and is never read
        HeadLimits limits;
    };
    struct Reply {
        int status = 200;
        std::string body;
    };
    // Answers one request. Called on the loop threads, so it must be quick and thread-safe.
    using Handler = std::function<Reply(const RequestHead &request)>;

    HttpServer(Options options, std::string contentType, Handler handler);
    ~HttpServer(); // stops
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on `host` (an address, or a name whose IPv4 addresses are tried first) and `port`
    // (0: a free one) and starts serving; the bound port, or 0 with *errorText set.
    std::uint16_t start(const std::string &host, std::uint16_t port, std::string *errorText);
    // Closes the listener and every connection, whatever the clients are doing, and returns when
    // the loop threads have ended.
    void stop();
    bool isRunning() const { return !threads_.empty(); }

    static const char *reasonPhrase(int status);

private:
    class Loop;

    Options options_;
    std::string contentType_;
    Handler handler_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_ = false;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::thread> threads_;
};

} // namespace splitac::tools::checksum
