#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Hexadecimal text as frames, orders, stations, EUIs and checksums are written: the one place
// that reads and writes it.
namespace splitac::modbus {

// The value of one strict hexadecimal digit: ASCII 0-9, A-F and a-f only; -1 for anything else,
// look-alikes such as full-width digits included.
constexpr int hexDigitValue(char32_t c) noexcept {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    return -1;
}

// The same for a byte of narrow text (a byte above 0x7F is never a digit).
constexpr int hexDigitValue(char c) noexcept {
    return hexDigitValue(char32_t(static_cast<unsigned char>(c)));
}

// True when every character is a hexadecimal digit of either case; true for the empty text.
bool isHexDigits(QStringView text);
bool isHexDigits(QByteArrayView text);

// The bytes that `text` spells, two hexadecimal digits (either case) per byte. Nothing for an odd
// number of characters or any character that is not an ASCII hexadecimal digit (bytes already
// converted are dropped); empty data, not nothing, for an empty text.
std::optional<QByteArray> dataWithHexString(QStringView text);
// The same for narrow text (UTF-8 or Latin-1 bytes).
std::optional<QByteArray> dataWithHexString(QByteArrayView text);

// The value of exactly two (byteFromHex) or four (wordFromHex) hexadecimal digits, most
// significant first; nothing for any other text.
std::optional<quint8> byteFromHex(QStringView text);
std::optional<quint16> wordFromHex(QStringView text);

// Two upper-case digits per byte: "FD1108".
QString hexText(QByteArrayView bytes);
// "06" for 6.
QString byteText(quint8 value);
// Four upper-case digits, most significant first: "000D" for 13.
QString wordText(quint16 value);

} // namespace splitac::modbus
