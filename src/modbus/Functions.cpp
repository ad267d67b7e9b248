/*
 * Names Modbus exception codes for messages and spells a request's function, address and operand
 * as hexadecimal order text.
 */
#include "modbus/Functions.h"

#include "modbus/HexText.h"

namespace splitac::modbus {

QString exception::name(int code) {
    switch (code) {
    case IllegalFunction:
        return QStringLiteral("illegal function");
    case IllegalDataAddress:
        return QStringLiteral("illegal data address");
    case IllegalDataValue:
        return QStringLiteral("illegal data value");
    case ServerDeviceFailure:
        return QStringLiteral("server device failure");
    default:
        return QStringLiteral("unknown exception");
    }
}

QString requestText(quint8 function, quint16 address, quint16 operand) {
    // One byte and then two four-digit words give ten digits: function 06, address 0001 and
    // operand 0004 make "0600010004".
    return byteText(function) + wordText(address) + wordText(operand);
}

} // namespace splitac::modbus
