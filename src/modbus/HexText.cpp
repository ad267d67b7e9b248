/*
 * Converts between hexadecimal text and bytes or fixed-width numbers. Private templates serve both
 * wide and narrow text, and every digit is judged by hexDigitValue, so reading and checking accept
 * the same ASCII digits.
 */
#include "modbus/HexText.h"

namespace splitac::modbus {

namespace {

constexpr char UpperDigits[] = "0123456789ABCDEF";

int digitOf(QChar c) {
    return hexDigitValue(char32_t(c.unicode()));
}

int digitOf(char c) {
    return hexDigitValue(c);
}

// Stops at the first non-digit; an empty text passes because the loop never runs.
template <typename Text> bool allHexDigits(Text text) {
    for (const auto c : text) {
        if (digitOf(c) < 0)
            return false;
    }
    return true;
}

// An odd length is refused before any byte is made; digits are then taken in pairs, high nibble
// first, so "fD" gives 15*16+13 = 253.
template <typename Text> std::optional<QByteArray> bytesOf(Text text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = digitOf(text[i]);
        const int low = digitOf(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The length must match exactly, so "0D" is no word; eight digits at most fit in a quint32, and
// the callers here ask for two or four.
std::optional<quint32> valueOfDigits(QStringView text, qsizetype digits) {
    if (text.size() != digits)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = digitOf(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

// Fills from the right, taking the lowest nibble at each step, so bits above the width are
// dropped: 0x1234 with two digits gives "34".
QString digitsOf(quint32 value, int digits) {
    QString text(digits, QLatin1Char('0'));
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = QLatin1Char(UpperDigits[value & 0xFU]);
    return text;
}

} // namespace

bool isHexDigits(QStringView text) {
    return allHexDigits(text);
}

bool isHexDigits(QByteArrayView text) {
    return allHexDigits(text);
}

std::optional<QByteArray> dataWithHexString(QStringView text) {
    return bytesOf(text);
}

std::optional<QByteArray> dataWithHexString(QByteArrayView text) {
    return bytesOf(text);
}

std::optional<quint8> byteFromHex(QStringView text) {
    const std::optional<quint32> value = valueOfDigits(text, 2);
    return value ? std::optional<quint8>(quint8(*value)) : std::nullopt;
}

std::optional<quint16> wordFromHex(QStringView text) {
    const std::optional<quint32> value = valueOfDigits(text, 4);
    return value ? std::optional<quint16>(quint16(*value)) : std::nullopt;
}

QString hexText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size() * 2);
    // The cast keeps bytes above 0x7F from turning negative before their digits are taken.
    for (const char byte : bytes)
        text += digitsOf(static_cast<unsigned char>(byte), 2);
    return text;
}

QString byteText(quint8 value) {
    return digitsOf(value, 2);
}

QString wordText(quint16 value) {
    return digitsOf(value, 4);
}

} // namespace splitac::modbus
