#include "cli/Outcome.h"

namespace splitac::cli {

Outcome Outcome::failure(Status status, QString message) {
    Outcome outcome;
    outcome.status_ = status;
    outcome.message_ = std::move(message);
    return outcome;
}

QString Outcome::statusTable() {
    return QStringLiteral(
        "Exit status:\n"
        "  0  done: the status, list or history was printed, or the unit confirmed every change\n"
        "  2  bad arguments\n"
        "  3  unknown unit (no stored unit of that name, several, or an unusable record)\n"
        "  4  the stored device list cannot be read\n"
        "  5  the unit's gateway cannot be reached\n"
        "  6  the checksum service is not reachable or did not answer with a checksum\n"
        "  7  no network is up (offline)\n"
        "  8  the unit refused an order (Modbus exception or another value)\n"
        "  9  time-out: no answer within --timeout seconds\n"
        " 10  the measurement history cannot be read\n");
}

} // namespace splitac::cli
