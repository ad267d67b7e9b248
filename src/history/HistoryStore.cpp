#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace splitac::history {

const QString HistoryStore::FileName = QStringLiteral("history.sqlite");

namespace {

// The fixed context "HistoryStore" means these texts are looked up under one context, whichever
// function calls this.
QString translate(const char *text) {
    return QCoreApplication::translate("HistoryStore", text);
}

qint64 msecs(const QDateTime &time) {
    return time.toMSecsSinceEpoch();
}

// Rows hold integer milliseconds since the epoch; reading them back as UTC gives the same instant
// whatever time zone wrote the row.
QDateTime fromMsecs(qint64 value) {
    return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
}

} // namespace

// A relative device list path is resolved against the current directory first, so the history path
// is always absolute.
QString HistoryStore::filePathBeside(const QString &defaultsFilePath) {
    return QFileInfo(defaultsFilePath).absoluteDir().absoluteFilePath(FileName);
}

HistoryStore::HistoryStore(QString filePath, QObject *parent)
    : QObject(parent)
    , file_(std::move(filePath))
    , clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    // Each timer firing prunes at the clock's time then, not at the time given to open(); only
    // open() starts the timer.
    connect(&pruneTimer_, &QTimer::timeout, this, [this] { prune(clock_()); });
}

void HistoryStore::setClock(Clock clock) {
    clock_ = std::move(clock);
}

HistoryStore::~HistoryStore() {
    // The prepared queries are released here, before file_ closes the connection they were
    // prepared on.
    dropStatements();
}

// Everything cleared here is tied to the current connection: a fresh file gives units new ids, and
// cached data versions only compare within one connection.
void HistoryStore::dropStatements() {
    insertMeasurement_.reset();
    insertState_.reset();
    lastState_.reset();
    findUnit_.reset();
    insertUnit_.reset();
    dataVersion_.reset();
    unitIds_.clear();
    knownStates_.clear();
}

// The timer is stopped so nothing runs on the closed store; every public call also returns early
// through isOpen().
void HistoryStore::close() {
    pruneTimer_.stop();
    dropStatements();
    file_.close();
}

// Queries prepared on a previous connection must not be reused once the file is opened again, so
// they go before open().
platform::Error HistoryStore::openFile() {
    pruneTimer_.stop();
    dropStatements();
    return file_.open();
}

platform::Error HistoryStore::openForReading() {
    const platform::Error error = openFile();
    // An error here, including CorruptFileMovedAside with the store open, counts as told; a clean
    // open re-arms failed() for later write errors.
    told_ = bool(error);
    return error;
}

platform::Error HistoryStore::open(const QDateTime &now) {
    told_ = true; // what goes wrong while opening is answered, not signalled
    platform::Error error = openFile();
    if (file_.isOpen()) {
        // Pruning reads every measurement page: damage the quick check skipped shows here.
        platform::Error pruneError;
        // A default (invalid) now falls back to the clock.
        prune(now.isValid() ? now : clock_(), &pruneError);
        // A failed prune has already gone through writeFailed, which may have closed or reopened
        // the file; told_ is true, so no signal, and its error replaces the open result.
        if (pruneError)
            error = pruneError;
    }
    // A program that keeps the store open for days keeps pruning it.
    if (file_.isOpen())
        pruneTimer_.start(pruneInterval_);
    // told_ ends false only when both the opening and the first prune succeeded.
    told_ = bool(error);
    return error;
}

// Each statement is prepared once per connection and then rebound and re-run; dropStatements()
// resets the pointer so the next call prepares it on the new connection.
QSqlQuery &HistoryStore::prepared(std::unique_ptr<QSqlQuery> &query, const char *statement) {
    if (!query) {
        query = std::make_unique<QSqlQuery>(file_.database());
        query->prepare(QString::fromLatin1(statement));
    }
    return *query;
}

// Used for statements without bound values: BEGIN IMMEDIATE, COMMIT and ROLLBACK.
std::optional<QSqlError> HistoryStore::execute(const QString &statement) {
    QSqlQuery query(file_.database());
    if (query.exec(statement))
        return std::nullopt;
    return query.lastError();
}

// Its own error is ignored: the error reported is the one that made the transaction fail.
void HistoryStore::rollback() {
    execute(QStringLiteral("ROLLBACK"));
}

platform::Error HistoryStore::writeFailed(const QSqlQuery &query) {
    return writeFailed(query.lastError());
}

