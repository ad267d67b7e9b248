#pragma once

#include "cli/RequestedSettings.h"
#include "net/http/ChecksumEndpoint.h"
#include "schedule/ScheduleEntry.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>

namespace splitac::cli {

// What one splitac-ctl command line asks for. Parsing never exits: help and errors come back as
// texts for the caller to print.
struct CtlOptions {
    enum class Command { List, Status, Set, History, Schedule, Agent };
    // What `schedule NAME [ACTION [ID]]` does with the unit's entries.
    enum class ScheduleAction { List, Add, Remove, Enable, Disable };
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};
    static constexpr int DefaultHistoryHours = 24;
    static constexpr int MaximumHistoryHours = 30 * 24; // as long as the history is kept

    Command command = Command::List;
    QString unitName;                      // status, set and history
    QString configDir;                     // where the device list lives; empty: the app's place
    net::ChecksumEndpoint checksumService; // where checksums are asked
    std::chrono::milliseconds timeout = DefaultTimeout;   // for each answer
    bool json = false;                                    // list, status and history
    int hours = DefaultHistoryHours;                      // history: how far back
    bool verbose = false;                                 // the session's log lines on stderr
    RequestedSettings settings;                           // set and schedule add
    ScheduleAction scheduleAction = ScheduleAction::List; // schedule
    QString entryId;                                      // schedule remove, enable, disable
    schedule::Days days;                                  // schedule add
    QTime at;                                             // schedule add: local time

    QString help;  // set when --help was asked for: print it and stop (status 0)
    QString error; // set when the line could not be understood: print it and stop (status 2)

    // The stored list's file for configDir (the app's own when empty).
    QString defaultsFilePath() const;
    // The measurement history beside it.
    QString historyFilePath() const;
    // The schedules beside it.
    QString schedulesFilePath() const;
    // The folder of them all.
    QString configFolder() const;

    static CtlOptions parse(const QStringList &arguments);
};

} // namespace splitac::cli
