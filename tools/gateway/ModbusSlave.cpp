/*
 * Builds one unit's Modbus RTU replies: reads of the state and measurement blocks, single-register
 * writes, and exception replies, each with its CRC appended through modbus::withCrc.
 * answerWithFaults handles only valid writes itself and hands everything else to answer, so both
 * paths share one set of validation rules.
 */
#include "gateway/ModbusSlave.h"

#include "modbus/Crc16.h"
#include "modbus/Functions.h"

namespace splitac::tools::gateway {

namespace {

namespace function = modbus::function;
namespace exception = modbus::exception;
namespace reg = modbus::reg;

quint8 byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<quint8>(bytes.at(i));
}

// Big-endian, as Modbus carries words: bytes 0x01, 0x2C give 300.
quint16 wordAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<quint16>(byteAt(bytes, i) << 8 | byteAt(bytes, i + 1));
}

} // namespace

QByteArray ModbusSlave::exceptionReply(quint8 station, quint8 functionCode, quint8 code) {
    QByteArray reply;
    reply.append(static_cast<char>(station));
    reply.append(static_cast<char>(functionCode | function::ExceptionFlag));
    reply.append(static_cast<char>(code));
    return modbus::withCrc(reply);
}

QByteArray ModbusSlave::answer(UnitRegisters &registers, const QByteArray &request) {
    // A wrong-length request gets an empty reply, which GatewayState treats as nothing to write.
    if (request.size() != modbus::RequestLength)
        return {};
    const quint8 station = byteAt(request, 0);
    const quint8 functionCode = byteAt(request, 1);
    const quint16 address = wordAt(request, 2);
    const quint16 operand = wordAt(request, 4);

    switch (functionCode) {
    case function::ReadHoldingRegisters:
    case function::ReadInputRegisters: {
        const bool holding = functionCode == function::ReadHoldingRegisters;
        const quint16 first = holding ? reg::StateFirst : reg::MeasurementFirst;
        const quint16 end = first + (holding ? reg::StateCount : reg::MeasurementCount);
        // The count is checked before the range, so a zero count is IllegalDataValue even at a bad
        // address. address + operand is computed as int, so a large count cannot wrap around past
        // end.
        if (operand == 0 || operand > modbus::MaximumReadCount)
            return exceptionReply(station, functionCode, exception::IllegalDataValue);
        if (address < first || address + operand > end)
            return exceptionReply(station, functionCode, exception::IllegalDataAddress);
        QByteArray reply;
        reply.append(static_cast<char>(station));
        reply.append(static_cast<char>(functionCode));
        // Two bytes per register: a count of 5 gives a byte count of 10, then ten data bytes, high
        // byte first.
        reply.append(static_cast<char>(operand * 2));
        for (quint16 r = address; r < address + operand; ++r) {
            // An address inside the block that has no field reads as 0.
            const quint16 value = registers.value(r).value_or(0);
            reply.append(static_cast<char>(value >> 8));
            reply.append(static_cast<char>(value & 0xFF));
        }
        return modbus::withCrc(reply);
    }
    case function::WriteSingleRegister:
        // The address is checked before the value, so a bad value at an unwritable register
        // reports IllegalDataAddress.
        if (!reg::isWritable(address))
            return exceptionReply(station, functionCode, exception::IllegalDataAddress);
        if (!reg::acceptsValue(address, operand))
            return exceptionReply(station, functionCode, exception::IllegalDataValue);
        registers.setValue(address, operand);
        return request; // the echo: the request itself, CRC included
    default:
        return exceptionReply(station, functionCode, exception::IllegalFunction);
    }
}

QByteArray ModbusSlave::answerWithFaults(UnitRegisters &registers, const QByteArray &request,
                                         const GatewayFaults &faults) {
    if (request.size() != modbus::RequestLength ||
        byteAt(request, 1) != function::WriteSingleRegister)
        return answer(registers, request);
    // A dropped write leaves the registers unchanged and gets no reply at all.
    if (faults.ignoreWrites)
        return {};
    const quint16 address = wordAt(request, 2);
    const quint16 operand = wordAt(request, 4);
    // answer returns the exception for these and leaves the registers untouched.
    if (!reg::isWritable(address) || !reg::acceptsValue(address, operand))
        return answer(registers, request); // the exception a unit gives for it
    // keepSettings wins over the ceiling, so the current value is stored back and echoed. With a
    // ceiling of 30, a request for 32 stores 30.
    quint16 stored = operand;
    if (faults.keepSettings)
        stored = registers.value(address).value_or(0);
    else if (address == reg::SetTemperature && faults.setTemperatureCeiling != 0)
        stored = qMin(operand, faults.setTemperatureCeiling);
    registers.setValue(address, stored);
    // The echo is rebuilt from station, function and address plus the stored value, with a fresh
    // CRC, so it shows what the unit kept rather than what was asked.
    QByteArray echo = request.left(4);
    echo.append(static_cast<char>(stored >> 8));
    echo.append(static_cast<char>(stored & 0xFF));
    return modbus::withCrc(echo);
}

} // namespace splitac::tools::gateway
