#pragma once

namespace splitac::util {

// The value of one strict hexadecimal digit: ASCII 0-9, A-F and a-f only; -1 for anything else,
// look-alikes such as full-width digits included. Shared by every place whose rule is exactly this:
// frame text, the CRC tool, the checksum service's value and percent escapes, hex number scanning.
constexpr int hexDigitValue(char32_t c) noexcept {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    return -1;
}

// The same for a byte of narrow text (a negative char is never a digit).
constexpr int hexDigitValue(char c) noexcept {
    return hexDigitValue(char32_t(static_cast<unsigned char>(c)));
}

} // namespace splitac::util
