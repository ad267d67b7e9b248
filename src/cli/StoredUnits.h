#pragma once

#include "cli/Outcome.h"
#include "platform/Error.h"
#include "registry/DeviceList.h"

#include <QString>

#include <memory>
#include <optional>

namespace splitac::cli {

// splitac-ctl's reads and writes of the app's stored device list. Every call reads the file as it
// is at that moment, so a write never undoes what the app (or anyone) stored meanwhile; nothing
// here adds, removes or renames a unit, and a missing file is an empty list that stays missing.
class StoredUnits final {
public:
    explicit StoredUnits(QString filePath);

    const QString &filePath() const { return filePath_; }

    struct Units {
        registry::DeviceList devices;
        std::optional<Outcome> failure; // StoredListUnreadable
    };
    Units load() const;

    struct Unit {
        std::shared_ptr<registry::Device> device;
        std::optional<Outcome> failure; // StoredListUnreadable or UnknownUnit
    };
    // The one stored unit with this name.
    Unit find(const QString &name) const;

    // Copies the unit's last known state (state, mode, speed, set temperature, the two air
    // temperatures, current) into the stored record of the same unit (same name, address,
    // station and EUI) in the list as stored now, and writes the list; the read and the write
    // happen under the list's lock, which the app takes for its writes too. When that unit is no
    // longer stored, the list cannot be read or the lock stays taken, nothing is written and the
    // error says why.
    platform::Error storeState(const registry::Device &unit) const;

private:
    QString filePath_;
};

} // namespace splitac::cli