platform::Error HistoryStore::writeFailed(const QSqlError &why) {
    platform::Error error = platform::Error::make(
        HistoryFile::ErrorDomain, HistoryFile::WriteFailed,
        translate("无法写入历史记录 %1: %2").arg(file_.filePath(), why.text()));
    // Statements go before the file is closed or reopened, so none outlives its connection.
    dropStatements();
    if (HistoryFile::saysDamaged(why))
        error = file_.reopenAfterDamage(error);
    else
        file_.close();
    // Because told_ is only reset by opening, a second failure on the fresh file after a move
    // aside is answered but not signalled.
    if (!told_) {
        told_ = true;
        emit failed(error);
    }
    return error;
}

// Unlike a failed write, a failed read leaves the store open.
platform::Error HistoryStore::readFailed(const QSqlQuery &query) const {
    return platform::Error::make(
        HistoryFile::ErrorDomain, HistoryFile::ReadFailed,
        translate("无法读取历史记录 %1: %2").arg(file_.filePath(), query.lastError().text()));
}

// Looks the unit up in the cache, then in the units table; with create, a missing unit is inserted
// and looked up again, so the id always comes from a SELECT.
std::optional<qint64> HistoryStore::unitId(const UnitKey &unit, bool create,
                                           platform::Error *error) {
    if (const auto it = unitIds_.constFind(unit); it != unitIds_.cend())
        return *it;
    QSqlQuery &find = prepared(findUnit_, "SELECT id FROM units WHERE eui = ? AND station = ?");
    const auto lookUp = [&]() -> std::optional<qint64> {
        find.addBindValue(unit.eui);
        find.addBindValue(unit.station);
        if (!find.exec()) {
            // On the way to a write, a failed look-up is a failed write.
            const platform::Error failure = create ? writeFailed(find) : readFailed(find);
            if (error)
                *error = failure;
            return std::nullopt;
        }
        std::optional<qint64> id;
        if (find.next())
            id = find.value(0).toLongLong();
        // Releases the result so the same prepared query can run again in the second look-up.
        find.finish();
        return id;
    };
    if (std::optional<qint64> id = lookUp()) {
        unitIds_.insert(unit, *id);
        return id;
    }
    // A reading call for an unknown unit ends here with no error set.
    if (!create || (error && *error))
        return std::nullopt;
    // Another program may add the same unit meanwhile: the second insert is ignored and both
    // find the one row.
    QSqlQuery &insert =
        prepared(insertUnit_, "INSERT OR IGNORE INTO units (eui, station) VALUES (?, ?)");
    insert.addBindValue(unit.eui);
    insert.addBindValue(unit.station);
    if (!insert.exec()) {
        if (error)
            *error = writeFailed(insert);
        return std::nullopt;
    }
    if (std::optional<qint64> id = lookUp()) {
        unitIds_.insert(unit, *id);
        return id;
    }
    return std::nullopt;
}

// Every call inserts a row: measurements are never compared with earlier ones.
platform::Error HistoryStore::addMeasurement(const UnitKey &unit, const Measurement &measurement) {
    if (!isOpen())
        return {};
    platform::Error error;
    const std::optional<qint64> id = unitId(unit, true, &error);
    if (!id)
        return error;
    QSqlQuery &insert =
        prepared(insertMeasurement_, "INSERT INTO measurements (unit, time, outlet_tenths, "
                                     "return_tenths, current_ma) VALUES (?, ?, ?, ?, ?)");
    // Bound values follow the order of the column list.
    insert.addBindValue(*id);
    insert.addBindValue(msecs(measurement.time));
    insert.addBindValue(measurement.outletTenths);
    insert.addBindValue(measurement.returnTenths);
    insert.addBindValue(measurement.currentMilliamps);
    if (!insert.exec())
        return writeFailed(insert);
    emit measurementAdded(unit, measurement);
    return {};
}

std::optional<StateChange> HistoryStore::lastState(qint64 unit, QSqlError *why,
                                                   const QDateTime &before) {
    const auto read = [&](QSqlQuery &query) -> std::optional<StateChange> {
        if (!query.exec()) {
            *why = query.lastError();
            return std::nullopt;
        }
        std::optional<StateChange> state;
        if (query.next()) {
            state =
                StateChange{fromMsecs(query.value(0).toLongLong()), query.value(1).toBool(),
                            query.value(2).toInt(), query.value(3).toInt(), query.value(4).toInt()};
        }
        query.finish();
        return state;
    };
    // Without a time, the latest written row is taken by row id, so a clock set back still yields
    // what was stored last.
    if (!before.isValid()) {
        // The row written last, whatever time a clock gave it: rows are read back from the end
        // of the table to the unit's last one. The index by unit and time would have the unit's
        // rows sorted by row id first, all of them, at every state answer.
        QSqlQuery &query = prepared(
            lastState_, "SELECT time, power, mode, speed, set_temperature FROM state_changes "
                        "NOT INDEXED WHERE unit = ? ORDER BY rowid DESC LIMIT 1");
        query.addBindValue(unit);
        return read(query);
    }
    // With a time: the latest row strictly before it, equal times broken by the larger row id;
    // rows at t=100 with rowid 5 and 7 and before=150 give rowid 7.
    QSqlQuery query(file_.database());
    query.prepare(QStringLiteral("SELECT time, power, mode, speed, set_temperature FROM "
                                 "state_changes WHERE unit = ? AND time < ? ORDER BY time DESC, "
                                 "rowid DESC LIMIT 1"));
    query.addBindValue(unit);
    query.addBindValue(msecs(before));
    return read(query);
}

