#pragma once

#include "history/HistoryFile.h"
#include "platform/Error.h"
#include "schedule/StartedRuns.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

namespace splitac::schedule {

// The runs of schedule entries, kept in the history file beside the device list (table
// "schedule_runs"): one row per entry and local date, written as started before anything is
// sent, and given its outcome when the delivery ends. The row's key keeps an occurrence from
// being started twice, also across a restart. The agent writes it; the app and splitac-ctl read
// each entry's last outcome from it. Older programs that open the history ignore the table.
class RunLog final {
    Q_DISABLE_COPY_MOVE(RunLog)
public:
    // How long runs are kept: as long as the history keeps its rows.
    static constexpr int KeptDays = 30;
    // The history file beside this device list file.
    static QString filePathBeside(const QString &defaultsFilePath);

    // The words stored as a run's outcome.
    static const QString Done;        // "done": every setting confirmed by the unit
    static const QString KeptOther;   // "unit kept other value"
    static const QString Unreachable; // "unreachable": not delivered within its lifetime
    static const QString Refused;     // "refused": the unit answered with an exception
    static const QString Skipped;     // "skipped": found too late to run

    struct Run {
        QString entryId;
        QDate localDate;
        QDateTime due;     // UTC
        QDateTime started; // UTC
        QDateTime done;    // UTC; invalid while the run has no outcome
        QString outcome;   // empty while the run has no outcome
        bool operator==(const Run &other) const = default;
    };

    explicit RunLog(QString filePath);
    ~RunLog();

    const QString &filePath() const { return file_.filePath(); }

    // Opens (and creates) the file and its table; an error says why it could not.
    platform::Error open();
    bool isOpen() const;
    void close();

    // Records the occurrence as started; fails (and nothing is to be sent) when it was recorded
    // before or the write fails.
    platform::Error recordStarted(const QString &entryId, QDate localDate, const QDateTime &due,
                                  const QDateTime &started);
    // Gives a started run its outcome.
    platform::Error recordOutcome(const QString &entryId, QDate localDate, const QDateTime &done,
                                  const QString &outcome);

    // Every run, oldest due first (for `error` see the other calls).
    QList<Run> runs(platform::Error *error = nullptr) const;
    // The runs started without an outcome yet.
    QList<Run> unfinished(platform::Error *error = nullptr) const;
    // The occurrences recorded, for ScheduleClock::due.
    StartedRuns startedRuns(platform::Error *error = nullptr) const;
    // Per entry id, its latest run (by due time).
    QHash<QString, Run> lastRuns(platform::Error *error = nullptr) const;

    // The agent's last look at the schedules, so one started later knows what it missed
    // meanwhile; invalid when no agent has looked yet.
    QDateTime lastChecked(platform::Error *error = nullptr) const;
    platform::Error recordChecked(const QDateTime &checked);

    // Removes the runs due before this time; answers how many went.
    qint64 prune(const QDateTime &before, platform::Error *error = nullptr);

    static const QString ErrorDomain;
    enum ErrorCode { OpenFailed = 1, WriteFailed = 2, ReadFailed = 3, AlreadyStarted = 4 };

private:
    QSqlDatabase database() const { return file_.database(); }
    platform::Error readFailed(const QSqlQuery &query) const;

    history::HistoryFile file_;
};

} // namespace splitac::schedule
