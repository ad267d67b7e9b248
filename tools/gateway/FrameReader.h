#pragma once

#include "gateway/UnitRegisters.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace splitac::tools::gateway {

// Cuts the byte stream of one connection into frames: the frame prefix FD 11 08, the EUI bytes of a
// known unit, then an eight-byte Modbus RTU request (station, function, four data bytes, CRC). The
// frame carries no length, so a frame is recognised by the EUI bytes and station of the units the
// gateway knows.
class FrameReader final {
public:
    FrameReader() = delete;

    struct Event {
        enum class Kind {
            Request,     // a frame for `unit` whose CRC is right: `request` holds the 8 bytes
            BadCrc,      // a frame for `unit` whose CRC is wrong
            UnknownUnit, // a prefix followed by no known EUI and station: dropped up to the next
                         // prefix
            Noise,       // bytes before a prefix: dropped
        };
        Kind kind = Kind::Noise;
        qsizetype unit = -1; // index into the `units` list given to take()
        QByteArray request;
        qsizetype droppedBytes = 0; // bytes taken from the buffer
    };

    // Takes the next event from the front of `buffer`; nothing while more bytes are needed.
    static std::optional<Event> take(QByteArray &buffer, const QList<UnitAddress> &units);
};

} // namespace splitac::tools::gateway
