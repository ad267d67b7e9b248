/*
 * Scans a growing buffer for the blank line that ends a request head, resuming each call where the
 * last one stopped, and checks the line, header-count and head-size limits along the way. Once a
 * call returns Complete or TooLarge, later calls repeat that verdict until reset() rebuilds the
 * scanner with the same limits.
 */
#include "checksum/HeadScanner.h"

#include <cstring>

namespace splitac::tools::checksum {

void HeadScanner::reset() {
    *this = HeadScanner(limits_);
}

HeadScanner::State HeadScanner::scan(std::string_view bytes) {
    if (headEnd_ != 0)
        return State::Complete;
    if (refusal_ != 0)
        return State::TooLarge;
    const auto refuse = [this](int status) {
        refusal_ = status;
        return State::TooLarge;
    };
    while (scanned_ < bytes.size()) {
        const void *found = std::memchr(bytes.data() + scanned_, '\n', bytes.size() - scanned_);
        if (!found) {
            scanned_ = bytes.size();
            break;
        }
        const auto newline =
            static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data());
        std::size_t length = newline - lineStart_;
        if (length > 0 && bytes[newline - 1] == '\r')
            --length;
        scanned_ = newline + 1;
        if (length > limits_.maxLineBytes)
            return refuse(inRequestLine_ ? 414 : 431);
        if (length == 0 && inRequestLine_) {
            // Blank lines before a request line are tolerated (some clients end a body with one).
            lineStart_ = scanned_;
            continue;
        }
        if (length == 0) {
            headEnd_ = scanned_;
            return State::Complete;
        }
        // The request line is not counted as a header line, so maxHeaderCount limits only the
        // lines after it.
        if (!inRequestLine_ && ++headerLines_ > limits_.maxHeaderCount)
            return refuse(431);
        inRequestLine_ = false;
        lineStart_ = scanned_;
        if (scanned_ > limits_.maxHeadBytes)
            return refuse(431);
    }
    // The unfinished last line is checked here, so an endless line is refused before its newline
    // arrives; with maxLineBytes 8192, 8193 pending bytes may still be a full line plus its '\r',
    // but 8194 are refused.
    if (bytes.size() - lineStart_ > limits_.maxLineBytes + 1) // +1: room for its '\r'
        return refuse(inRequestLine_ ? 414 : 431);
    if (bytes.size() > limits_.maxHeadBytes + 2) // +2: room for the blank line
        return refuse(431);
    return State::NeedMore;
}

} // namespace splitac::tools::checksum
