#pragma once

#include "cli/CtlOptions.h"
#include "cli/Outcome.h"
#include "cli/StoredUnits.h"

#include <QDateTime>
#include <QTimeZone>

namespace splitac::cli {

// `splitac-ctl schedule NAME ...`: lists the unit's schedule entries or adds, removes, enables
// or disables one in the schedules file beside the device list. Next runs are shown in the given
// time zone (the system's in the program) as seen from `now`.
class ScheduleCommand final {
public:
    ScheduleCommand(const CtlOptions &options, const StoredUnits &stored, QDateTime now,
                    QTimeZone zone);

    struct Result {
        Outcome outcome;
        QString out;      // for standard output
        QString warnings; // for standard error, also when it succeeded
    };
    Result run() const;

private:
    const CtlOptions &options_;
    const StoredUnits &stored_;
    QDateTime now_;
    QTimeZone zone_;
};

} // namespace splitac::cli
