#pragma once

#include "gateway/UnitRegisters.h"

#include <QByteArray>

namespace splitac::tools::gateway {

// What one unit answers to one Modbus RTU request: functions 03 (holding registers 0x0000-0x0004),
// 04 (input registers 0x000D-0x000F) and 06 (write 0x0000-0x0003 with a value the unit accepts).
class ModbusSlave final {
public:
    ModbusSlave() = delete;

    static constexpr quint8 IllegalFunction = 0x01;
    static constexpr quint8 IllegalDataAddress = 0x02;
    static constexpr quint8 IllegalDataValue = 0x03;
    static constexpr quint8 ServerDeviceFailure = 0x04;

    static constexpr qsizetype RequestLength = 8; // station, function, 4 data bytes, CRC

    // The reply to `request` (8 bytes, CRC already checked), with its CRC; applies a write to
    // `registers`. An unknown function, register or count, or a refused value, gets an exception
    // reply and changes nothing.
    static QByteArray answer(UnitRegisters &registers, const QByteArray &request);

    // station, function | 0x80, code, CRC: five bytes.
    static QByteArray exceptionReply(quint8 station, quint8 function, quint8 code);

    // `bytes` followed by their CRC, low byte first.
    static QByteArray withCrc(QByteArray bytes);
    // Whether the last two bytes are the CRC of the bytes before them.
    static bool hasValidCrc(const QByteArray &bytes);

    // Whether a write of `value` to `address` is one the unit accepts.
    static bool isWritable(quint16 address);
    static bool isAcceptedValue(quint16 address, quint16 value);
};

} // namespace splitac::tools::gateway
