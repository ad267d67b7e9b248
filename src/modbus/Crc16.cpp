/*
 * Computes the Modbus CRC-16 with a table built at compile time, then writes it into frame bytes
 * or checks it against them, low byte first; crc16 feeds each of the other functions.
 */
#include "modbus/Crc16.h"

#include "modbus/HexText.h"

namespace splitac::modbus {

namespace {

// Entry i is the CRC register after shifting the byte value i through eight reflected steps, so
// crc16 can handle a whole byte with one lookup.
constexpr std::array<quint16, 256> makeTable() {
    std::array<quint16, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto crc = static_cast<quint16>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) ? static_cast<quint16>((crc >> 1) ^ 0xA001U)
                             : static_cast<quint16>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> Table = makeTable();

} // namespace

quint16 crc16(QByteArrayView bytes) {
    quint16 crc = 0xFFFF;
    // Each byte is XORed into the register's low byte to pick a table entry, which is then XORed
    // with the register shifted right by eight.
    for (const char byte : bytes)
        crc = static_cast<quint16>((crc >> 8) ^ Table[(crc ^ static_cast<quint8>(byte)) & 0xFFU]);
    return crc;
}

std::array<quint8, 2> crc16FrameBytes(quint16 crc) {
    return {static_cast<quint8>(crc & 0xFFU), static_cast<quint8>(crc >> 8)};
}

QString crc16FrameText(quint16 crc) {
    const auto bytes = crc16FrameBytes(crc);
    return byteText(bytes[0]) + byteText(bytes[1]);
}

QByteArray withCrc(QByteArray bytes) {
    const auto crc = crc16FrameBytes(crc16(bytes));
    bytes.append(static_cast<char>(crc[0]));
    bytes.append(static_cast<char>(crc[1]));
    return bytes;
}

bool hasValidCrc(QByteArrayView bytes) {
    if (bytes.size() < 3)
        return false;
    const qsizetype body = bytes.size() - 2;
    const auto crc = crc16FrameBytes(crc16(bytes.first(body)));
    return static_cast<quint8>(bytes[body]) == crc[0] &&
           static_cast<quint8>(bytes[body + 1]) == crc[1];
}

} // namespace splitac::modbus
