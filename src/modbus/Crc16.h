#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// Modbus RTU CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final XOR): what the units
// check at the end of a request and put at the end of a reply, and what the checksum service
// answers.
namespace splitac::modbus {

quint16 crc16(QByteArrayView bytes);

// The two bytes as they stand in a frame: low byte first.
std::array<quint8, 2> crc16FrameBytes(quint16 crc);

// The four upper-case hexadecimal digits of the frame bytes ("C5CD" for 0xCDC5).
QString crc16FrameText(quint16 crc);

// `bytes` followed by their CRC, low byte first.
QByteArray withCrc(QByteArray bytes);

// Whether the last two bytes are the CRC of the bytes before them, low byte first. False for
// fewer than three bytes: there is nothing for such a CRC to cover.
bool hasValidCrc(QByteArrayView bytes);

} // namespace splitac::modbus
