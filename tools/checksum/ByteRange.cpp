/*
 * Picks what a Range header asks of a body of known size and classifies the result as the whole
 * body, one part or unsatisfiable. choose trims the header, requires a case-insensitive "bytes="
 * prefix and splits the rest on commas. Each element is parsed as a first-last range or a
 * last-N-bytes suffix, counting elements and those that start inside the body. Any malformed
 * element makes the whole header fall back to the full body.
 */
#include "checksum/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace splitac::tools::checksum {

namespace {

// Only spaces and tabs are trimmed.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A decimal number; a number too large for 64 bits counts as the largest (it lies past any body).
std::optional<std::uint64_t> number(std::string_view text) {
    // Digits only: a sign, a blank or an empty text makes the element invalid.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow here, since the text is all digits; the value saturates rather
    // than failing.
    if (error == std::errc::result_out_of_range)
        return UINT64_MAX;
    return value;
}

} // namespace

ByteRange ByteRange::choose(std::string_view header, std::size_t size) {
    const ByteRange whole;
    header = trim(header);
    const std::string_view unit = "bytes=";
    if (header.size() < unit.size() ||
        !std::equal(unit.begin(), unit.end(), header.begin(),
                    [](char u, char c) { return u == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }))
        return whole;
    header.remove_prefix(unit.size());

    int satisfiable = 0;
    int ranges = 0;
    ByteRange part;
    part.kind = Kind::Part;
    while (true) {
        const std::size_t comma = header.find(',');
        const std::string_view spec = trim(header.substr(0, comma));
        // When no comma is left, this consumes the rest, so the loop ends after this element.
        header.remove_prefix(comma == std::string_view::npos ? header.size() : comma + 1);
        const std::size_t dash = spec.find('-');
        if (!spec.empty()) { // empty list elements are allowed and mean nothing
            if (dash == std::string_view::npos)
                return whole;
            const std::string_view from = spec.substr(0, dash);
            const std::string_view to = spec.substr(dash + 1);
            ++ranges;
            if (from.empty()) { // the last N bytes
                const auto suffix = number(to);
                if (!suffix)
                    return whole;
                // Size 10 with "-3" gives 7..9, and "-20" clamps to 0..9. A zero suffix or an
                // empty body leaves the element unsatisfiable.
                if (*suffix > 0 && size > 0) {
                    ++satisfiable;
                    part.first =
                        size - static_cast<std::size_t>(std::min<std::uint64_t>(*suffix, size));
                    part.last = size - 1;
                }
            } else {
                const auto first = number(from);
                // An omitted end reads as unbounded, and is clamped to the last byte below.
                const auto last =
                    to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(to);
                if (!first || !last || *last < *first)
                    return whole;
                if (*first < size) {
                    ++satisfiable;
                    part.first = static_cast<std::size_t>(*first);
                    // "5-100" on a 10-byte body gives 5..9.
                    part.last = static_cast<std::size_t>(std::min<std::uint64_t>(*last, size - 1));
                }
            }
        }
        if (comma == std::string_view::npos)
            break;
    }
    // A header made only of empty elements is treated as no range.
    if (ranges == 0)
        return whole;
    if (satisfiable == 0) {
        ByteRange refused;
        refused.kind = Kind::Unsatisfiable;
        return refused;
    }
    // Several ranges, even with only one satisfiable, give the whole body, since part holds just
    // the last satisfiable one.
    return ranges == 1 ? part : whole;
}

} // namespace splitac::tools::checksum
