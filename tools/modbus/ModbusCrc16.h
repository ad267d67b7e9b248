#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Modbus RTU CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final XOR), shared by the
// simulated gateway, which checks and appends it, and the checksum service, which answers it.
namespace splitac::tools::modbus {

std::uint16_t crc16(std::span<const std::uint8_t> bytes);
std::uint16_t crc16(const void *data, std::size_t size);

// The two bytes as they stand in a frame: low byte first.
std::array<std::uint8_t, 2> crc16FrameBytes(std::uint16_t crc);

// The four upper-case hexadecimal digits of the frame bytes ("C5CD" for 0xCDC5).
std::string crc16FrameText(std::uint16_t crc);

// Bytes spelled by hexadecimal text (either case). Nothing for an odd length or a character that
// is not a hexadecimal digit; an empty vector for an empty text.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view text);

} // namespace splitac::tools::modbus
