/*
 * Parses one request head into a RequestHead and decodes query strings. parse() skips leading
 * blank lines and splits the request line at its first and last space. It checks the method,
 * target and version, then reads the headers up to the blank line, keeping only Content-Length,
 * Transfer-Encoding, Connection, Range and If-Range. On failure it returns nullopt and puts 400 or
 * 505 in *status. queryValue() walks the &-separated pairs and percent-decodes each name before
 * comparing it with the key.
 */
#include "checksum/RequestHead.h"

#include "modbus/HexText.h"

#include <algorithm>
#include <charconv>

namespace splitac::tools::checksum {

namespace {

bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Lowers ASCII letters only, so the case-insensitive header matching does not depend on the
// locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Takes the next line (without its "\r\n" or "\n") from the front of `text`.
std::string_view nextLine(std::string_view &text) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // With no newline the whole rest is the line and `text` is left empty, so a caller's loop on
    // !text.empty() ends.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<RequestHead> RequestHead::parse(std::string_view head, int *status) {
    const auto fail = [status](int code) {
        if (status)
            *status = code;
        return std::nullopt;
    };
    std::string_view line;
    // A head of only blank lines leaves `line` empty, which then fails the space check below with
    // 400.
    do
        line = nextLine(head);
    while (line.empty() && !head.empty());

    // METHOD SP target SP HTTP/1.x
    const std::size_t firstSpace = line.find(' ');
    // Splitting at the first and last space leaves any inner space in the target, where the
    // control-character check refuses it: "GET /a b HTTP/1.1" gives target "/a b" and 400.
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return fail(400);
    RequestHead request;
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!isToken(method) || target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
        }))
        return fail(400);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The version must be exactly "HTTP/d.d": "HTTP/1.10" is 400, while "HTTP/2.0" is well formed
    // and gets 505 below.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !isDigit(version[5]) ||
        version[6] != '.' || !isDigit(version[7]))
        return fail(400);
    if (version[5] != '1')
        return fail(505);
    request.method = method;
    request.target = target;
    request.minorVersion = version[7] - '0';

    std::optional<bool> connectionClose;
    std::optional<bool> connectionKeepAlive;
    bool haveLength = false;
    while (!head.empty()) {
        line = nextLine(head);
        if (line.empty())
            break; // the blank line that ends the head
        if (line.front() == ' ' || line.front() == '\t')
            return fail(400); // folded header lines are obsolete and refused
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return fail(400);
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            std::uint64_t length = 0;
            // A value that overflows 64 bits sets `error`, and trailing text such as "12abc"
            // leaves `end` short, so both give 400. A repeated Content-Length is accepted only
            // with the same value.
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), length);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
                (haveLength && length != request.contentLength))
                return fail(400);
            request.contentLength = length;
            haveLength = true;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            request.hasTransferEncoding = true;
        } else if (equalsNoCase(name, "Connection")) {
            std::string_view tokens = value;
            // Connection is a comma-separated list, and tokens other than close and keep-alive are
            // ignored.
            while (!tokens.empty()) {
                const std::size_t comma = tokens.find(',');
                const std::string_view token = trim(tokens.substr(0, comma));
                tokens.remove_prefix(comma == std::string_view::npos ? tokens.size() : comma + 1);
                if (equalsNoCase(token, "close"))
                    connectionClose = true;
                else if (equalsNoCase(token, "keep-alive"))
                    connectionKeepAlive = true;
            }
        } else if (equalsNoCase(name, "Range")) {
            // Each Range header replaces the one before, so the last one is kept.
            request.range = std::string(value);
        } else if (equalsNoCase(name, "If-Range")) {
            request.hasIfRange = true;
        }
    }
    if (request.hasTransferEncoding && haveLength)
        return fail(400); // both: a request that could be read two ways
    // HTTP/1.1 keeps the connection unless it is asked to close; HTTP/1.0 keeps it only for
    // keep-alive without close, so "keep-alive, close" gives false.
    request.keepAlive = request.minorVersion >= 1 ? !connectionClose.value_or(false)
                                                  : connectionKeepAlive.value_or(false) &&
                                                        !connectionClose.value_or(false);
    return request;
}

std::string decodePercent(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Needs both hex digits inside the text; a '%' without them, as in "%4" or "%zz", is kept
        // as it stands.
        if (c == '%' && i + 2 < text.size() && modbus::hexDigitValue(text[i + 1]) >= 0 &&
            modbus::hexDigitValue(text[i + 2]) >= 0) {
            // An escaped "%2B" yields '+' and skips its digits, so it is never turned into a
            // space.
            decoded += static_cast<char>(modbus::hexDigitValue(text[i + 1]) * 16 +
                                         modbus::hexDigitValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// Returns the first pair whose decoded name equals `key`: "crc" with no '=' gives an empty string,
// and no match gives nullopt. Empty pairs from "&&" are skipped, and "a=1&crc=0A%2B" gives "0A+".
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        if (!pair.empty() && decodePercent(name, true) == key)
            return equals == std::string_view::npos ? std::string()
                                                    : decodePercent(pair.substr(equals + 1), true);
        if (amp == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

} // namespace splitac::tools::checksum
