#pragma once

#include "gateway/GatewayFaults.h"
#include "gateway/UnitRegisters.h"

#include <QByteArray>

namespace splitac::tools::gateway {

// What one unit answers to one Modbus RTU request: functions 03 (the holding registers of the
// state block), 04 (the input registers of the measurement block) and 06 (a write of a value the
// unit accepts to a writable register).
class ModbusSlave final {
public:
    ModbusSlave() = delete;

    // The reply to `request` (modbus::RequestLength bytes, CRC already checked), with its CRC;
    // applies a write to `registers`. An unknown function, register or count, or a refused
    // value, gets an exception reply and changes nothing.
    static QByteArray answer(UnitRegisters &registers, const QByteArray &request);

    // The reply of a unit that does not take every write as asked (the write faults of
    // `faults`): a clamped set temperature, a setting kept, or a write dropped unanswered (an
    // empty reply). A write the unit would refuse anyway gets its exception reply.
    static QByteArray answerWithFaults(UnitRegisters &registers, const QByteArray &request,
                                       const GatewayFaults &faults);

    // station, function | 0x80, code, CRC: five bytes.
    static QByteArray exceptionReply(quint8 station, quint8 function, quint8 code);
};

} // namespace splitac::tools::gateway
