// The checksum service's Range header, on a body of an input-chosen size. Any header: a part lies
// within the body, and only a header of the "bytes" unit is refused. A header built from the
// input (one or a few ranges "a-b", "a-" and "-n", with blanks, empty elements and the unit's
// case varied) gets what the server promises: the one range served when a single one is asked
// and can be, the whole body for several, a refusal when none starts within the body, and the
// whole body for a malformed one.
#include "FuzzSupport.h"

#include "checksum/ByteRange.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using splitac::tools::checksum::ByteRange;

namespace {

bool hasBytesUnit(std::string_view header) {
    while (!header.empty() && (header.front() == ' ' || header.front() == '\t'))
        header.remove_prefix(1);
    if (header.size() < 6)
        return false;
    std::string unit(header.substr(0, 6));
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return unit == "bytes=";
}

// A number from the input: small ones mostly, now and then one near the 64-bit limit, or past it
// as text.
std::string number(splitac::fuzz::Reader &in, uint64_t *value) {
    const uint8_t kind = in.byte();
    if (kind < 0xF0) {
        *value = in.byte() % 40;
        return std::to_string(*value);
    }
    if (kind < 0xF8) {
        *value = UINT64_MAX - in.byte();
        return std::to_string(*value);
    }
    *value = UINT64_MAX; // larger than 64 bits: counts as the largest
    return "1" + std::to_string(UINT64_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    const size_t bodySize = in.byte() % 24;
    if (in.byte() % 2 == 0) {
        const QByteArray raw = in.rest();
        const std::string_view header(raw.constData(), size_t(raw.size()));
        const ByteRange range = ByteRange::choose(header, bodySize);
        switch (range.kind) {
        case ByteRange::Kind::Part:
            FUZZ_CHECK(range.first <= range.last && range.last < bodySize);
            FUZZ_CHECK(hasBytesUnit(header));
            break;
        case ByteRange::Kind::Unsatisfiable:
            FUZZ_CHECK(hasBytesUnit(header));
            break;
        case ByteRange::Kind::Whole:
            break;
        }
        return 0;
    }

    // A header built from the input, and what it must get.
    std::string header = in.byte() % 2 ? "bytes=" : "Bytes=";
    const int count = in.byte() % 3 + 1;
    bool malformed = false;
    int satisfiable = 0;
    size_t first = 0;
    size_t last = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t shape = in.byte();
        if (i > 0 || shape & 0x80)
            header += shape & 0x40 ? " , " : ",";
        if (shape & 0x20)
            header += ","; // an empty element, which means nothing
        uint64_t a = 0;
        uint64_t b = 0;
        switch (shape % 4) {
        case 0: // a-b
            header += number(in, &a) + '-' + number(in, &b);
            if (b < a) {
                malformed = true;
            } else if (a < bodySize) {
                ++satisfiable;
                first = size_t(a);
                last = size_t(std::min<uint64_t>(b, bodySize - 1));
            }
            break;
        case 1: // a-
            header += number(in, &a) + '-';
            if (a < bodySize) {
                ++satisfiable;
                first = size_t(a);
                last = bodySize - 1;
            }
            break;
        case 2: // -n
            header += '-' + number(in, &b);
            if (b > 0 && bodySize > 0) {
                ++satisfiable;
                first = bodySize - size_t(std::min<uint64_t>(b, bodySize));
                last = bodySize - 1;
            }
            break;
        default: // not a range: no dash, or a sign
            header += in.byte() % 2 ? "+1-2" : "7";
            malformed = true;
            break;
        }
    }
    if (in.byte() % 2)
        header = " \t" + header + " ";

    const ByteRange range = ByteRange::choose(header, bodySize);
    if (malformed) {
        FUZZ_CHECK(range.kind == ByteRange::Kind::Whole);
    } else if (satisfiable == 0) {
        FUZZ_CHECK(range.kind == ByteRange::Kind::Unsatisfiable);
    } else if (count > 1) {
        FUZZ_CHECK(range.kind == ByteRange::Kind::Whole);
    } else {
        FUZZ_CHECK(range.kind == ByteRange::Kind::Part);
        FUZZ_CHECK(range.first == first && range.last == last);
    }
    return 0;
}
