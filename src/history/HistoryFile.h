#pragma once

#include "platform/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <chrono>
#include <optional>

namespace splitac::history {

// Opens the history's SQLite file on one connection of the calling thread: write-ahead log, so a
// reader and another process's writer do not block each other, a busy time-out for two writers,
// a quick integrity check (of files up to 1 MiB) and the tables. A file that is no database, or a
// damaged one, is moved aside (history.sqlite.corrupt-<time>) and a fresh one is made in its
// place; so is one found damaged later (reopenAfterDamage). A damaged file that another
// connection still holds open is left where it is: moving it (and its log) would pull it from
// under that program, so nothing is open until a later start.
class HistoryFile final {
    Q_DISABLE_COPY_MOVE(HistoryFile)
public:
    static const QString ErrorDomain;
    enum Code : qint64 {
        DriverMissing = 1,         // Qt's SQLite driver is not installed
        OpenFailed = 2,            // the file cannot be opened or made (a read-only folder)
        CorruptFileMovedAside = 3, // damaged: moved aside, a fresh file is open
        CorruptFileNotMoved = 4,   // damaged and it could not be moved: nothing is open
        WriteFailed = 5,
        ReadFailed = 6,
        CorruptFileInUse = 7, // damaged, and another program holds it: left alone, nothing open
    };
    // How long a write waits for another program's write to finish.
    static constexpr std::chrono::milliseconds BusyTimeout{2000};
    // The pause before opening again after SQLite answered busy at once.
    static constexpr std::chrono::milliseconds RetryPause{20};
    // The schema this code writes (PRAGMA user_version).
    static constexpr int SchemaVersion = 1;

    explicit HistoryFile(QString filePath);
    ~HistoryFile(); // closes the connection

    const QString &filePath() const { return filePath_; }

    // Opens the file, making it and its tables when missing. A null error: open. A
    // CorruptFileMovedAside error: open on a fresh file, the error says where the old one went.
    // Any other error: not open.
    platform::Error open();
    bool isOpen() const { return open_; }
    void close();

    // The connection (valid while open; only for the thread that opened it).
    QSqlDatabase database() const;

    // After an error that says the file is damaged (while open or in use): moves it aside and
    // opens a fresh one. Answers CorruptFileMovedAside (open again) or why it is closed.
    platform::Error reopenAfterDamage(const platform::Error &cause);
    // Whether SQLite's error says the file is no database or a damaged one.
    static bool saysDamaged(const QSqlError &error);
    // Whether an error of SQLite says another connection holds the file (busy or locked).
    static bool saysBusy(const QSqlError &error);
    // Files up to this size get SQLite's quick integrity check when opened (a few milliseconds);
    // damage in a bigger one shows when it is read or written, and is handled then.
    static constexpr qint64 QuickCheckLimitBytes = 1024 * 1024;

private:
    // What went wrong while opening, and whether it says the file is damaged.
    struct Failure {
        platform::Error error;
        bool damaged = false;
        // SQLite answered busy without waiting: another program holds what this step needs.
        bool busy = false;
    };
    std::optional<Failure> openConnection();
    std::optional<Failure> prepare();
    // Whether another connection holds the file open: SQLite's exclusive lock cannot be had (a
    // file too damaged to be locked counts as free).
    bool heldByAnother();
    // Renames the file (and its log) out of the way; the new name, or nothing.
    std::optional<QString> moveAside();

    QString filePath_;
    QString connectionName_;
    bool open_ = false;
};

} // namespace splitac::history
