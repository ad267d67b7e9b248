#pragma once

#include <QString>

namespace splitac::cli {

// How one splitac-ctl command ended: the process's exit status and, for a failure, the message
// the user reads. Each kind of failure has its own status so that scripts can tell them apart.
class Outcome final {
public:
    enum Status : int {
        Done = 0,                  // every change confirmed, or the status / list printed
        Usage = 2,                 // the command line could not be understood
        UnknownUnit = 3,           // no stored unit of that name (or several, or unusable)
        StoredListUnreadable = 4,  // the stored list could not be read (or schedules not saved)
        GatewayUnreachable = 5,    // no connection to the unit's gateway
        ChecksumServiceFailed = 6, // the checksum service did not answer with a checksum
        NetworkOffline = 7,        // no network is up at all
        UnitRefused = 8,           // the unit answered with an exception or another value
        TimedOut = 9,              // no answer within the time-out
        HistoryUnreadable = 10,    // the measurement history could not be read
        AgentNotRunning = 11       // agent: no splitac-agent runs for the configuration folder
    };

    static Outcome done() { return {}; }
    static Outcome failure(Status status, QString message);

    Status status() const { return status_; }
    const QString &message() const { return message_; }
    bool succeeded() const { return status_ == Done; }

    // The exit statuses and their meaning, one per line, for --help.
    static QString statusTable();

private:
    Status status_ = Done;
    QString message_;
};

} // namespace splitac::cli
