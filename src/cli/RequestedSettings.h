#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace splitac::cli {

// The changes `splitac-ctl set` was asked for, and the orders that make them.
class RequestedSettings final {
public:
    // One order and what it does, in the user's words ("mode cool").
    struct Change {
        QString order;
        QString description;
        bool operator==(const Change &other) const = default;
    };

    std::optional<bool> power;
    std::optional<int> mode;        // a mode code (modbus::mode)
    std::optional<int> temperature; // degrees, MinimumTemperature to MaximumTemperature
    std::optional<int> speed;       // a fan-speed code (modbus::fan)

    bool isEmpty() const { return !power && !mode && !temperature && !speed; }

    // The orders in the order they are sent: power on first (so the unit takes the rest while
    // running), then mode, set temperature and fan speed, and power off last. A value without
    // an order (out of range) is left out.
    QList<Change> changes() const;
};

} // namespace splitac::cli
