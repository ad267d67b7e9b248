#pragma once

#include "history/Measurement.h"
#include "history/StateChange.h"

#include <QList>
#include <QString>

namespace splitac::registry {
class Device;
}

namespace splitac::cli {

// What `splitac-ctl history` prints: a unit's measurements and state changes merged into one
// list in time order (a state change before a measurement of the same instant, as the state is
// polled first), as CSV with a header line or as JSON. Times are local with their UTC offset.
// Pure: it only reads what it is given.
class HistoryReport final {
public:
    HistoryReport() = delete;

    static const QString CsvHeader;

    static QString csv(const QList<history::Measurement> &measurements,
                       const QList<history::StateChange> &states);
    // {"unit": {name, ip, port, station, eui}, "hours": N, "records": [...]}, each record with
    // "time" and "kind" ("measurement" or "state").
    static QString json(const registry::Device &unit, int hours,
                        const QList<history::Measurement> &measurements,
                        const QList<history::StateChange> &states);

    // ISO 8601 local time with seconds and the offset ("2024-05-01T14:00:05+02:00").
    static QString timeText(const QDateTime &time);
};

} // namespace splitac::cli
