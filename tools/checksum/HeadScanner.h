#pragma once

#include <cstddef>
#include <string_view>

namespace splitac::tools::checksum {

// How large a request head may be before it is refused.
struct HeadLimits {
    std::size_t maxLineBytes = 8 * 1024;  // the request line or one header line
    std::size_t maxHeadBytes = 64 * 1024; // the request line and every header together
    std::size_t maxHeaderCount = 100;
};

// Finds where the head of one request (request line and headers up to the blank line) ends in
// bytes that arrive piece by piece, checking the limits on the way. It remembers how far it has
// looked, so a head that trickles in byte by byte is still scanned once in all.
class HeadScanner final {
public:
    enum class State {
        NeedMore, // no blank line yet and no limit passed
        Complete, // headEnd() bytes hold the whole head, blank line included
        TooLarge, // a limit was passed: refuse with refusal()
    };

    explicit HeadScanner(const HeadLimits &limits = {})
        : limits_(limits) {}

    // `bytes` are all that has arrived for this request so far (a longer view on each call).
    State scan(std::string_view bytes);
    std::size_t headEnd() const { return headEnd_; }
    // 414 for a request line that is too long, 431 for headers (or a head too large). A head that
    // passes both kinds of limit is named by the one met first in the bytes scanned, which may
    // depend on how they arrived (blank lines before a long request line, for one).
    int refusal() const { return refusal_; }
    // Ready for the next request; `bytes` given to scan() then start at that request.
    void reset();

private:
    HeadLimits limits_;
    std::size_t scanned_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t headerLines_ = 0;
    bool inRequestLine_ = true;
    std::size_t headEnd_ = 0;
    int refusal_ = 0;
};

} // namespace splitac::tools::checksum
