#include "history/HistoryFile.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace splitac::history {

const QString HistoryFile::ErrorDomain = QStringLiteral("HistoryStoreErrorDomain");

namespace {

const QString Driver = QStringLiteral("QSQLITE");

// SQLite's primary result codes that say another connection holds the file.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
// And those that say the file itself is bad.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

QString translate(const char *text) {
    return QCoreApplication::translate("HistoryStore", text);
}

// Each store gets a connection of its own: connections are per thread, and two stores on one
// thread must not share one.
QString uniqueConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("splitac-history-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS units ("
    " id INTEGER PRIMARY KEY,"
    " eui TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " UNIQUE (eui, station))",
    "CREATE TABLE IF NOT EXISTS measurements ("
    " unit INTEGER NOT NULL REFERENCES units (id),"
    " time INTEGER NOT NULL," // milliseconds since 1970-01-01 UTC
    " outlet_tenths INTEGER NOT NULL,"
    " return_tenths INTEGER NOT NULL,"
    " current_ma INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS measurements_by_unit_time ON measurements (unit, time)",
    "CREATE TABLE IF NOT EXISTS state_changes ("
    " unit INTEGER NOT NULL REFERENCES units (id),"
    " time INTEGER NOT NULL,"
    " power INTEGER NOT NULL,"
    " mode INTEGER NOT NULL,"
    " speed INTEGER NOT NULL,"
    " set_temperature INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS state_changes_by_unit_time ON state_changes (unit, time)",
};

} // namespace

bool HistoryFile::saysDamaged(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SqliteCorrupt || code == SqliteNotADatabase);
}

bool HistoryFile::saysBusy(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SqliteBusy || code == SqliteLocked);
}

HistoryFile::HistoryFile(QString filePath)
    : filePath_(std::move(filePath))
    , connectionName_(uniqueConnectionName()) {}

HistoryFile::~HistoryFile() {
    close();
}

QSqlDatabase HistoryFile::database() const {
    return QSqlDatabase::database(connectionName_, false);
}

void HistoryFile::close() {
    open_ = false;
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

platform::Error HistoryFile::open() {
    close();
    if (!QSqlDatabase::isDriverAvailable(Driver))
        return platform::Error::make(ErrorDomain, DriverMissing,
                                     translate("缺少Qt的SQLite驱动(libqt6sql6-sqlite)"));
    std::optional<Failure> failure = openConnection();
    // Two programs that open a new file at once both switch it to the write-ahead log, and
    // SQLite answers one of them busy at once rather than wait (it could be a deadlock): that
    // one opens again, within the busy time-out.
    QElapsedTimer waited;
    waited.start();
    while (failure && failure->busy && waited.elapsed() < BusyTimeout.count()) {
        close();
        QThread::msleep(RetryPause.count());
        failure = openConnection();
    }
    if (!failure) {
        open_ = true;
        return {};
    }
    if (!failure->damaged)
        return failure->error;
    return reopenAfterDamage(failure->error);
}

platform::Error HistoryFile::reopenAfterDamage(const platform::Error &cause) {
    close();
    if (heldByAnother())
        return platform::Error::make(
            ErrorDomain, CorruptFileInUse,
            translate("历史记录文件 %1 已损坏,但另一个程序正打开着它;本次运行不记录历史")
                .arg(filePath_),
            cause);
    const std::optional<QString> aside = moveAside();
    if (!aside)
        return platform::Error::make(ErrorDomain, CorruptFileNotMoved,
                                     translate("历史记录文件 %1 已损坏,且无法移走").arg(filePath_),
                                     cause);
    if (std::optional<Failure> again = openConnection()) {
        close();
        return again->error;
    }
    open_ = true;
    return platform::Error::make(ErrorDomain, CorruptFileMovedAside,
                                 translate("历史记录文件已损坏,已移至 %1").arg(*aside), cause);
}

std::optional<HistoryFile::Failure> HistoryFile::openConnection() {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connectionName_);
        db.setDatabaseName(filePath_);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(BusyTimeout.count())));
        if (!db.open()) {
            return Failure{
                platform::Error::make(
                    ErrorDomain, OpenFailed,
                    translate("无法打开历史记录文件 %1: %2").arg(filePath_, db.lastError().text())),
                saysDamaged(db.lastError()), saysBusy(db.lastError())};
        }
    }
    return prepare();
}

std::optional<HistoryFile::Failure> HistoryFile::prepare() {
    QSqlDatabase db = database();
    QSqlQuery query(db);
    const auto failed = [this, &query](const char *step) {
        return Failure{
            platform::Error::make(
                ErrorDomain, OpenFailed,
                translate("无法打开历史记录文件 %1: %2").arg(filePath_, query.lastError().text()))
                .withUserInfo(QStringLiteral("step"), QString::fromLatin1(step)),
            saysDamaged(query.lastError()), saysBusy(query.lastError())};
    };
    // The write-ahead log lets the app read while splitac-ctl writes; with it, NORMAL syncs only
    // at checkpoints, so a write is not a disk flush (a power cut may lose the last rows, never
    // the file).
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(qint64(BusyTimeout.count()))))
        return failed("busy_timeout");
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return failed("journal_mode");
    if (!query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
        return failed("synchronous");
    // The check reads every page: a few milliseconds per megabyte at each start. Bigger files
    // skip it; damage there shows as an error of the first read or write that meets it.
    if (QFileInfo(filePath_).size() <= QuickCheckLimitBytes) {
        if (!query.exec(QStringLiteral("PRAGMA quick_check")))
            return failed("quick_check");
        if (!query.next() || query.value(0).toString() != QStringLiteral("ok")) {
            return Failure{
                platform::Error::make(ErrorDomain, OpenFailed,
                                      translate("历史记录文件 %1 未通过完整性检查").arg(filePath_)),
                true};
        }
        query.finish();
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")))
        return failed("user_version");
    const int version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    if (version > SchemaVersion) {
        return Failure{
            platform::Error::make(ErrorDomain, OpenFailed,
                                  translate("历史记录文件 %1 来自更新的版本").arg(filePath_)),
            false};
    }
    if (version == SchemaVersion)
        return std::nullopt;
    // Another program may be making the tables at the same moment: one of the two does.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed("begin");
    for (const char *statement : Schema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            Failure failure = failed("schema");
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return failure;
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)) ||
        !query.exec(QStringLiteral("COMMIT"))) {
        Failure failure = failed("commit");
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return failure;
    }
    return std::nullopt;
}

bool HistoryFile::heldByAnother() {
    const QString name = connectionName_ + QStringLiteral("-lock");
    bool held = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, name);
        db.setDatabaseName(filePath_);
        // No waiting: a program that holds the file open holds it for as long as it runs.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery query(db);
            // In exclusive locking mode the lock, once taken, is kept until the connection
            // closes; taking it fails while any other connection has the file open (in WAL mode
            // every connection holds a shared lock for as long as it is open).
            if (query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) &&
                !query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                held = saysBusy(query.lastError());
            else
                query.exec(QStringLiteral("ROLLBACK"));
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return held;
}

std::optional<QString> HistoryFile::moveAside() {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    QString target = filePath_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target =
            filePath_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QDir().rename(filePath_, target))
        return std::nullopt;
    // The log belongs to the damaged file: it goes with it; the shared-memory index is rebuilt.
    const QString wal = filePath_ + QStringLiteral("-wal");
    if (QFileInfo::exists(wal))
        QDir().rename(wal, target + QStringLiteral("-wal"));
    QFile::remove(filePath_ + QStringLiteral("-shm"));
    return target;
}

} // namespace splitac::history
