#pragma once

#include "gateway/GatewayFaults.h"
#include "gateway/UnitRegisters.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

namespace splitac::tools::gateway {

// What one frame leads to on its connection, with the fault settings in force when it arrived.
struct FrameOutcome {
    QByteArray reply; // empty: nothing to write
    bool closeAfter = false;
    int delayMs = 0;
    int gapMs = 0;
    bool split = false;
    int splitGapMs = 0;
    bool pair = false;
};

// The units, registers, faults and counters of one gateway, shared by the caller's thread and the
// gateway's thread; every member function takes the lock.
class GatewayState final {
public:
    struct Unit {
        UnitAddress address;
        UnitRegisters registers;
    };

    static constexpr qsizetype MaximumLoggedRequests = 1000;

    bool addUnit(const UnitAddress &address, const UnitRegisters &registers);
    bool removeUnit(const UnitAddress &address);
    QList<UnitAddress> units() const;
    std::optional<UnitRegisters> registers(const UnitAddress &address) const;
    bool setRegisters(const UnitAddress &address, const UnitRegisters &registers);
    bool setRegister(const UnitAddress &address, quint16 registerAddress, quint16 value);

    GatewayFaults faults() const;
    void setFaults(const GatewayFaults &faults);
    GatewayStatistics statistics() const;
    QStringList receivedRequests() const;
    void clearReceivedRequests();
    void setVerbose(bool verbose);

    void countConnection();
    void notePendingReplies(int pending);
    // Takes whole frames from the front of `buffer` and answers them, up to a frame after which
    // the connection is to close or until `maxOutcomes` outcomes are in hand; the rest stays in
    // `buffer`. `framesOnConnection` counts the connection's frames for the close-after fault.
    QList<FrameOutcome> process(QByteArray &buffer, int &framesOnConnection, qsizetype maxOutcomes);

private:
    Unit *findLocked(const UnitAddress &address);
    const Unit *findLocked(const UnitAddress &address) const;

    mutable QMutex mutex_;
    QList<Unit> units_;
    GatewayFaults faults_;
    GatewayStatistics statistics_;
    QStringList requests_;
    bool verbose_ = false;
};

} // namespace splitac::tools::gateway
