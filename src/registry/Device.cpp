/*
 * Reads and writes one unit record through a keyed archive, and splits its fields for the list
 * merge: isSameUnit compares the five reach fields that identify a unit, and copyStateFrom moves
 * the seven remaining state fields.
 */
#include "registry/Device.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace splitac::registry {

// The model index goes through decodeInt32 and a signed widening, so a decoded 3 stays 3 while a
// decoded -1 becomes qint64 -1 and then quint64 18446744073709551615.
Device::Device(platform::KeyedUnarchiver &coder)
    : deviceName_(coder.decodeObjectForKey(QStringLiteral("deviceName")))
    , ip_(coder.decodeObjectForKey(QStringLiteral("ip")))
    , port_(coder.decodeInt64ForKey(QStringLiteral("port")))
    , station_(coder.decodeObjectForKey(QStringLiteral("station")))
    , EUI_(coder.decodeObjectForKey(QStringLiteral("EUI")))
    , state_(coder.decodeInt64ForKey(QStringLiteral("state")))
    // The mode is read back as a 32-bit number widened with its sign, as it always has been.
    , modelIndex_(quint64(qint64(coder.decodeInt32ForKey(QStringLiteral("modelIndex")))))
    , temp_(coder.decodeInt32ForKey(QStringLiteral("temp")))
    , speed_(coder.decodeInt32ForKey(QStringLiteral("speed")))
    , current_(coder.decodeInt32ForKey(QStringLiteral("current")))
    , outTemp_(coder.decodeInt32ForKey(QStringLiteral("outTemp")))
    , inTemp_(coder.decodeInt32ForKey(QStringLiteral("inTemp"))) {}

void Device::encodeWithCoder(platform::KeyedArchiver &coder) const {
    coder.encodeObject(deviceName_, QStringLiteral("deviceName"));
    coder.encodeObject(ip_, QStringLiteral("ip"));
    coder.encodeInt64(port_, QStringLiteral("port"));
    coder.encodeObject(station_, QStringLiteral("station"));
    coder.encodeObject(EUI_, QStringLiteral("EUI"));
    coder.encodeUInt64(modelIndex_, QStringLiteral("modelIndex"));
    coder.encodeInt64(state_, QStringLiteral("state"));
    coder.encodeInt32(temp_, QStringLiteral("temp"));
    coder.encodeInt32(current_, QStringLiteral("current"));
    coder.encodeInt32(speed_, QStringLiteral("speed"));
    coder.encodeInt32(outTemp_, QStringLiteral("outTemp"));
    coder.encodeInt32(inTemp_, QStringLiteral("inTemp"));
}

// Exact text comparison: station "01" and "1" differ, as do EUIs that differ only in letter case;
// a null and an empty string compare equal.
bool Device::isSameUnit(const Device &other) const {
    return deviceName_ == other.deviceName_ && ip_ == other.ip_ && port_ == other.port_ &&
           station_ == other.station_ && EUI_ == other.EUI_;
}

// Name, IP, port, station and EUI are left alone, so isSameUnit matches the same records
// afterwards as before.
void Device::copyStateFrom(const Device &other) {
    state_ = other.state_;
    modelIndex_ = other.modelIndex_;
    speed_ = other.speed_;
    temp_ = other.temp_;
    outTemp_ = other.outTemp_;
    inTemp_ = other.inTemp_;
    current_ = other.current_;
}

} // namespace splitac::registry
