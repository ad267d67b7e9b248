#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace splitac::tools::gateway {

// How a simulated gateway misbehaves (and paces its replies), set per gateway at run time. A change
// applies to frames that arrive after it; replies already scheduled keep the settings they got.
struct GatewayFaults {
    // Wait this long after a frame before its reply is written.
    int replyDelayMs = 0;
    // Least time between two writes on one connection, as on the unit's serial bus, so that
    // replies to frames written back to back arrive in separate reads. 0 writes them at once.
    int replyGapMs = 20;
    // Read frames and answer none; the unit does not act on them either.
    bool silent = false;
    // When > 0, a connection is closed after its Nth frame (after that frame's reply, if any).
    int closeAfterFrames = 0;
    // Stop listening: connection attempts are refused. Open connections are not touched.
    bool refuseConnections = false;
    // The unit acts on each request, but `garbageBytes` are written instead of its reply.
    bool garbageReply = false;
    QByteArray garbageBytes = QByteArray::fromHex("5AA5FF0013");
    // When not 0, every request is answered with this Modbus exception code (function | 0x80) and
    // the unit does not act on it.
    quint8 exceptionCode = 0;
    // Each reply is written in two TCP writes, `splitGapMs` apart.
    bool splitReply = false;
    int splitGapMs = 50;
    // Each reply is held until the next one on the same connection and both go out in one write.
    bool pairReplies = false;
    // When not 0, a set temperature written above this is stored as this, and the echo carries
    // what was stored (a unit that clamps its set-point).
    quint16 setTemperatureCeiling = 0;
    // Writes change nothing and are answered with an echo of what the unit holds (a unit that
    // cannot take the setting and says what it keeps).
    bool keepSettings = false;
    // Writes are neither acted on nor answered; reads are answered as usual (a unit that drops
    // the writes it cannot take without a word).
    bool ignoreWrites = false;

    bool operator==(const GatewayFaults &other) const = default;
};

// Counters of what a gateway has seen since it was made.
struct GatewayStatistics {
    int connectionsAccepted = 0;
    int requests = 0;           // frames for a known unit with a right CRC
    int badCrcFrames = 0;       // frames for a known unit with a wrong CRC: not answered
    int unknownUnitFrames = 0;  // frames for no known EUI and station: not answered
    qint64 noiseBytes = 0;      // bytes dropped that started no frame
    int mostPendingReplies = 0; // the most replies one connection held unwritten at once

    bool operator==(const GatewayStatistics &other) const = default;
};

} // namespace splitac::tools::gateway
