#include "gateway/ModbusSlave.h"

#include "modbus/ModbusCrc16.h"

namespace splitac::tools::gateway {

namespace {

constexpr quint16 kHoldingFirst = UnitRegisters::Power;
constexpr quint16 kHoldingEnd = UnitRegisters::Register4 + 1;
constexpr quint16 kInputFirst = UnitRegisters::OutletAirTemperature;
constexpr quint16 kInputEnd = UnitRegisters::Current + 1;
constexpr quint16 kMaxReadCount = 125;

quint8 byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<quint8>(bytes.at(i));
}

quint16 wordAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<quint16>(byteAt(bytes, i) << 8 | byteAt(bytes, i + 1));
}

} // namespace

QByteArray ModbusSlave::withCrc(QByteArray bytes) {
    const auto crc = modbus::crc16FrameBytes(modbus::crc16(bytes.constData(), bytes.size()));
    bytes.append(static_cast<char>(crc[0]));
    bytes.append(static_cast<char>(crc[1]));
    return bytes;
}

bool ModbusSlave::hasValidCrc(const QByteArray &bytes) {
    if (bytes.size() < 3)
        return false;
    const qsizetype body = bytes.size() - 2;
    const auto crc = modbus::crc16FrameBytes(modbus::crc16(bytes.constData(), body));
    return byteAt(bytes, body) == crc[0] && byteAt(bytes, body + 1) == crc[1];
}

QByteArray ModbusSlave::exceptionReply(quint8 station, quint8 function, quint8 code) {
    QByteArray reply;
    reply.append(static_cast<char>(station));
    reply.append(static_cast<char>(function | 0x80));
    reply.append(static_cast<char>(code));
    return withCrc(reply);
}

bool ModbusSlave::isWritable(quint16 address) {
    return address <= UnitRegisters::SetTemperature;
}

bool ModbusSlave::isAcceptedValue(quint16 address, quint16 value) {
    switch (address) {
    case UnitRegisters::Power:
        return value <= 1;
    case UnitRegisters::Mode:
        return value == 0 || value == 1 || value == 2 || value == 4 || value == 6;
    case UnitRegisters::FanSpeed:
        return value <= 3;
    case UnitRegisters::SetTemperature:
        return value >= 16 && value <= 30;
    default:
        return false;
    }
}

QByteArray ModbusSlave::answer(UnitRegisters &registers, const QByteArray &request) {
    if (request.size() != RequestLength)
        return {};
    const quint8 station = byteAt(request, 0);
    const quint8 function = byteAt(request, 1);
    const quint16 address = wordAt(request, 2);
    const quint16 operand = wordAt(request, 4);

    switch (function) {
    case 0x03:
    case 0x04: {
        const quint16 first = function == 0x03 ? kHoldingFirst : kInputFirst;
        const quint16 end = function == 0x03 ? kHoldingEnd : kInputEnd;
        if (operand == 0 || operand > kMaxReadCount)
            return exceptionReply(station, function, IllegalDataValue);
        if (address < first || address + operand > end)
            return exceptionReply(station, function, IllegalDataAddress);
        QByteArray reply;
        reply.append(static_cast<char>(station));
        reply.append(static_cast<char>(function));
        reply.append(static_cast<char>(operand * 2));
        for (quint16 r = address; r < address + operand; ++r) {
            const quint16 value = registers.value(r).value_or(0);
            reply.append(static_cast<char>(value >> 8));
            reply.append(static_cast<char>(value & 0xFF));
        }
        return withCrc(reply);
    }
    case 0x06:
        if (!isWritable(address))
            return exceptionReply(station, function, IllegalDataAddress);
        if (!isAcceptedValue(address, operand))
            return exceptionReply(station, function, IllegalDataValue);
        registers.setValue(address, operand);
        return request; // the echo: the request itself, CRC included
    default:
        return exceptionReply(station, function, IllegalFunction);
    }
}

} // namespace splitac::tools::gateway
