/*
 * Builds failure outcomes and the exit-status text for --help. A done outcome is the
 * default-constructed one, with status 0 and an empty message.
 */
#include "cli/Outcome.h"

namespace splitac::cli {

Outcome Outcome::failure(Status status, QString message) {
    // The status is taken as given, so a failure built with Done would still count as succeeded.
    Outcome outcome;
    outcome.status_ = status;
    outcome.message_ = std::move(message);
    return outcome;
}

QString Outcome::statusTable() {
    // These numbers are written out by hand and must stay in step with Outcome::Status.
    return QStringLiteral(
        "Exit status:\n"
        "  0  done: the status, list, history or schedule was printed or changed, the unit\n"
        "     confirmed every change, or (agent) an agent runs for the folder\n"
        "  2  bad arguments\n"
        "  3  unknown unit (no stored unit of that name, several, or an unusable record)\n"
        "  4  the stored device list cannot be read, or the schedules cannot be saved\n"
        "  5  the unit's gateway cannot be reached\n"
        "  6  the checksum service is not reachable or did not answer with a checksum\n"
        "  7  no network is up (offline)\n"
        "  8  the unit refused an order (Modbus exception or another value)\n"
        "  9  time-out: no answer within --timeout seconds\n"
        " 10  the measurement history cannot be read\n"
        " 11  no splitac-agent runs for the configuration folder (agent)\n");
}

} // namespace splitac::cli