std::optional<qint64> HistoryStore::dataVersion() {
    QSqlQuery &query = prepared(dataVersion_, "PRAGMA data_version");
    if (!query.exec() || !query.next())
        return std::nullopt;
    const qint64 version = query.value(0).toLongLong();
    query.finish();
    return version;
}

bool HistoryStore::repeatsKnownState(qint64 unit, const StateChange &state) {
    const auto known = knownStates_.constFind(unit);
    // Only matching settings and an unchanged data version count; otherwise addStateChange takes
    // the write lock and compares with the file.
    return known != knownStates_.cend() && known->state.sameSettings(state) &&
           dataVersion() == known->version;
}

bool HistoryStore::holdsLastState(const UnitKey &unit, const StateChange &state) {
    if (!isOpen())
        return false;
    // Only units already in the id cache can answer true; the units table is not read here.
    const auto id = unitIds_.constFind(unit);
    return id != unitIds_.cend() && repeatsKnownState(*id, state);
}

platform::Error HistoryStore::addStateChange(const UnitKey &unit, const StateChange &state,
                                             bool *written) {
    // Cleared first, so every early return reports nothing written.
    if (written)
        *written = false;
    if (!isOpen())
        return {};
    platform::Error error;
    const std::optional<qint64> id = unitId(unit, true, &error);
    if (!id)
        return error;
    // An answer that repeats the settings this store last read or wrote for the unit, with no
    // other program's write since, changes nothing: it is settled without the write lock, which
    // every poll of an idle panel would otherwise take and give back.
    if (repeatsKnownState(*id, state))
        return {};
    // The comparison with the last row and the insert are one step, so that two programs that
    // read the same change store it once.
    if (const std::optional<QSqlError> why = execute(QStringLiteral("BEGIN IMMEDIATE")))
        return writeFailed(*why);
    QSqlError why;
    const std::optional<StateChange> last = lastState(*id, &why);
    if (why.isValid()) {
        rollback();
        return writeFailed(why);
    }
    // Read under the write lock: no other program can write between the row and this count.
    const std::optional<qint64> version = dataVersion();
    // Equal to the stored row: the rollback gives the write lock back, and the row read under the
    // lock is cached with the version read with it.
    if (last && last->sameSettings(state)) {
        rollback();
        if (version)
            knownStates_.insert(*id, KnownState{*last, *version});
        return {};
    }
    QSqlQuery &insert =
        prepared(insertState_, "INSERT INTO state_changes (unit, time, power, mode, speed, "
                               "set_temperature) VALUES (?, ?, ?, ?, ?, ?)");
    insert.addBindValue(*id);
    insert.addBindValue(msecs(state.time));
    insert.addBindValue(state.power ? 1 : 0);
    insert.addBindValue(state.mode);
    insert.addBindValue(state.speed);
    insert.addBindValue(state.setTemperature);
    if (!insert.exec()) {
        const QSqlError why = insert.lastError();
        rollback();
        return writeFailed(why);
    }
    // A failed commit is rolled back too, so the connection is not left inside the transaction.
    if (const std::optional<QSqlError> why = execute(QStringLiteral("COMMIT"))) {
        rollback();
        return writeFailed(*why);
    }
    // This connection's own commits leave its data version as it was.
    if (version)
        knownStates_.insert(*id, KnownState{state, *version});
    else
        knownStates_.remove(*id);
    if (written)
        *written = true;
    emit stateChangeAdded(unit, state);
    return {};
}

