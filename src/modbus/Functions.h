#pragma once

#include <QString>

// The Modbus RTU functions the units answer, their exception replies, and a request as the text
// that names it.
namespace splitac::modbus {

namespace function {
inline constexpr quint8 ReadHoldingRegisters = 0x03, ReadInputRegisters = 0x04,
                        WriteSingleRegister = 0x06;
// Set on the function code of an exception reply.
inline constexpr quint8 ExceptionFlag = 0x80;
} // namespace function

// The exception codes of an exception reply.
namespace exception {
inline constexpr quint8 IllegalFunction = 0x01, IllegalDataAddress = 0x02, IllegalDataValue = 0x03,
                        ServerDeviceFailure = 0x04;

// "illegal function", "illegal data address", "illegal data value", "server device failure";
// "unknown exception" for any other code.
QString name(int code);
} // namespace exception

// A request on the line: station, function, two bytes of register address, two of count or
// value, two of CRC. A write's echo is as long.
inline constexpr qsizetype RequestLength = 8;
// An exception reply: station, function | ExceptionFlag, exception code, two bytes of CRC.
inline constexpr qsizetype ExceptionReplyLength = 5;
// A read reply: station, function, byte count, the data, two bytes of CRC.
inline constexpr qsizetype ReadReplyOverhead = 5;
// The most registers one read may ask for.
inline constexpr quint16 MaximumReadCount = 125;

// The function code, register address and count (reads) or value (writes) of a request, without
// station and CRC, as ten upper-case hexadecimal digits: the order texts of the units
// ("0600010004" writes 4 to register 0x0001).
QString requestText(quint8 function, quint16 address, quint16 operand);

} // namespace splitac::modbus
