#pragma once

#include "platform/Error.h"
#include "schedule/StartedRuns.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace splitac::agent {

// The runs of schedule entries, in their own SQLite file beside the device list
// ("schedule-runs.sqlite", table "runs"): one row per entry and local date, written as started
// before anything is sent, and given its outcome when the delivery ends. The row's key keeps an
// occurrence from being started twice, also across a restart.
class RunLog final {
    Q_DISABLE_COPY_MOVE(RunLog)
public:
    static const QString FileName; // "schedule-runs.sqlite"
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

    const QString &filePath() const { return filePath_; }

    // Opens (and creates) the file; an error says why it could not.
    platform::Error open();
    bool isOpen() const;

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
    schedule::StartedRuns startedRuns(platform::Error *error = nullptr) const;

    static const QString ErrorDomain;
    enum ErrorCode { OpenFailed = 1, WriteFailed = 2, ReadFailed = 3, AlreadyStarted = 4 };

private:
    QString filePath_;
    QString connectionName_;
};

} // namespace splitac::agent
