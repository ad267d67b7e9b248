/*
 * Keeps a record of schedule runs in an SQLite file through Qt's SQL module. Each RunLog has its
 * own named connection. open must succeed before the record and read calls, which look up the
 * connection by that name without opening it. A run enters as a row with no outcome through
 * recordStarted and is completed by recordOutcome; runs reads every row, and unfinished and
 * startedRuns are filters over it.
 */
#include "agent/RunLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace splitac::agent {

const QString RunLog::FileName = QStringLiteral("schedule-runs.sqlite");
const QString RunLog::Done = QStringLiteral("done");
const QString RunLog::KeptOther = QStringLiteral("unit kept other value");
const QString RunLog::Unreachable = QStringLiteral("unreachable");
const QString RunLog::Refused = QStringLiteral("refused");
const QString RunLog::Skipped = QStringLiteral("skipped");
const QString RunLog::ErrorDomain = QStringLiteral("SplitacRunLogErrorDomain");

namespace {

// Wraps a Qt SQL failure into the run log's error domain, joining what was attempted with the
// driver's own text.
platform::Error sqlError(RunLog::ErrorCode code, const QString &what, const QSqlError &error) {
    return platform::Error::make(RunLog::ErrorDomain, code,
                                 QStringLiteral("%1: %2").arg(what, error.text()));
}

// An invalid time becomes an empty string, which the NOT NULL columns still accept.
QString timeText(const QDateTime &time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// A NULL column, as done is before a run has an outcome, reads back as an invalid time.
QDateTime timeFrom(const QVariant &value) {
    if (value.isNull())
        return {};
    // Stored with its "Z": read back as UTC.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

} // namespace

QString RunLog::filePathBeside(const QString &defaultsFilePath) {
    return QFileInfo(defaultsFilePath).absoluteDir().absoluteFilePath(FileName);
}

// A fresh UUID in the name keeps two RunLog objects from sharing, or removing, each other's
// connection.
RunLog::RunLog(QString filePath)
    : filePath_(std::move(filePath))
    , connectionName_(QStringLiteral("splitac-runs-") + QUuid::createUuid().toString()) {}

// Fetched without opening, so a connection that was never opened is only removed.
RunLog::~RunLog() {
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool RunLog::isOpen() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

// A second call reuses the connection made by the first one instead of adding the same name again.
platform::Error RunLog::open() {
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath_);
    // Another program may read the file while the agent writes it.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return sqlError(OpenFailed, QStringLiteral("cannot open %1").arg(filePath_),
                        db.lastError());
    QSqlQuery query(db);
    // The composite primary key allows one row per entry and local date; done and outcome stay
    // NULL until recordOutcome fills them.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS runs ("
                                   "entry_id TEXT NOT NULL, local_date TEXT NOT NULL, "
                                   "due TEXT NOT NULL, started TEXT NOT NULL, done TEXT, "
                                   "outcome TEXT, PRIMARY KEY (entry_id, local_date))"))) {
        const platform::Error error = sqlError(
            OpenFailed, QStringLiteral("cannot set up %1").arg(filePath_), query.lastError());
        // Closed again, so isOpen reports false when the table could not be set up.
        db.close();
        return error;
    }
    return {};
}

platform::Error RunLog::recordStarted(const QString &entryId, QDate localDate, const QDateTime &due,
                                      const QDateTime &started) {
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.prepare(QStringLiteral("INSERT INTO runs (entry_id, local_date, due, started) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(entryId);
    query.addBindValue(localDate.toString(Qt::ISODate));
    query.addBindValue(timeText(due));
    query.addBindValue(timeText(started));
    // Two native driver codes are read as the key already being taken, which callers see as
    // AlreadyStarted; any other failure is WriteFailed.
    if (!query.exec()) {
        // The key says whether it was there before: a started occurrence is never started again.
        const bool duplicate = query.lastError().nativeErrorCode() == QStringLiteral("19") ||
                               query.lastError().nativeErrorCode() == QStringLiteral("1555");
        return sqlError(duplicate ? AlreadyStarted : WriteFailed,
                        QStringLiteral("cannot record the run of %1 on %2 as started")
                            .arg(entryId, localDate.toString(Qt::ISODate)),
                        query.lastError());
    }
    return {};
}

platform::Error RunLog::recordOutcome(const QString &entryId, QDate localDate,
                                      const QDateTime &done, const QString &outcome) {
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.prepare(QStringLiteral(
        "UPDATE runs SET done = ?, outcome = ? WHERE entry_id = ? AND local_date = ?"));
    query.addBindValue(timeText(done));
    query.addBindValue(outcome);
    query.addBindValue(entryId);
    query.addBindValue(localDate.toString(Qt::ISODate));
    // An update that matches no row, as for an occurrence that was never started, is reported as
    // WriteFailed just like a failed query.
    if (!query.exec() || query.numRowsAffected() != 1) {
        return sqlError(WriteFailed,
                        QStringLiteral("cannot record the outcome of %1 on %2")
                            .arg(entryId, localDate.toString(Qt::ISODate)),
                        query.lastError());
    }
    return {};
}

QList<RunLog::Run> RunLog::runs(platform::Error *error) const {
    QList<Run> runs;
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    // The UTC text has a fixed layout, so ordering by due text orders by time; entry_id breaks
    // ties.
    if (!query.exec(QStringLiteral("SELECT entry_id, local_date, due, started, done, outcome "
                                   "FROM runs ORDER BY due, entry_id"))) {
        // On success error is left as it was; on failure an empty list is returned.
        if (error)
            *error = sqlError(ReadFailed, QStringLiteral("cannot read %1").arg(filePath_),
                              query.lastError());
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

QList<RunLog::Run> RunLog::unfinished(platform::Error *error) const {
    QList<Run> open;
    for (const Run &run : runs(error)) {
        // A NULL outcome reads as an empty string, which marks a run that is still open.
        if (run.outcome.isEmpty())
            open << run;
    }
    return open;
}

schedule::StartedRuns RunLog::startedRuns(platform::Error *error) const {
    schedule::StartedRuns started;
    // Finished runs count too, because any recorded row marks its occurrence as started. A read
    // error yields an empty set.
    for (const Run &run : runs(error))
        started.insert(run.entryId, run.localDate);
    return started;
}

} // namespace splitac::agent
