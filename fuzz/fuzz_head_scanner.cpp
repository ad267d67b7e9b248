// The checksum service's head scanner: limits chosen by the input (small ones, so they are
// reached, or the service's own), then bytes fed in growing views of input-chosen steps. Fed piece
// by piece it answers what it answers for the whole at once; a whole head ends at its first blank
// line after the request line and keeps every limit; bytes that need more hold no such line and
// keep the limits so far; a refusal names a limit the bytes pass.
#include "FuzzSupport.h"

#include "checksum/HeadScanner.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using splitac::tools::checksum::HeadLimits;
using splitac::tools::checksum::HeadScanner;

namespace {

// Lines of bytes (without their "\n" and one "\r" before it), the last one possibly unfinished.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
    bool finished = false;
    std::size_t next = 0; // where the line after it starts
};

std::vector<Line> linesOf(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t newline = bytes.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({start, bytes.size() - start, false, bytes.size()});
            break;
        }
        std::size_t length = newline - start;
        if (length > 0 && bytes[newline - 1] == '\r')
            --length;
        lines.push_back({start, length, true, newline + 1});
        start = newline + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    HeadLimits limits;
    const uint8_t choice = in.byte();
    if (choice < 0xC0) {
        limits.maxLineBytes = 1 + choice % 48;
        limits.maxHeadBytes = limits.maxLineBytes + in.byte() % 160;
        limits.maxHeaderCount = in.byte() % 8;
    }
    const size_t step = in.byte() % 16 + 1;
    const QByteArray rest = in.rest();
    const std::string_view bytes(rest.constData(), size_t(rest.size()));

    HeadScanner whole(limits);
    const HeadScanner::State wholeState = whole.scan(bytes);

    HeadScanner scanner(limits);
    HeadScanner::State state = HeadScanner::State::NeedMore;
    size_t seen = 0;
    while (seen < bytes.size() && state == HeadScanner::State::NeedMore) {
        seen = std::min(bytes.size(), seen + step);
        state = scanner.scan(bytes.substr(0, seen));
    }
    if (bytes.empty())
        state = scanner.scan(bytes);
    // Once decided, the answer stays whatever else arrives; it is the same fed at once, but for
    // which of two limits passed is named.
    FUZZ_CHECK(scanner.scan(bytes) == state);
    FUZZ_CHECK(state == wholeState);
    FUZZ_CHECK(scanner.headEnd() == whole.headEnd());

    const std::vector<Line> lines = linesOf(bytes);
    switch (state) {
    case HeadScanner::State::Complete: {
        const size_t end = scanner.headEnd();
        FUZZ_CHECK(end > 0 && end <= bytes.size() && bytes[end - 1] == '\n');
        FUZZ_CHECK(end <= limits.maxHeadBytes + 2);
        FUZZ_CHECK(scanner.refusal() == 0 && whole.refusal() == 0);
        // Blank lines, a request line, header lines, then the blank line that ends at `end`.
        bool requestLineSeen = false;
        size_t headers = 0;
        for (const Line &line : linesOf(bytes.substr(0, end))) {
            FUZZ_CHECK(line.finished);
            FUZZ_CHECK(line.length <= limits.maxLineBytes);
            const bool last = line.next == end;
            if (line.length == 0) {
                FUZZ_CHECK(!requestLineSeen || last);
                continue;
            }
            FUZZ_CHECK(!last);
            if (requestLineSeen)
                ++headers;
            requestLineSeen = true;
        }
        FUZZ_CHECK(requestLineSeen);
        FUZZ_CHECK(headers <= limits.maxHeaderCount);
        break;
    }
    case HeadScanner::State::NeedMore: {
        FUZZ_CHECK(scanner.headEnd() == 0 && scanner.refusal() == 0 && whole.refusal() == 0);
        FUZZ_CHECK(bytes.size() <= limits.maxHeadBytes + 2);
        bool requestLineSeen = false;
        size_t headers = 0;
        for (const Line &line : lines) {
            if (!line.finished) {
                FUZZ_CHECK(line.length <= limits.maxLineBytes + 1);
                break;
            }
            FUZZ_CHECK(line.length <= limits.maxLineBytes);
            FUZZ_CHECK(line.length > 0 || !requestLineSeen); // else the head would be whole
            if (line.length > 0 && requestLineSeen)
                ++headers;
            requestLineSeen = requestLineSeen || line.length > 0;
        }
        FUZZ_CHECK(headers <= limits.maxHeaderCount);
        break;
    }
    case HeadScanner::State::TooLarge: {
        FUZZ_CHECK(scanner.headEnd() == 0 && whole.headEnd() == 0);
        // What the bytes pass before their head could end: a request line too long (414); a
        // header line too long, too many headers or too many bytes (431).
        bool requestLineTooLong = false;
        bool headersTooLarge = bytes.size() > limits.maxHeadBytes + 2;
        bool requestLineSeen = false;
        size_t headers = 0;
        for (const Line &line : lines) {
            const bool tooLong = line.length > limits.maxLineBytes + (line.finished ? 0 : 1);
            if (line.length == 0 && line.finished && requestLineSeen)
                break; // the head ends here
            if (tooLong && !requestLineSeen)
                requestLineTooLong = true;
            if (tooLong && requestLineSeen)
                headersTooLarge = true;
            if (line.length > 0 && requestLineSeen && ++headers > limits.maxHeaderCount)
                headersTooLarge = true;
            if (line.length > 0 && requestLineSeen && line.next > limits.maxHeadBytes)
                headersTooLarge = true;
            if (tooLong)
                break; // nothing after a line too long is looked at
            if (line.length > 0 && !requestLineSeen && line.next > limits.maxHeadBytes)
                headersTooLarge = true;
            requestLineSeen = requestLineSeen || line.length > 0;
        }
        for (const int refusal : {scanner.refusal(), whole.refusal()}) {
            FUZZ_CHECK(refusal == 414 || refusal == 431);
            FUZZ_CHECK(refusal == 414 ? requestLineTooLong : headersTooLarge);
        }
        break;
    }
    }
    return 0;
}
