/*
 * Computes the Modbus CRC-16 byte by byte with a 256-entry table built at compile time. The CRC is
 * turned into the two bytes that end a frame, low byte first, or into their hexadecimal text.
 * bytesFromHex turns hexadecimal text back into bytes.
 */
#include "modbus/ModbusCrc16.h"

#include "util/HexDigit.h"

namespace splitac::tools::modbus {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        // Each entry is the byte shifted right eight times, with the constant XORed in whenever
        // the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U)
                             : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

} // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    // Each byte is combined with the low byte of the running CRC to pick a table entry; empty
    // input returns the start value unchanged.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFFU]);
    return crc;
}

std::uint16_t crc16(const void *data, std::size_t size) {
    return crc16(std::span<const std::uint8_t>(static_cast<const std::uint8_t *>(data), size));
}

std::array<std::uint8_t, 2> crc16FrameBytes(std::uint16_t crc) {
    // Low byte first, as in a frame: 0x1234 gives 0x34, 0x12.
    return {static_cast<std::uint8_t>(crc & 0xFFU), static_cast<std::uint8_t>(crc >> 8)};
}

std::string crc16FrameText(std::uint16_t crc) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto bytes = crc16FrameBytes(crc);
    // The text follows frame byte order: 0x1234 gives "3412".
    return {digits[bytes[0] >> 4], digits[bytes[0] & 0xFU], digits[bytes[1] >> 4],
            digits[bytes[1] & 0xFU]};
}

std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text) {
    // Odd length is refused before any digit is read. An empty text gives an empty vector.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = util::hexDigitValue(text[i]);
        const int low = util::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

} // namespace splitac::tools::modbus
