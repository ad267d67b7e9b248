/*
 * Turns the bytes of one connection into replies. serve() walks `in` from the front: it skips the
 * body of the request it last answered, lets the head scanner find where the next head ends,
 * parses that head, and then either answers it through the handler or refuses it. answer() adds
 * byte-range handling to the handler's reply, while refuse() and queueReply() write the status
 * line, headers and body into `out`. Once a reply that closes the connection is queued, serve()
 * stops and drops what was received; otherwise only the taken bytes are erased, so a partial head
 * waits in `in` for more.
 */
#include "checksum/RequestStream.h"

#include "checksum/ByteRange.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace splitac::tools::checksum {

namespace {

using std::chrono::milliseconds;

// Writes the decimal digits with no terminator; 24 characters exceed the 20 digits of the largest
// 64-bit value, so to_chars cannot run out of room.
void appendNumber(std::string &out, std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

} // namespace

RequestStream::RequestStream(const HttpServer::Options &options, const std::string &contentType,
                             const HttpServer::Handler &handler)
    : scanner(options.limits)
    , options_(options)
    , contentType_(contentType)
    , handler_(handler) {}

void RequestStream::serve(Clock::time_point now, bool stopping) {
    std::size_t pos = 0;
    while (!closeAfterReply) {
        if (bodyLeft > 0) {
            // The previous body may be longer than what has arrived, so only what is in `in` is
            // skipped: bodyLeft 100 with 40 bytes after pos leaves bodyLeft 60, and the loop waits
            // for the rest.
            const std::size_t skipped =
                static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft, in.size() - pos));
            pos += skipped;
            bodyLeft -= skipped;
            if (bodyLeft > 0)
                break;
            requestStarted = false;
            deadline = now + milliseconds(options_.keepAliveTimeoutMs);
        }
        // Stopping while too many reply bytes are unread leaves the remaining requests in `in`, so
        // a later call answers them once the client has read.
        if (pos == in.size() || pendingOutput() > MaxPendingOutput)
            break;
        if (!requestStarted) {
            requestStarted = true;
            // The header timeout starts with the first byte of a head and replaces the keep-alive
            // deadline set after the previous request.
            deadline = now + milliseconds(options_.headerTimeoutMs);
        }
        const std::string_view bytes = std::string_view(in).substr(pos);
        const HeadScanner::State state = scanner.scan(bytes);
        if (state == HeadScanner::State::NeedMore)
            break;
        if (state == HeadScanner::State::TooLarge) {
            refuse(scanner.refusal());
            break;
        }
        int status = 400;
        const std::optional<RequestHead> head =
            RequestHead::parse(bytes.substr(0, scanner.headEnd()), &status);
        pos += scanner.headEnd();
        // The head's bytes are taken before any reply, so the scanner starts afresh on whatever
        // follows.
        scanner.reset();
        if (!head) {
            refuse(status);
        } else if (head->hasTransferEncoding) {
            refuse(411); // bodies of unknown length are not taken
        } else if (head->contentLength > options_.maxBodyBytes) {
            refuse(413);
        } else {
            // The answer never depends on the body, so it goes out at once and the body is
            // skipped as it arrives.
            bodyLeft = head->contentLength;
            // answer() may set closeAfterReply, which ends the loop even while body bytes are
            // still due.
            answer(*head, stopping);
            if (bodyLeft == 0) {
                requestStarted = false;
                deadline = now + milliseconds(options_.keepAliveTimeoutMs);
            }
        }
    }
    // After a closing reply nothing more is answered, so all input goes; otherwise only the bytes
    // up to pos go, and a partial head stays.
    if (closeAfterReply)
        in.clear();
    else
        in.erase(0, pos);
}

void RequestStream::answer(const RequestHead &request, bool stopping) {
    HttpServer::Reply reply;
    try {
        reply = handler_(request);
    } catch (...) {
        reply = HttpServer::Reply{500, "internal error\n"};
    }
    // served grows only when the client asked to keep the connection; with keepAliveMaxCount 100
    // the hundredth such request gets served 100, fails the test and closes.
    const bool keepAlive = request.keepAlive && ++served < options_.keepAliveMaxCount && !stopping;
    std::string_view body = reply.body;
    int status = reply.status;
    std::string contentRange;
    // Only a 200 reply to GET is cut to a range; HEAD, error replies and other methods send the
    // whole body.
    if (status == 200 && request.method == "GET" && request.range && !request.hasIfRange) {
        // No validators are sent, so an If-Range never matches and asks for the whole body.
        const ByteRange range = ByteRange::choose(*request.range, body.size());
        if (range.kind == ByteRange::Kind::Part) {
            status = 206;
            contentRange = "Content-Range: bytes ";
            appendNumber(contentRange, range.first);
            contentRange += '-';
            appendNumber(contentRange, range.last);
            contentRange += '/';
            appendNumber(contentRange, body.size());
            contentRange += "\r\n";
            // first and last are inclusive: bytes 2 to 5 of a 10-byte body give "bytes 2-5/10" and
            // a four-byte body.
            body = body.substr(range.first, range.last - range.first + 1);
        } else if (range.kind == ByteRange::Kind::Unsatisfiable) {
            status = 416;
            contentRange = "Content-Range: bytes */";
            appendNumber(contentRange, body.size());
            contentRange += "\r\n";
            body = "range not satisfiable\n";
        }
    }
    // A HEAD reply carries the Content-Length of the body a GET would get, but no body.
    queueReply(status, body, contentRange, keepAlive, request.minorVersion,
               request.method == "HEAD");
}

void RequestStream::refuse(int status) {
    std::string body = HttpServer::reasonPhrase(status);
    std::transform(body.begin(), body.end(), body.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; });
    body += '\n';
    // A refused request may have no known version, so the reply answers as HTTP/1.1 and always
    // closes.
    queueReply(status, body, {}, false, 1, false);
}

void RequestStream::queueReply(int status, std::string_view body, std::string_view extra,
                               bool keepAlive, int minorVersion, bool headOnly) {
    out += "HTTP/1.1 ";
    appendNumber(out, static_cast<std::uint64_t>(status));
    out += ' ';
    out += HttpServer::reasonPhrase(status);
    out += "\r\nContent-Type: ";
    out += contentType_;
    out += "\r\nContent-Length: ";
    appendNumber(out, body.size());
    out += "\r\n";
    out += extra;
    // HTTP/1.1 keeps a connection open unless told otherwise and HTTP/1.0 closes unless told
    // otherwise, so only the header that departs from the client's default is sent.
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (minorVersion == 0)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!headOnly)
        out += body;
    // Setting this here makes serve() stop taking requests after this reply.
    if (!keepAlive)
        closeAfterReply = true;
}

} // namespace splitac::tools::checksum
