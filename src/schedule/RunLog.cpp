/*
 * Keeps the schedule runs and the agent's last check time as tables inside the history file,
 * opened through history::HistoryFile. open() must succeed before any other call, since every
 * query runs on the file's database connection. A run is inserted by recordStarted with no done
 * time or outcome, and recordOutcome later fills both in. Every list reader goes through runs(),
 * which orders the rows by due time and entry id, then filters or indexes them. Failures come back
 * as platform::Error in ErrorDomain, carrying one of the ErrorCode values and the driver's
 * message.
 */
#include "schedule/RunLog.h"

#include "history/HistoryStore.h"

#include <QSqlError>
#include <QSqlQuery>

namespace splitac::schedule {

// These words are stored verbatim in the outcome column, so changing one leaves existing rows with
// the old word.
const QString RunLog::Done = QStringLiteral("done");
const QString RunLog::KeptOther = QStringLiteral("unit kept other value");
const QString RunLog::Unreachable = QStringLiteral("unreachable");
const QString RunLog::Refused = QStringLiteral("refused");
const QString RunLog::Skipped = QStringLiteral("skipped");
const QString RunLog::ErrorDomain = QStringLiteral("SplitacRunLogErrorDomain");

namespace {

// Joins the caller's description and the driver's text: "cannot remove old runs" and driver text T
// give "cannot remove old runs: T".
platform::Error sqlError(RunLog::ErrorCode code, const QString &what, const QSqlError &error) {
    return platform::Error::make(RunLog::ErrorDomain, code,
                                 QStringLiteral("%1: %2").arg(what, error.text()));
}

// Every stored time is converted to UTC with milliseconds and a "Z", so the texts sort in time
// order. That lets ORDER BY due and prune's "due < ?" compare strings. An invalid time gives a
// null QString.
QString timeText(const QDateTime &time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// A NULL column, such as done on a run without an outcome, reads back as an invalid QDateTime.
QDateTime timeFrom(const QVariant &value) {
    if (value.isNull())
        return {};
    // Stored with its "Z": read back as UTC.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

// Made by whichever program opens the file first; IF NOT EXISTS keeps the history's own schema
// version as it is, so programs that know nothing of schedules open the file as before.
const char *const Tables[] = {
    "CREATE TABLE IF NOT EXISTS schedule_runs ("
    " entry_id TEXT NOT NULL,"
    " local_date TEXT NOT NULL," // the date it was due on, YYYY-MM-DD
    " due TEXT NOT NULL,"        // ISO 8601, UTC
    " started TEXT NOT NULL,"
    " done TEXT,"    // null while the run has no outcome
    " outcome TEXT," // done, unit kept other value, unreachable, refused, skipped
    " PRIMARY KEY (entry_id, local_date))",
    "CREATE TABLE IF NOT EXISTS schedule_checks ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " checked TEXT NOT NULL)",
};

} // namespace

// The runs share the history's file, so the path is the one the history store uses.
QString RunLog::filePathBeside(const QString &defaultsFilePath) {
    return history::HistoryStore::filePathBeside(defaultsFilePath);
}

// Only keeps the path; nothing is opened until open().
RunLog::RunLog(QString filePath)
    : file_(std::move(filePath)) {}

RunLog::~RunLog() = default;

bool RunLog::isOpen() const {
    return file_.isOpen();
}

void RunLog::close() {
    file_.close();
}

platform::Error RunLog::open() {
    platform::Error error = file_.open();
    // A damaged history set aside and started afresh is the history's to tell; the runs go on
    // in the fresh file.
    if (error && !file_.isOpen())
        return error;
    // The tables are created on every open; IF NOT EXISTS makes the repeat do nothing once they
    // exist.
    QSqlQuery query(database());
    for (const char *statement : Tables) {
        if (!query.exec(QString::fromLatin1(statement))) {
            const platform::Error failed = sqlError(
                OpenFailed, QStringLiteral("cannot set up %1").arg(filePath()), query.lastError());
            // Closed on failure so that isOpen() reports false rather than a file without its
            // tables.
            file_.close();
            return failed;
        }
    }
    return {};
}

platform::Error RunLog::readFailed(const QSqlQuery &query) const {
    return sqlError(ReadFailed, QStringLiteral("cannot read %1").arg(filePath()),
                    query.lastError());
}

// The (entry_id, local_date) primary key makes this insert the guard against running one
// occurrence twice. done and outcome stay NULL, which is what unfinished() looks for.
platform::Error RunLog::recordStarted(const QString &entryId, QDate localDate, const QDateTime &due,
                                      const QDateTime &started) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO schedule_runs (entry_id, local_date, due, started) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(entryId);
    query.addBindValue(localDate.toString(Qt::ISODate));
    query.addBindValue(timeText(due));
    query.addBindValue(timeText(started));
    if (!query.exec()) {
        // The key says whether it was there before: a started occurrence is never started again.
        const bool duplicate = query.lastError().nativeErrorCode() == QStringLiteral("19") ||
                               query.lastError().nativeErrorCode() == QStringLiteral("1555");
        // A key clash becomes AlreadyStarted; any other failure becomes WriteFailed.
        return sqlError(duplicate ? AlreadyStarted : WriteFailed,
                        QStringLiteral("cannot record the run of %1 on %2 as started")
                            .arg(entryId, localDate.toString(Qt::ISODate)),
                        query.lastError());
    }
    return {};
}

platform::Error RunLog::recordOutcome(const QString &entryId, QDate localDate,
                                      const QDateTime &done, const QString &outcome) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE schedule_runs SET done = ?, outcome = ? "
                                 "WHERE entry_id = ? AND local_date = ?"));
    query.addBindValue(timeText(done));
    query.addBindValue(outcome);
    query.addBindValue(entryId);
    query.addBindValue(localDate.toString(Qt::ISODate));
    // An UPDATE that matches no row still succeeds in SQL, so the row count is what reports an
    // outcome for an occurrence that was never started.
    if (!query.exec() || query.numRowsAffected() != 1) {
        return sqlError(WriteFailed,
                        QStringLiteral("cannot record the outcome of %1 on %2")
                            .arg(entryId, localDate.toString(Qt::ISODate)),
                        query.lastError());
    }
    return {};
}

