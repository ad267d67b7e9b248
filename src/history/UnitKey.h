#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

namespace splitac::history {

// A unit's identity in the history: its EUI and station on its bus, upper-case hexadecimal. The
// gateway's address is not part of it, so a unit keeps its history when the gateway moves.
struct UnitKey {
    QString eui;
    QString station;

    // From the texts a device record holds; case and surrounding blanks do not matter.
    static UnitKey of(const QString &eui, const QString &station);

    bool isValid() const { return !eui.isEmpty() && !station.isEmpty(); }
    bool operator==(const UnitKey &other) const = default;
};

size_t qHash(const UnitKey &key, size_t seed = 0);

} // namespace splitac::history

Q_DECLARE_METATYPE(splitac::history::UnitKey)
