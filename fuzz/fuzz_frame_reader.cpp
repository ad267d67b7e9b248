// The gateway's frame reader: a few units (EUI and station from the input) and a byte stream made
// of raw bytes, frames with a right CRC, frames with a wrong CRC and bare prefixes, fed in reads of
// input-chosen sizes. Every event takes bytes from the front and only those; a request is the
// eight bytes after the prefix, EUI and station of its unit, with a right CRC; noise never hides a
// prefix; a buffer that waits for more is shorter than the longest frame; a stream of good frames
// for units that cannot be mistaken for each other comes out as exactly those requests.
#include "FuzzSupport.h"

#include "gateway/FrameReader.h"
#include "modbus/Crc16.h"
#include "modbus/FramePrefix.h"
#include "modbus/Functions.h"

using splitac::tools::gateway::FrameReader;
using splitac::tools::gateway::UnitAddress;
namespace modbus = splitac::modbus;

namespace {

// Whether one unit's EUI and station could be read as the start of another's (or are the same).
bool ambiguous(const QList<UnitAddress> &units) {
    for (qsizetype i = 0; i < units.size(); ++i) {
        for (qsizetype j = 0; j < units.size(); ++j) {
            if (i == j)
                continue;
            const QByteArray a = units[i].eui + char(units[i].station);
            const QByteArray b = units[j].eui + char(units[j].station);
            if (a.startsWith(b))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    QList<UnitAddress> units;
    const int unitCount = in.byte() % 4 + 1;
    qsizetype longestFrame = 0;
    for (int i = 0; i < unitCount; ++i) {
        UnitAddress unit;
        unit.eui = in.take(in.byte() % 8 + 1);
        if (unit.eui.isEmpty())
            unit.eui = QByteArray(1, '\0');
        unit.station = in.byte();
        units.append(unit);
        longestFrame = qMax(longestFrame,
                            modbus::framePrefix().size() + unit.eui.size() + modbus::RequestLength);
    }

    // The stream, and the requests it holds when it is made of good frames only.
    QByteArray stream;
    QList<QByteArray> sentRequests;
    bool clean = true;
    const size_t maxRead = in.byte() % 32 + 1;
    const int pieces = in.byte() % 16;
    for (int p = 0; p < pieces && !in.atEnd(); ++p) {
        const quint8 op = in.byte();
        const UnitAddress &unit = units[(op >> 2) % units.size()];
        switch (op % 4) {
        case 0:
            stream += in.piece(24);
            clean = false;
            break;
        case 1:
        case 2: {
            QByteArray request = char(unit.station) + in.take(5);
            request = modbus::withCrc(request.leftJustified(6, '\0', true));
            if (op % 4 == 2) {
                request[7] = char(request[7] ^ 0x5A);
                clean = false;
            } else {
                sentRequests.append(request);
            }
            stream += modbus::framePrefix() + unit.eui + request;
            break;
        }
        default:
            stream += modbus::framePrefix();
            clean = false;
            break;
        }
    }

    QByteArray buffer;
    QList<QByteArray> requests;
    qsizetype consumed = 0;
    qsizetype offset = 0;
    while (offset < stream.size()) {
        const qsizetype readSize = qsizetype(in.byte() % maxRead) + 1;
        buffer += stream.mid(offset, readSize);
        offset += readSize;
        for (;;) {
            const QByteArray before = buffer;
            const std::optional<FrameReader::Event> event = FrameReader::take(buffer, units);
            if (!event) {
                FUZZ_CHECK(buffer == before);
                FUZZ_CHECK(buffer.size() < longestFrame);
                break;
            }
            const qsizetype dropped = event->droppedBytes;
            FUZZ_CHECK(dropped > 0 && dropped <= before.size());
            FUZZ_CHECK(buffer == before.mid(dropped));
            consumed += dropped;
            switch (event->kind) {
            case FrameReader::Event::Kind::Request:
            case FrameReader::Event::Kind::BadCrc: {
                FUZZ_CHECK(event->unit >= 0 && event->unit < units.size());
                const UnitAddress &unit = units.at(event->unit);
                FUZZ_CHECK(event->request.size() == modbus::RequestLength);
                FUZZ_CHECK(quint8(event->request.at(0)) == unit.station);
                FUZZ_CHECK(before.left(dropped) ==
                           modbus::framePrefix() + unit.eui + event->request);
                const bool good = event->kind == FrameReader::Event::Kind::Request;
                FUZZ_CHECK(modbus::hasValidCrc(event->request) == good);
                if (good)
                    requests.append(event->request);
                break;
            }
            case FrameReader::Event::Kind::UnknownUnit:
                FUZZ_CHECK(before.startsWith(modbus::framePrefix()));
                break;
            case FrameReader::Event::Kind::Noise: {
                const qsizetype prefixAt = before.indexOf(modbus::framePrefix());
                FUZZ_CHECK(prefixAt < 0 || prefixAt >= dropped);
                break;
            }
            }
        }
    }
    FUZZ_CHECK(consumed + buffer.size() == stream.size());
    if (clean && !ambiguous(units)) {
        FUZZ_CHECK(buffer.isEmpty());
        FUZZ_CHECK(requests == sentRequests);
    }
    return 0;
}