// On a failed query the list comes back empty and *error is set only when error is non-null. On
// success *error is left untouched.
QList<RunLog::Run> RunLog::runs(platform::Error *error) const {
    QList<Run> runs;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT entry_id, local_date, due, started, done, outcome "
                                   "FROM schedule_runs ORDER BY due, entry_id"))) {
        if (error)
            *error = readFailed(query);
        return runs;
    }
    while (query.next()) {
        Run run;
        run.entryId = query.value(0).toString();
        run.localDate = QDate::fromString(query.value(1).toString(), Qt::ISODate);
        run.due = timeFrom(query.value(2));
        run.started = timeFrom(query.value(3));
        run.done = timeFrom(query.value(4));
        run.outcome = query.value(5).toString();
        runs << run;
    }
    return runs;
}

// The outcome column reads as an empty string while it is NULL, which marks a run as still open.
QList<RunLog::Run> RunLog::unfinished(platform::Error *error) const {
    QList<Run> open;
    for (const Run &run : runs(error)) {
        if (run.outcome.isEmpty())
            open << run;
    }
    return open;
}

// Every row counts, finished or not, so any occurrence that has a row is never reported due again.
StartedRuns RunLog::startedRuns(platform::Error *error) const {
    StartedRuns started;
    for (const Run &run : runs(error))
        started.insert(run.entryId, run.localDate);
    return started;
}

QHash<QString, RunLog::Run> RunLog::lastRuns(platform::Error *error) const {
    QHash<QString, Run> last;
    // Oldest due first: a later run of the same entry takes its place.
    for (const Run &run : runs(error))
        last.insert(run.entryId, run);
    return last;
}

// Both "no row yet" and a failed query give an invalid time; only error tells them apart.
QDateTime RunLog::lastChecked(platform::Error *error) const {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT checked FROM schedule_checks WHERE id = 1"))) {
        if (error)
            *error = readFailed(query);
        return {};
    }
    return query.next() ? timeFrom(query.value(0)) : QDateTime();
}

// An upsert on id 1: the first call inserts the row and later calls overwrite its time. The
// table's CHECK keeps it to that one row.
platform::Error RunLog::recordChecked(const QDateTime &checked) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO schedule_checks (id, checked) VALUES (1, ?) "
                                 "ON CONFLICT (id) DO UPDATE SET checked = excluded.checked"));
    query.addBindValue(timeText(checked));
    if (!query.exec()) {
        return sqlError(WriteFailed, QStringLiteral("cannot record the schedules' last check"),
                        query.lastError());
    }
    return {};
}

// Only rows with an outcome are deleted, so an unfinished run stays however old it is. Returns 0
// on failure and otherwise the driver's count of deleted rows.
qint64 RunLog::prune(const QDateTime &before, platform::Error *error) {
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("DELETE FROM schedule_runs WHERE due < ? AND outcome IS NOT NULL"));
    query.addBindValue(timeText(before));
    if (!query.exec()) {
        if (error)
            *error =
                sqlError(WriteFailed, QStringLiteral("cannot remove old runs"), query.lastError());
        return 0;
    }
    return query.numRowsAffected();
}

} // namespace splitac::schedule
