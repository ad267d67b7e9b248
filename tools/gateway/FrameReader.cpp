#include "gateway/FrameReader.h"

#include "modbus/Crc16.h"
#include "modbus/FramePrefix.h"
#include "modbus/Functions.h"

namespace splitac::tools::gateway {

namespace {

// How many bytes at the end of `buffer` could be the beginning of a prefix still arriving.
qsizetype partialPrefixTail(const QByteArray &buffer, const QByteArray &prefix) {
    for (qsizetype n = qMin(buffer.size(), prefix.size() - 1); n > 0; --n) {
        if (buffer.endsWith(prefix.left(n)))
            return n;
    }
    return 0;
}

// Removes the bytes up to the next prefix after position 0 (or all but a partial prefix at the
// end) and returns how many were removed.
qsizetype dropToNextPrefix(QByteArray &buffer, const QByteArray &prefix) {
    qsizetype cut = buffer.indexOf(prefix, 1);
    if (cut < 0)
        cut = buffer.size() - partialPrefixTail(buffer, prefix);
    buffer.remove(0, cut);
    return cut;
}

} // namespace

std::optional<FrameReader::Event> FrameReader::take(QByteArray &buffer,
                                                    const QList<UnitAddress> &units) {
    if (buffer.isEmpty())
        return std::nullopt;
    const QByteArray prefix = modbus::framePrefix();

    if (!buffer.startsWith(prefix)) {
        Event noise;
        noise.kind = Event::Kind::Noise;
        noise.droppedBytes = dropToNextPrefix(buffer, prefix);
        if (noise.droppedBytes == 0)
            return std::nullopt; // only the start of a prefix so far
        return noise;
    }

    // Several units may fit the bytes so far (one EUI may begin with another EUI and station):
    // the frame belongs to the one whose EUI, station and CRC all fit. While a longer candidate
    // still lacks bytes, a shorter one whose CRC is wrong does not decide; when no CRC fits, the
    // frame is a bad one for the unit with the longest EUI that fits.
    bool waiting = false;
    std::optional<Event> badCrc;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const UnitAddress &unit = units.at(i);
        const qsizetype header = prefix.size() + unit.eui.size();
        const qsizetype available = buffer.size() - prefix.size();
        const qsizetype compared = qMin(available, unit.eui.size());
        if (buffer.mid(prefix.size(), compared) != unit.eui.left(compared))
            continue;
        if (buffer.size() <= header) {
            waiting = true; // the EUI so far matches, the station has not arrived
            continue;
        }
        if (static_cast<quint8>(buffer.at(header)) != unit.station)
            continue;
        if (buffer.size() < header + modbus::RequestLength) {
            waiting = true;
            continue;
        }
        Event event;
        event.unit = i;
        event.request = buffer.mid(header, modbus::RequestLength);
        event.droppedBytes = header + modbus::RequestLength;
        if (modbus::hasValidCrc(event.request)) {
            event.kind = Event::Kind::Request;
            buffer.remove(0, event.droppedBytes);
            return event;
        }
        event.kind = Event::Kind::BadCrc;
        if (!badCrc || event.droppedBytes > badCrc->droppedBytes)
            badCrc = std::move(event); // the longest address that fits tells the most
    }

    // Only a buffer shorter than a frame of a matching unit waits, so nothing piles up.
    if (waiting)
        return std::nullopt;
    if (badCrc) {
        buffer.remove(0, badCrc->droppedBytes);
        return badCrc;
    }

    Event unknown;
    unknown.kind = Event::Kind::UnknownUnit;
    unknown.droppedBytes = dropToNextPrefix(buffer, prefix); // at least the prefix itself
    return unknown;
}

} // namespace splitac::tools::gateway
