/*
 * Keeps every unit's registers, the fault settings, the counters and the request log behind one
 * mutex, so the gateway's thread and the caller's thread always see one consistent state. Each
 * getter and setter takes the lock for a single copy or change. process is the per-connection
 * path. It has FrameReader split the buffered bytes into frames, updates the counters and the log,
 * picks a reply through ModbusSlave from the faults in force, and returns outcomes that tell the
 * connection what to write and when.
 */
#include "gateway/GatewayState.h"

#include "gateway/FrameReader.h"
#include "gateway/ModbusSlave.h"
#include "modbus/Functions.h"
#include "modbus/HexText.h"

#include <QDebug>
#include <QMutexLocker>

namespace splitac::tools::gateway {

// The caller must already hold mutex_, which is why the public functions lock and this one does
// not. The returned pointer points into units_ and is good only while the lock is held and units_
// is unchanged.
GatewayState::Unit *GatewayState::findLocked(const UnitAddress &address) {
    for (Unit &unit : units_) {
        if (unit.address == address)
            return &unit;
    }
    return nullptr;
}

// Casting away const is harmless here because the search only reads.
const GatewayState::Unit *GatewayState::findLocked(const UnitAddress &address) const {
    return const_cast<GatewayState *>(this)->findLocked(address);
}

bool GatewayState::addUnit(const UnitAddress &address, const UnitRegisters &registers) {
    QMutexLocker lock(&mutex_);
    if (findLocked(address))
        return false;
    units_.append(Unit{address, registers});
    return true;
}

bool GatewayState::removeUnit(const UnitAddress &address) {
    QMutexLocker lock(&mutex_);
    // Only addUnit appends, and it refuses duplicates, so this removes 0 or 1 units.
    return units_.removeIf([&](const Unit &unit) { return unit.address == address; }) > 0;
}

QList<UnitAddress> GatewayState::units() const {
    QMutexLocker lock(&mutex_);
    QList<UnitAddress> addresses;
    addresses.reserve(units_.size());
    for (const Unit &unit : units_)
        addresses.append(unit.address);
    return addresses;
}

std::optional<UnitRegisters> GatewayState::registers(const UnitAddress &address) const {
    QMutexLocker lock(&mutex_);
    const Unit *unit = findLocked(address);
    if (!unit)
        return std::nullopt;
    return unit->registers;
}

bool GatewayState::setRegisters(const UnitAddress &address, const UnitRegisters &registers) {
    QMutexLocker lock(&mutex_);
    Unit *unit = findLocked(address);
    if (!unit)
        return false;
    unit->registers = registers;
    return true;
}

bool GatewayState::setRegister(const UnitAddress &address, quint16 registerAddress, quint16 value) {
    QMutexLocker lock(&mutex_);
    Unit *unit = findLocked(address);
    return unit && unit->registers.setValue(registerAddress, value);
}

GatewayFaults GatewayState::faults() const {
    QMutexLocker lock(&mutex_);
    return faults_;
}

void GatewayState::setFaults(const GatewayFaults &faults) {
    QMutexLocker lock(&mutex_);
    faults_ = faults;
}

GatewayStatistics GatewayState::statistics() const {
    QMutexLocker lock(&mutex_);
    return statistics_;
}

QStringList GatewayState::receivedRequests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

void GatewayState::clearReceivedRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

void GatewayState::setVerbose(bool verbose) {
    QMutexLocker lock(&mutex_);
    verbose_ = verbose;
}

void GatewayState::countConnection() {
    QMutexLocker lock(&mutex_);
    ++statistics_.connectionsAccepted;
}

// Keeps the highest count ever reported, not the latest: reports of 3, 5 and 2 leave 5.
void GatewayState::notePendingReplies(int pending) {
    QMutexLocker lock(&mutex_);
    statistics_.mostPendingReplies = qMax(statistics_.mostPendingReplies, pending);
}

QList<FrameOutcome> GatewayState::process(QByteArray &buffer, int &framesOnConnection,
                                          qsizetype maxOutcomes) {
    // The lock is held for the whole loop, so units_ cannot change between building this address
    // snapshot and indexing units_ with event->unit below; both come from the same list in the
    // same order.
    QMutexLocker lock(&mutex_);
    QList<UnitAddress> addresses;
    addresses.reserve(units_.size());
    for (const Unit &unit : units_)
        addresses.append(unit.address);

    QList<FrameOutcome> outcomes;
    // The cap keeps one call from answering an unbounded backlog; frames not taken stay in buffer
    // for a later call.
    while (outcomes.size() < maxOutcomes) {
        const std::optional<FrameReader::Event> event = FrameReader::take(buffer, addresses);
        if (!event)
            break;
        switch (event->kind) {
        // Noise, unknown-unit and bad-CRC events yield no outcome and do not advance
        // framesOnConnection, so they can never trigger the close-after fault.
        case FrameReader::Event::Kind::Noise:
            statistics_.noiseBytes += event->droppedBytes;
            continue;
        case FrameReader::Event::Kind::UnknownUnit:
            ++statistics_.unknownUnitFrames;
            if (verbose_)
                qInfo().noquote() << "gateway: frame for an unknown unit dropped";
            continue;
        case FrameReader::Event::Kind::BadCrc:
            ++statistics_.badCrcFrames;
            if (verbose_)
                qInfo().noquote() << "gateway: bad CRC" << modbus::hexText(event->request);
            continue;
        case FrameReader::Event::Kind::Request:
            break;
        }

        ++statistics_.requests;
        // Counts only accepted requests: with closeAfterFrames 3, the third request on the
        // connection sets closeAfter.
        ++framesOnConnection;
        // Drops the two CRC bytes so the log holds only station, function and operands.
        const QByteArray withoutCrc = event->request.left(event->request.size() - 2);
        requests_.append(modbus::hexText(withoutCrc));
        // Holds the log at MaximumLoggedRequests entries by dropping the oldest one for each new
        // one.
        if (requests_.size() > MaximumLoggedRequests)
            requests_.removeFirst();

        FrameOutcome outcome;
        outcome.delayMs = faults_.replyDelayMs;
        outcome.gapMs = faults_.replyGapMs;
        outcome.split = faults_.splitReply;
        outcome.splitGapMs = faults_.splitGapMs;
        outcome.pair = faults_.pairReplies;
        outcome.closeAfter =
            faults_.closeAfterFrames > 0 && framesOnConnection == faults_.closeAfterFrames;

        // Precedence: silent leaves the reply empty, then an exception code, then the write faults
        // for single-register writes, then the normal answer, which garbage replaces.
        if (!faults_.silent) {
            const auto station = static_cast<quint8>(event->request.at(0));
            const auto function = static_cast<quint8>(event->request.at(1));
            if (faults_.exceptionCode != 0) {
                outcome.reply =
                    ModbusSlave::exceptionReply(station, function, faults_.exceptionCode);
            } else if (function == modbus::function::WriteSingleRegister &&
                       (faults_.keepSettings || faults_.ignoreWrites ||
                        faults_.setTemperatureCeiling != 0)) {
                outcome.reply = ModbusSlave::answerWithFaults(units_[event->unit].registers,
                                                              event->request, faults_);
            } else {
                // The normal answer applies a write to the registers even when garbage is sent in
                // its place.
                outcome.reply = ModbusSlave::answer(units_[event->unit].registers, event->request);
                if (faults_.garbageReply)
                    outcome.reply = faults_.garbageBytes;
            }
        }
        if (verbose_) {
            qInfo().noquote() << "gateway:" << units_[event->unit].address.euiText()
                              << modbus::hexText(withoutCrc) << "->"
                              << (outcome.reply.isEmpty() ? QStringLiteral("(nothing)")
                                                          : modbus::hexText(outcome.reply));
        }
        // An empty reply without a close (silent, or a dropped write) yields no outcome, so its
        // delay and gap are never used.
        if (!outcome.reply.isEmpty() || outcome.closeAfter)
            outcomes.append(outcome);
        if (outcome.closeAfter)
            break; // the connection closes: frames behind this one are neither heard nor acted on
    }
    return outcomes;
}

} // namespace splitac::tools::gateway
