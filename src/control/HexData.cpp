/*
 * Turns hexadecimal text into bytes, two characters per byte with the first one as the high half.
 * Odd-length text, or any character hexDigitValue rejects, gives nothing, while empty text gives
 * an empty byte array.
 */
#include "control/HexData.h"

#include "util/HexDigit.h"

namespace splitac::control::change {

using util::hexDigitValue;

std::optional<QByteArray> dataWithHexString(QStringView text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(char32_t(text[i].unicode()));
        const int low = hexDigitValue(char32_t(text[i + 1].unicode()));
        if (high < 0 || low < 0)
            return std::nullopt;
        // Worked example: "3F" gives 3*16+15 = 63.
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

} // namespace splitac::control::change
