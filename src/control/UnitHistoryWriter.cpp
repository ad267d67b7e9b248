/*
 * Turns a unit's record into history rows after a decoded reply. A measurement answer adds a
 * measurement; a state answer or write echo adds a settings change; an unrecognised reply adds
 * nothing. Nothing is written, and no error is returned, when there is no store or the unit's key
 * is invalid.
 */
#include "control/UnitHistoryWriter.h"

#include "registry/Device.h"

namespace splitac::control {

history::UnitKey UnitHistoryWriter::keyOf(const registry::Device &device) {
    return history::UnitKey::of(device.EUI(), device.station());
}

history::Measurement UnitHistoryWriter::measurementOf(const registry::Device &device,
                                                      const QDateTime &time) {
    return {time, device.outTemp(), device.inTemp(), device.current()};
}

history::StateChange UnitHistoryWriter::stateOf(const registry::Device &device,
                                                const QDateTime &time) {
    // Any nonzero state counts as on; mode, speed and set temperature are kept as plain ints.
    return {time, device.state() != 0, int(device.modelIndex()), int(device.speed()),
            int(device.temp())};
}

platform::Error UnitHistoryWriter::record(const ReplyEffects &effects,
                                          const registry::Device &device,
                                          const QDateTime &time) const {
    // store_ is a QPointer, so a destroyed store reads as null here and is skipped.
    if (!store_)
        return {};
    const history::UnitKey key = keyOf(device);
    if (!key.isValid())
        return {};
    switch (effects.kind) {
    case ReplyEffects::Kind::MeasurementAnswer:
        return store_->addMeasurement(key, measurementOf(device, time));
    case ReplyEffects::Kind::StateAnswer:
    case ReplyEffects::Kind::WriteEcho:
        return store_->addStateChange(key, stateOf(device, time));
    case ReplyEffects::Kind::Unrecognised:
        break;
    }
    return {};
}

} // namespace splitac::control
