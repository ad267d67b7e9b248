#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace splitac::tools::checksum {

// What the server needs from the head of one HTTP/1.x request.
struct RequestHead {
    std::string method;
    std::string target;   // as sent: path and query, still percent-encoded
    int minorVersion = 1; // HTTP/1.0 or HTTP/1.1
    bool keepAlive = true;
    std::uint64_t contentLength = 0;
    bool hasTransferEncoding = false; // a body of a length not told in advance
    std::optional<std::string> range;
    bool hasIfRange = false;

    // Parses a whole head as HeadScanner delimits it (blank lines before the request line are
    // skipped). Nothing, with *status set to 400 or 505, for a head that is not HTTP/1.x.
    static std::optional<RequestHead> parse(std::string_view head, int *status);
};

// The bytes a percent-encoded text stands for; with `plusIsSpace` (queries) '+' is a blank. A '%'
// not followed by two hexadecimal digits stands for itself.
std::string decodePercent(std::string_view text, bool plusIsSpace);

// The decoded value of the first `key` in a query ("a=1&crc=0103"); a key without '=' has an empty
// value. Nothing when the key is not there.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

} // namespace splitac::tools::checksum
