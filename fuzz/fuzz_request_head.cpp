// The checksum service's request head parser and its query helpers, on any bytes. A parsed head
// has a token for a method, a target without blanks or control characters and an HTTP/1.x
// version; it never takes a length and a transfer coding together; written out again in the
// usual form it parses to the same request. A refused head is a 400 or a 505. Percent-decoding
// never lengthens a text, and a query value found is the decoding of what follows its key.
#include "FuzzSupport.h"

#include "checksum/RequestHead.h"

#include <algorithm>
#include <string>
#include <string_view>

using splitac::tools::checksum::decodePercent;
using splitac::tools::checksum::queryValue;
using splitac::tools::checksum::RequestHead;

namespace {

bool isTokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The head as a client would send it for the request parsed.
std::string written(const RequestHead &request) {
    std::string head = request.method + ' ' + request.target + " HTTP/1." +
                       char('0' + request.minorVersion) + "\r\n";
    if (request.contentLength > 0)
        head += "Content-Length: " + std::to_string(request.contentLength) + "\r\n";
    if (request.hasTransferEncoding)
        head += "Transfer-Encoding: chunked\r\n";
    if (request.minorVersion >= 1 && !request.keepAlive)
        head += "Connection: close\r\n";
    if (request.minorVersion == 0 && request.keepAlive)
        head += "Connection: keep-alive\r\n";
    if (request.range)
        head += "Range: " + *request.range + "\r\n";
    if (request.hasIfRange)
        head += "If-Range: x\r\n";
    return head + "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    int status = 0;
    const std::optional<RequestHead> request = RequestHead::parse(bytes, &status);
    if (!request) {
        FUZZ_CHECK(status == 400 || status == 505);
    } else {
        FUZZ_CHECK(!request->method.empty());
        FUZZ_CHECK(std::all_of(request->method.begin(), request->method.end(), isTokenChar));
        FUZZ_CHECK(!request->target.empty());
        FUZZ_CHECK(std::none_of(request->target.begin(), request->target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
        }));
        FUZZ_CHECK(request->minorVersion >= 0 && request->minorVersion <= 9);
        FUZZ_CHECK(!(request->hasTransferEncoding && request->contentLength > 0));
        if (request->range) {
            // A value as the parser keeps it: trimmed, on one line.
            const std::string &range = *request->range;
            FUZZ_CHECK(range.find('\n') == std::string::npos);
            FUZZ_CHECK(range.empty() || (range.front() != ' ' && range.front() != '\t' &&
                                         range.back() != ' ' && range.back() != '\t'));
        }
        // Written out again, it is the same request.
        int again = 0;
        const std::optional<RequestHead> reparsed = RequestHead::parse(written(*request), &again);
        FUZZ_CHECK(reparsed.has_value());
        FUZZ_CHECK(reparsed->method == request->method);
        FUZZ_CHECK(reparsed->target == request->target);
        FUZZ_CHECK(reparsed->minorVersion == request->minorVersion);
        FUZZ_CHECK(reparsed->keepAlive == request->keepAlive);
        FUZZ_CHECK(reparsed->contentLength == request->contentLength);
        FUZZ_CHECK(reparsed->hasTransferEncoding == request->hasTransferEncoding);
        FUZZ_CHECK(reparsed->range == request->range);
        FUZZ_CHECK(reparsed->hasIfRange == request->hasIfRange);
    }

    // The query helpers, on the same bytes: a key from the front, the rest as the query.
    const std::size_t keyLength = size > 0 ? data[0] % 8 : 0;
    const std::string_view rest = bytes.substr(std::min(size, std::size_t(1)));
    const std::string_view key = rest.substr(0, std::min(keyLength, rest.size()));
    const std::string_view query = rest.substr(key.size());
    FUZZ_CHECK(decodePercent(query, true).size() <= query.size());
    FUZZ_CHECK(decodePercent(query, false).size() <= query.size());
    // Text without '%' and '+' decodes to itself.
    if (query.find_first_of("%+") == std::string_view::npos)
        FUZZ_CHECK(decodePercent(query, true) == query);
    if (const std::optional<std::string> value = queryValue(query, std::string(key))) {
        // Some pair of the query has a name that decodes to the key, and the value is the
        // decoding of what follows its first '='.
        bool found = false;
        std::string_view pairs = query;
        while (!found) {
            const std::size_t amp = pairs.find('&');
            const std::string_view pair = pairs.substr(0, amp);
            const std::size_t equals = pair.find('=');
            if (!pair.empty() && decodePercent(pair.substr(0, equals), true) == key) {
                found = *value == (equals == std::string_view::npos
                                       ? std::string()
                                       : decodePercent(pair.substr(equals + 1), true));
                FUZZ_CHECK(found); // the first such pair is the one answered
            }
            if (amp == std::string_view::npos)
                break;
            pairs.remove_prefix(amp + 1);
        }
        FUZZ_CHECK(found);
    }
    return 0;
}
