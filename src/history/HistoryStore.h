#pragma once

#include "history/HistoryFile.h"
#include "history/Measurement.h"
#include "history/StateChange.h"
#include "history/UnitKey.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace splitac::history {

// The measurement history of the units: per unit (EUI and station) its measurements and the
// changes of its settings, kept for 30 days in history.sqlite beside the device list. The app
// and splitac-ctl write the same file at once. A store opened for writing removes older rows when
// it opens and once a day while it stays open; one opened for reading removes nothing. A store
// that cannot be opened, or whose write fails, is closed: it says so once (failed) and every
// later call does nothing, so control goes on without history. Lives on one thread.
class HistoryStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryStore)
public:
    static constexpr int KeptDays = 30;
    // How often a store open for writing removes old rows again.
    static constexpr std::chrono::hours PruneInterval{24};
    static const QString FileName; // "history.sqlite"
    // The wall clock pruning goes by (UTC).
    using Clock = std::function<QDateTime()>;

    // The history's file beside a device list file.
    static QString filePathBeside(const QString &defaultsFilePath);

    explicit HistoryStore(QString filePath, QObject *parent = nullptr);
    ~HistoryStore() override;

    const QString &filePath() const { return file_.filePath(); }

    // The system clock unless set (tests set their own).
    void setClock(Clock clock);
    // PruneInterval unless set (tests shorten it); takes effect at the next open.
    void setPruneInterval(std::chrono::milliseconds interval) { pruneInterval_ = interval; }

    // Opens the file for a program that writes, and prunes (see prune()) at `now` (the clock's
    // time when not given) and every prune interval while open. Answers what the user should be
    // told, or a null error: a damaged file that was moved aside leaves the store open on a fresh
    // file; any other error (a damaged file another program holds open among them) leaves it
    // closed.
    platform::Error open(const QDateTime &now = QDateTime());
    // Opens the file for a program that only reads it: nothing is removed.
    platform::Error openForReading();
    bool isOpen() const { return file_.isOpen(); }
    // Closes the file; every later call does nothing until it is opened again.
    void close();

    // Adds one measurement. A closed store does nothing (and answers a null error).
    platform::Error addMeasurement(const UnitKey &unit, const Measurement &measurement);
    // Adds the unit's settings when they differ from the last ones stored for it; *written says
    // whether they did.
    platform::Error addStateChange(const UnitKey &unit, const StateChange &state,
                                   bool *written = nullptr);

    // Whether these settings are the unit's last stored ones, as this store last read or wrote
    // them, with no other program's write since: a state answer that addStateChange() would
    // settle without writing. Reads the file's change count only; false when it cannot tell.
    bool holdsLastState(const UnitKey &unit, const StateChange &state);

    // The unit's rows from since on, oldest first (nothing for a closed store or unknown unit).
    QList<Measurement> measurements(const UnitKey &unit, const QDateTime &since,
                                    platform::Error *error = nullptr);
    QList<StateChange> stateChanges(const UnitKey &unit, const QDateTime &since,
                                    platform::Error *error = nullptr);
    // The unit's last stored settings: the last row written (or, when a time is given, the
    // latest before that time).
    std::optional<StateChange> lastStateChange(const UnitKey &unit, const QDateTime &before = {},
                                               platform::Error *error = nullptr);

    // Removes every row older than KeptDays before `now` or before the newest row the file holds,
    // whichever is earlier, so a clock set into the future removes nothing that the last days
    // wrote; answers how many went.
    qint64 prune(const QDateTime &now, platform::Error *error = nullptr);

signals:
    void measurementAdded(const splitac::history::UnitKey &unit,
                          const splitac::history::Measurement &measurement);
    void stateChangeAdded(const splitac::history::UnitKey &unit,
                          const splitac::history::StateChange &state);
    // A write failed after the store was opened: the store is closed from now on, or, when
    // the file turned out damaged, moved aside and started afresh (code CorruptFileMovedAside).
    // Emitted at most once, and not after open() answered an error.
    void failed(const splitac::platform::Error &error);

private:
    // The unit's row id; with create, made when missing.
    std::optional<qint64> unitId(const UnitKey &unit, bool create, platform::Error *error);
    // The unit's rows of one table from `since` on, oldest first, ready to be read; nothing when
    // the store is closed, the unit unknown, or the read failed (*error says why).
    std::optional<QSqlQuery> rowsSince(const UnitKey &unit, const QDateTime &since,
                                       const QString &columns, const QString &table,
                                       platform::Error *error);
    QSqlQuery &prepared(std::unique_ptr<QSqlQuery> &query, const char *statement);
    // Closes the store after a failed write and says so once.
    platform::Error writeFailed(const QSqlQuery &query);
    platform::Error writeFailed(const QSqlError &why);
    // Runs one statement without arguments; the error when it failed.
    std::optional<QSqlError> execute(const QString &statement);
    // Ends a transaction that did not commit; nothing to report beyond the first error.
    void rollback();
    platform::Error readFailed(const QSqlQuery &query) const;
    // The unit's last stored settings; *why is set when they could not be read.
    std::optional<StateChange> lastState(qint64 unit, QSqlError *why, const QDateTime &before = {});
    // The opening both open() and openForReading() do.
    platform::Error openFile();
    // The time of the newest row of either table (none for an empty file); *why is set when it
    // could not be read.
    std::optional<QDateTime> newestRowTime(QSqlError *why);
    // SQLite's count of the file's changes by other connections (none when it cannot be read).
    std::optional<qint64> dataVersion();
    bool repeatsKnownState(qint64 unit, const StateChange &state);
    void dropStatements();

    HistoryFile file_;
    Clock clock_;
    std::chrono::milliseconds pruneInterval_ = PruneInterval;
    QTimer pruneTimer_;
    bool told_ = false; // failed() was emitted, or open() answered an error
    QHash<UnitKey, qint64> unitIds_;
    std::unique_ptr<QSqlQuery> insertMeasurement_;
    std::unique_ptr<QSqlQuery> insertState_;
    std::unique_ptr<QSqlQuery> lastState_;
    std::unique_ptr<QSqlQuery> findUnit_;
    std::unique_ptr<QSqlQuery> insertUnit_;
    std::unique_ptr<QSqlQuery> dataVersion_;
    // Per unit id, the last settings this store read from or wrote to the file, and the file's
    // data version then: while no other program has written since, they are still the last.
    struct KnownState {
        StateChange state;
        qint64 version = 0;
    };
    QHash<qint64, KnownState> knownStates_;
};

} // namespace splitac::history