std::optional<QSqlQuery> HistoryStore::rowsSince(const UnitKey &unit, const QDateTime &since,
                                                 const QString &columns, const QString &table,
                                                 platform::Error *error) {
    if (!isOpen())
        return std::nullopt;
    const std::optional<qint64> id = unitId(unit, false, error);
    if (!id)
        return std::nullopt;
    QSqlQuery query(file_.database());
    query.setForwardOnly(true);
    // Columns and table are spliced in as text from the callers' fixed names; since is inclusive,
    // and equal times keep insertion order by row id.
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE unit = ? AND time >= ? "
                                 "ORDER BY time, rowid")
                      .arg(columns, table));
    query.addBindValue(*id);
    query.addBindValue(msecs(since));
    if (!query.exec()) {
        if (error)
            *error = readFailed(query);
        return std::nullopt;
    }
    return query;
}

QList<Measurement> HistoryStore::measurements(const UnitKey &unit, const QDateTime &since,
                                              platform::Error *error) {
    QList<Measurement> result;
    std::optional<QSqlQuery> query =
        rowsSince(unit, since, QStringLiteral("time, outlet_tenths, return_tenths, current_ma"),
                  QStringLiteral("measurements"), error);
    // A failed or empty query leaves an empty list; *error tells the two apart.
    while (query && query->next()) {
        result.append({fromMsecs(query->value(0).toLongLong()), query->value(1).toInt(),
                       query->value(2).toInt(), query->value(3).toInt()});
    }
    return result;
}

QList<StateChange> HistoryStore::stateChanges(const UnitKey &unit, const QDateTime &since,
                                              platform::Error *error) {
    QList<StateChange> result;
    std::optional<QSqlQuery> query =
        rowsSince(unit, since, QStringLiteral("time, power, mode, speed, set_temperature"),
                  QStringLiteral("state_changes"), error);
    while (query && query->next()) {
        result.append({fromMsecs(query->value(0).toLongLong()), query->value(1).toBool(),
                       query->value(2).toInt(), query->value(3).toInt(), query->value(4).toInt()});
    }
    return result;
}

std::optional<StateChange> HistoryStore::lastStateChange(const UnitKey &unit,
                                                         const QDateTime &before,
                                                         platform::Error *error) {
    if (!isOpen())
        return std::nullopt;
    const std::optional<qint64> id = unitId(unit, false, error);
    if (!id)
        return std::nullopt;
    QSqlError why;
    std::optional<StateChange> state = lastState(*id, &why, before);
    // Read errors are reported but, unlike writes, leave the store open.
    if (why.isValid() && error)
        *error =
            platform::Error::make(HistoryFile::ErrorDomain, HistoryFile::ReadFailed,
                                  translate("无法读取历史记录 %1: %2").arg(filePath(), why.text()));
    return state;
}

std::optional<QDateTime> HistoryStore::newestRowTime(QSqlError *why) {
    QSqlQuery query(file_.database());
    // max() of an empty table is NULL and the outer max() skips NULLs, so the answer is NULL only
    // when both tables are empty.
    if (!query.exec(
            QStringLiteral("SELECT max(time) FROM (SELECT max(time) AS time FROM "
                           "measurements UNION ALL SELECT max(time) FROM state_changes)"))) {
        *why = query.lastError();
        return std::nullopt;
    }
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return fromMsecs(query.value(0).toLongLong());
}

qint64 HistoryStore::prune(const QDateTime &now, platform::Error *error) {
    if (!isOpen())
        return 0;
    const auto fail = [this, error](const QSqlError &why) {
        const platform::Error failure = writeFailed(why);
        if (error)
            *error = failure;
    };
    // Kept days are counted back from the newest row when the clock is past it: a clock set
    // years ahead would otherwise remove everything, and each row it writes would go at the next
    // start after the clock is right again.
    QSqlError why;
    const std::optional<QDateTime> newest = newestRowTime(&why);
    if (why.isValid()) {
        fail(why);
        return 0;
    }
    if (!newest)
        return 0;
    // With the clock at day 400 and the newest row from day 100, rows before day 70 go, and the 30
    // days up to day 100 stay; a clock behind the newest row is used as it is.
    const QDateTime before = std::min(now, *newest).addDays(-KeptDays);
    qint64 removed = 0;
    // A unit's last settings may be among what goes.
    knownStates_.clear();
    for (const QString &table : {QStringLiteral("measurements"), QStringLiteral("state_changes")}) {
        {
            QSqlQuery query(file_.database());
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE time < ?").arg(table));
            query.addBindValue(msecs(before));
            if (query.exec())
                removed += query.numRowsAffected();
            else
                why = query.lastError();
        }
        if (why.isValid()) {
            fail(why);
            // A failure on state_changes still answers the rows already removed from measurements.
            return removed;
        }
    }
    return removed;
}

} // namespace splitac::history
