#pragma once

#include "platform/Error.h"
#include "platform/FileLock.h"
#include "schedule/ScheduleEntry.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace splitac::schedule {

// The schedule entries of every unit in one JSON file beside the device list
// ("schedules.json"), indented and with words for days and settings so a person can read it.
// Every write is a read-modify-write of the file as it is on disk, under the lock file beside it
// (platform::FileLock, as the device list does), written atomically with QSaveFile. A file that
// cannot be decoded is moved aside ("schedules.json.corrupt-<time>") and said so, never written
// over; an entry with a bad field is skipped with the reason and kept in the file as it is.
class ScheduleStore final {
public:
    static const QString FileName; // "schedules.json"

    // The schedules file in the same folder as this device list file.
    static QString filePathBeside(const QString &deviceListFilePath);

    explicit ScheduleStore(QString filePath);

    const QString &filePath() const { return filePath_; }

    // An entry of the file that was not taken, and why; kept as it is on the next write.
    struct SkippedEntry {
        QJsonValue stored;
        QString reason;
    };
    enum class LoadOutcome {
        Missing,   // no file yet: no entries
        Loaded,    // the file's entries (maybe some skipped)
        Unreadable // the file could not be decoded; moved aside when possible (see error)
    };
    struct LoadResult {
        LoadOutcome outcome = LoadOutcome::Missing;
        QList<ScheduleEntry> entries;
        QList<SkippedEntry> skipped;
        platform::Error error; // Unreadable: what happened to the file
    };
    // Reads the file as it is now. An undecodable one is moved aside under the lock.
    LoadResult load() const;

    // Gets the entries as stored now and answers the entries to store in their place, or nothing
    // to leave the file as it is.
    using Edit = std::function<std::optional<QList<ScheduleEntry>>(LoadResult &stored)>;
    // Takes the lock, reads the file, lets edit decide and writes its answer, then lets the lock
    // go. Fails without writing when the lock stays taken past the time-out, when the file cannot
    // be read and stays in place, or when an answered entry has a problem; the previous file
    // stays whole when the write fails.
    platform::Error modify(const Edit &edit) const;

    // Removes the entries of every unit not among these (a unit deleted from the device list)
    // and answers the removed ones; nothing is written when none is removed.
    QList<ScheduleEntry> dropEntriesOfOtherUnits(const QList<UnitKey> &units,
                                                 platform::Error *error) const;

    // A fresh id that no entry of the file has, skipped ones included.
    static QString newId(const LoadResult &stored);

    // The file's text for these entries (and skipped ones, kept as they were).
    static QByteArray encode(const QList<ScheduleEntry> &entries,
                             const QList<SkippedEntry> &skipped = {});
    // The entries of a file's text; nothing (and why in *why) when it is not a schedules file.
    struct Decoded {
        QList<ScheduleEntry> entries;
        QList<SkippedEntry> skipped;
    };
    static std::optional<Decoded> decode(const QByteArray &text, QString *why);

    // How long a write waits for another program's write to finish.
    void setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

    static const QString ErrorDomain;
    enum ErrorCode { ReadFailed = 1, WriteFailed = 2, CorruptFile = 3, Locked = 4, BadEntry = 5 };

private:
    LoadResult loadLocked() const;

    QString filePath_;
    std::chrono::milliseconds lockTimeout_ = platform::FileLock::DefaultTimeout;
};

} // namespace splitac::schedule
