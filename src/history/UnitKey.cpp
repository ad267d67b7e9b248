/*
 * Normalises a unit's EUI and station texts into a key and hashes both fields together.
 */
#include "history/UnitKey.h"

namespace splitac::history {

UnitKey UnitKey::of(const QString &eui, const QString &station) {
    return {eui.trimmed().toUpper(), station.trimmed().toUpper()};
}

size_t qHash(const UnitKey &key, size_t seed) {
    return ::qHashMulti(seed, key.eui, key.station);
}

} // namespace splitac::history
