#pragma once

#include "checksum/HeadScanner.h"
#include "checksum/HttpServer.h"
#include "checksum/RequestHead.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace splitac::tools::checksum {

// The HTTP side of one connection of HttpServer, without its socket: bytes that arrive are
// appended to `in`, serve() answers every whole request at the front of them, in order, into
// `out`, and the fields say whether the connection closes after its replies and when its present
// wait ends. The server's loop moves bytes between these fields and the socket; the tests and the
// fuzzer drive it without one. The settings are the server's and must outlive the stream.
class RequestStream {
public:
    using Clock = std::chrono::steady_clock;
    // Replies the client has not taken yet; past this no further request is answered (and the
    // server reads no more) until they drain, so a client that pipelines requests and never
    // reads its answers cannot grow them.
    static constexpr std::size_t MaxPendingOutput = 64 * 1024;

    RequestStream(const HttpServer::Options &options, const std::string &contentType,
                  const HttpServer::Handler &handler);
    RequestStream(const RequestStream &) = delete;
    RequestStream &operator=(const RequestStream &) = delete;

    // Answers every whole request at the front of `in`, in order, and drops the bytes it took.
    // stopping: the server is stopping, so no reply keeps the connection open.
    void serve(Clock::time_point now, bool stopping);
    // Queues an answer that closes the connection, to a request that could not be taken.
    void refuse(int status);
    std::size_t pendingOutput() const { return out.size() - outSent; }

    std::string in;  // received bytes not yet taken by a request
    std::string out; // replies, of which outSent bytes have gone to the client
    std::size_t outSent = 0;
    HeadScanner scanner;
    std::uint64_t bodyLeft = 0; // bytes of the current request's body still to skip
    int served = 0;
    bool requestStarted = false;  // bytes of a request not yet answered in full have arrived
    bool closeAfterReply = false; // the last reply queued closes the connection
    Clock::time_point deadline;   // when the present wait (for a head, or between requests) ends

private:
    void answer(const RequestHead &request, bool stopping);
    void queueReply(int status, std::string_view body, std::string_view extra, bool keepAlive,
                    int minorVersion, bool headOnly);

    const HttpServer::Options &options_;
    const std::string &contentType_;
    const HttpServer::Handler &handler_;
};

} // namespace splitac::tools::checksum
