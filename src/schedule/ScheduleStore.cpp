/*
 * Turns schedule entries to and from the indented JSON of the schedules file, and makes every
 * change to that file a locked read-modify-write. decode walks the entries array through
 * decodeEntry and skips any bad or duplicate-id entry with a reason. encode writes the good
 * entries first and then the skipped ones verbatim, so a skipped entry survives each rewrite but
 * moves to the end. load reads without the lock and takes it only to move a corrupt file aside.
 * modify takes the lock, rereads through loadLocked, runs the caller's edit, checks problems and
 * ids, and commits through QSaveFile.
 */
#include "schedule/ScheduleStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

namespace splitac::schedule {

const QString ScheduleStore::FileName = QStringLiteral("schedules.json");
const QString ScheduleStore::ErrorDomain = QStringLiteral("ScheduleStoreErrorDomain");

namespace {

// Written as "version", but decode never reads it back, so any file whose root holds an entries
// array is taken whatever its version.
constexpr int FormatVersion = 1;

const QString EntriesKey = QStringLiteral("entries");

// Only the settings that are present get a key, so an absent setting stays absent after a round
// trip through decodeEntry; mode and speed are written as names, not register codes.
QJsonObject encodeEntry(const ScheduleEntry &entry) {
    QJsonArray days;
    for (const Qt::DayOfWeek day : entry.days)
        days << ScheduleEntry::dayName(day);
    QJsonObject settings;
    const ScheduleSettings &s = entry.settings;
    if (s.power)
        settings[QStringLiteral("power")] = *s.power ? QStringLiteral("on") : QStringLiteral("off");
    if (s.mode)
        settings[QStringLiteral("mode")] = ScheduleSettings::modeName(*s.mode);
    if (s.temperature)
        settings[QStringLiteral("temperature")] = *s.temperature;
    if (s.speed)
        settings[QStringLiteral("speed")] = ScheduleSettings::speedName(*s.speed);
    // The time is written as HH:mm, so any seconds held in entry.at are not stored.
    return QJsonObject{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("unit"), QJsonObject{{QStringLiteral("eui"), entry.unit.eui},
                                             {QStringLiteral("station"), entry.unit.station}}},
        {QStringLiteral("days"), days},
        {QStringLiteral("at"), entry.at.toString(QStringLiteral("HH:mm"))},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("enabled"), entry.enabled},
    };
}

// One stored entry, checked against the closed list of what an entry holds; why not otherwise.
std::optional<ScheduleEntry> decodeEntry(const QJsonValue &value, QString *why) {
    // Sets *why and yields nothing, so each check below is a single return; why must point at a
    // string.
    const auto refuse = [why](const QString &reason) -> std::optional<ScheduleEntry> {
        *why = reason;
        return std::nullopt;
    };
    if (!value.isObject())
        return refuse(QStringLiteral("not an object"));
    const QJsonObject object = value.toObject();
    ScheduleEntry entry;
    // Only the id's type is checked here; decode refuses an id already taken by an earlier entry.
    if (!object.value(QStringLiteral("id")).isString())
        return refuse(QStringLiteral("no id"));
    entry.id = object.value(QStringLiteral("id")).toString();
    // toObject on a missing or non-object unit gives an empty object, so that case falls into the
    // same refusal as missing eui or station.
    const QJsonObject unit = object.value(QStringLiteral("unit")).toObject();
    if (!unit.value(QStringLiteral("eui")).isString() ||
        !unit.value(QStringLiteral("station")).isString())
        return refuse(QStringLiteral("no unit (eui and station as texts)"));
    entry.unit = {unit.value(QStringLiteral("eui")).toString(),
                  unit.value(QStringLiteral("station")).toString()};
    if (!object.value(QStringLiteral("days")).isArray())
        return refuse(QStringLiteral("no list of days"));
    const QJsonArray days = object.value(QStringLiteral("days")).toArray();
    // An empty days array passes this loop; no day is refused here.
    for (const QJsonValue &day : days) {
        const auto parsed = ScheduleEntry::dayFromName(day.toString());
        // The offending value is quoted as compact JSON by wrapping it in a one-element array. For
        // example, the number 3 reads as "unknown day [3]".
        if (!parsed)
            return refuse(QStringLiteral("unknown day %1")
                              .arg(QString::fromUtf8(
                                  QJsonDocument(QJsonArray{day}).toJson(QJsonDocument::Compact))));
        entry.days.insert(*parsed);
    }
    const auto at = ScheduleEntry::parseTime(object.value(QStringLiteral("at")).toString());
    if (!at)
        return refuse(QStringLiteral("no time HH:MM"));
    entry.at = *at;
    // Must be a real JSON bool; 0, 1 or the text "true" are refused.
    if (!object.value(QStringLiteral("enabled")).isBool())
        return refuse(QStringLiteral("enabled is not true or false"));
    entry.enabled = object.value(QStringLiteral("enabled")).toBool();

    if (!object.value(QStringLiteral("settings")).isObject())
        return refuse(QStringLiteral("no settings"));
    const QJsonObject settings = object.value(QStringLiteral("settings")).toObject();
    // Each key must be one of the four known settings. Any other key refuses the whole entry
    // rather than being dropped, so the entry is kept verbatim among the skipped ones and nothing
    // in it is lost on the next write.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QString key = it.key();
        const QJsonValue setting = it.value();
        if (key == QStringLiteral("power")) {
            // Compared as JSON values, so only the exact texts on and off pass; a JSON bool true
            // is refused.
            if (setting != QJsonValue(QStringLiteral("on")) &&
                setting != QJsonValue(QStringLiteral("off")))
                return refuse(QStringLiteral("power is not on or off"));
            entry.settings.power = setting.toString() == QStringLiteral("on");
        } else if (key == QStringLiteral("mode")) {
            entry.settings.mode = ScheduleSettings::modeCode(setting.toString());
            if (!entry.settings.mode)
                return refuse(QStringLiteral("unknown mode"));
        } else if (key == QStringLiteral("temperature")) {
            // The -1 is only a default. isDouble is what refuses a non-number, and the int round
            // trip refuses fractions: 24.5 becomes int 24, 24 is not 24.5, so it is refused.
            const double degrees = setting.toDouble(-1);
            if (!setting.isDouble() || degrees != double(int(degrees)))
                return refuse(QStringLiteral("temperature is not a whole number"));
            entry.settings.temperature = int(degrees);
        } else if (key == QStringLiteral("speed")) {
            entry.settings.speed = ScheduleSettings::speedCode(setting.toString());
            if (!entry.settings.speed)
                return refuse(QStringLiteral("unknown speed"));
        } else {
            return refuse(QStringLiteral("unknown setting '%1'").arg(key));
        }
    }
    // The last check is the same entry.problem() that modify applies, so a value range is judged
    // there and not by the type checks above.
    if (const QString problem = entry.problem(); !problem.isEmpty())
        return refuse(problem);
    return entry;
}

platform::Error makeError(ScheduleStore::ErrorCode code, const QString &text) {
    return platform::Error::make(ScheduleStore::ErrorDomain, code, text);
}

// Reads the file; with moveAside, an undecodable one is moved to "<file>.corrupt-<time>".
ScheduleStore::LoadResult readFile(const QString &filePath, bool moveAside, bool *corrupt) {
    using LoadOutcome = ScheduleStore::LoadOutcome;
    *corrupt = false;
    // A dangling symlink reports exists false but isSymLink true. It is let through so the open
    // below fails and answers ReadFailed instead of counting as Missing.
    const QFileInfo info(filePath);
    if (!info.exists() && !info.isSymLink())
        return {};
    QString why;
    std::optional<ScheduleStore::Decoded> decoded;
    // A folder is not opened. It goes to the corrupt path with this reason, so load may try to
    // move it aside.
    if (info.isDir()) {
        why = QStringLiteral("a folder stands in its place");
    } else {
        QFile file(filePath);
        // An open failure answers Unreadable with ReadFailed and leaves *corrupt false, so load
        // does not retry under the lock and nothing is moved.
        if (!file.open(QIODevice::ReadOnly)) {
            return {LoadOutcome::Unreadable,
                    {},
                    {},
                    makeError(ScheduleStore::ReadFailed,
                              QStringLiteral("cannot read the schedules %1: %2")
                                  .arg(filePath, file.errorString()))};
        }
        decoded = ScheduleStore::decode(file.readAll(), &why);
    }
    // Loaded even when every entry was skipped; the skipped ones ride along for the next encode.
    if (decoded)
        return {LoadOutcome::Loaded, std::move(decoded->entries), std::move(decoded->skipped), {}};

    *corrupt = true;
    // The first, unlocked pass of load ends here, so the lock is taken only when a move is needed.
    if (!moveAside) {
        return {LoadOutcome::Unreadable,
                {},
                {},
                makeError(
                    ScheduleStore::CorruptFile,
                    QStringLiteral("the schedules %1 cannot be decoded (%2)").arg(filePath, why))};
    }
    // A UTC stamp down to milliseconds, so files moved aside in the same second still get
    // different names.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    QString target = filePath + QStringLiteral(".corrupt-") + stamp;
    // If the name is already taken, -1, -2 and so on are appended until a free name is found.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = filePath + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    // If the rename fails, the file stays in place and the error says so; modify then refuses to
    // write because the file still exists.
    const bool moved = QDir().rename(filePath, target);
    return {LoadOutcome::Unreadable,
            {},
            {},
            makeError(ScheduleStore::CorruptFile,
                      moved ? QStringLiteral("the schedules %1 could not be decoded (%2); moved "
                                             "aside to %3")
                                  .arg(filePath, why, target)
                            : QStringLiteral("the schedules %1 could not be decoded (%2) nor "
                                             "moved aside; left as it is")
                                  .arg(filePath, why))};
}

} // namespace

// A relative device-list path is resolved against the current folder before FileName is joined to
// it.
QString ScheduleStore::filePathBeside(const QString &deviceListFilePath) {
    return QFileInfo(deviceListFilePath).absoluteDir().absoluteFilePath(FileName);
}

ScheduleStore::ScheduleStore(QString filePath)
    : filePath_(std::move(filePath)) {}

// Good entries come first in the given order, then the skipped ones as they were read; the file's
// original interleaving is not kept.
QByteArray ScheduleStore::encode(const QList<ScheduleEntry> &entries,
                                 const QList<SkippedEntry> &skipped) {
    QJsonArray array;
    for (const ScheduleEntry &entry : entries)
        array << encodeEntry(entry);
    for (const SkippedEntry &entry : skipped)
        array << entry.stored;
    const QJsonObject root{{QStringLiteral("version"), FormatVersion}, {EntriesKey, array}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A parse error reports Qt's message and the byte offset at which parsing stopped.
std::optional<ScheduleStore::Decoded> ScheduleStore::decode(const QByteArray &text, QString *why) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *why = QStringLiteral("not JSON: %1 at byte %2")
                   .arg(parseError.errorString())
                   .arg(parseError.offset);
        return std::nullopt;
    }
    // The root must be an object with an entries array; any other root keys are ignored.
    if (!document.isObject() || !document.object().value(EntriesKey).isArray()) {
        *why = QStringLiteral("no list of entries");
        return std::nullopt;
    }
    Decoded decoded;
    QSet<QString> ids;
    const QJsonArray entries = document.object().value(EntriesKey).toArray();
    for (const QJsonValue &value : entries) {
        QString reason;
        std::optional<ScheduleEntry> entry = decodeEntry(value, &reason);
        // The first entry with an id wins and a later one is skipped with the reason. Only
        // accepted ids are tracked: if a bad entry with id x is followed by a good one with id x,
        // the good one is still kept.
        if (entry && ids.contains(entry->id)) {
            reason = QStringLiteral("id %1 is used by an earlier entry").arg(entry->id);
            entry.reset();
        }
        if (!entry) {
            decoded.skipped << SkippedEntry{value, reason};
            continue;
        }
        ids.insert(entry->id);
        decoded.entries << std::move(*entry);
    }
    return decoded;
}

// The first pass never moves anything. Most loads find a good or missing file and take no lock.
ScheduleStore::LoadResult ScheduleStore::load() const {
    bool corrupt = false;
    LoadResult result = readFile(filePath_, false, &corrupt);
    if (!corrupt)
        return result;
    // Moved aside under the lock: a writer may just have replaced it with a good file.
    platform::FileLock lock(filePath_);
    // If the lock cannot be had in time, the unlocked result (CorruptFile, file not moved) is
    // answered as it is.
    if (const platform::Error error = lock.lock(lockTimeout_))
        return result;
    // The file is reread under the lock, because a writer may have replaced it with a good one
    // since the first pass. If it is still bad, it is moved aside now.
    return loadLocked();
}

ScheduleStore::LoadResult ScheduleStore::loadLocked() const {
    bool corrupt = false;
    return readFile(filePath_, true, &corrupt);
}

platform::Error ScheduleStore::modify(const Edit &edit) const {
    platform::FileLock lock(filePath_);
    if (const platform::Error error = lock.lock(lockTimeout_)) {
        return platform::Error::make(
            ErrorDomain, Locked,
            QStringLiteral("the schedules were not saved: %1").arg(error.localizedDescription()),
            error);
    }
    // Reread under the lock, so edit sees the file as it is on disk now and not as an earlier load
    // found it.
    LoadResult stored = loadLocked();
    // A file that is Unreadable but still present is never written over. One that was moved aside
    // no longer exists, so the write goes on as onto a new file, and edit sees an empty list with
    // outcome Unreadable.
    if (stored.outcome == LoadOutcome::Unreadable && QFileInfo::exists(filePath_)) {
        return platform::Error::make(ErrorDomain, WriteFailed,
                                     QStringLiteral("the schedules were not saved: %1")
                                         .arg(stored.error.localizedDescription()),
                                     stored.error);
    }
    // An edit that answers nothing leaves the file untouched and counts as success.
    const std::optional<QList<ScheduleEntry>> entries = edit(stored);
    if (!entries)
        return {};
    // The first entry with a problem stops the save before anything is written; a duplicate id is
    // reported only for an entry with no other problem.
    QSet<QString> ids;
    for (const ScheduleEntry &entry : *entries) {
        QString problem = entry.problem();
        if (problem.isEmpty() && ids.contains(entry.id))
            problem = QStringLiteral("its id is used twice");
        if (!problem.isEmpty())
            return makeError(BadEntry, QStringLiteral("the schedules were not saved: entry %1: %2")
                                           .arg(entry.id, problem));
        ids.insert(entry.id);
    }
    const auto fail = [this](const QFileDevice &file) {
        return makeError(WriteFailed, QStringLiteral("the schedules were not saved to %1: %2")
                                          .arg(filePath_, file.errorString()));
    };
    // Creates the folder if it is missing; if that fails, the open below reports it.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves the previous file whole.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file);
    // The skipped entries are taken from this locked read, not from any earlier load.
    const QByteArray text = encode(*entries, stored.skipped);
    if (file.write(text) != text.size() || !file.commit())
        return fail(file);
    return {};
}

QList<ScheduleEntry> ScheduleStore::dropEntriesOfOtherUnits(const QList<UnitKey> &units,
                                                            platform::Error *error) const {
    QList<ScheduleEntry> dropped;
    // dropped is filled inside the edit by reference, so it holds the removed entries once modify
    // returns.
    const platform::Error failure =
        modify([&](LoadResult &stored) -> std::optional<QList<ScheduleEntry>> {
            QList<ScheduleEntry> kept;
            for (const ScheduleEntry &entry : std::as_const(stored.entries))
                (units.contains(entry.unit) ? kept : dropped) << entry;
            // When no entry is dropped, nothing is answered and so nothing is written.
            if (dropped.isEmpty())
                return std::nullopt;
            return kept;
        });
    if (error)
        *error = failure;
    // On failure the file was not changed, so no entry counts as removed.
    if (failure)
        dropped.clear();
    return dropped;
}

QString ScheduleStore::newId(const LoadResult &stored) {
    QSet<QString> taken;
    for (const ScheduleEntry &entry : stored.entries)
        taken.insert(entry.id);
    // The ids of skipped entries are taken too. An entry with no id adds an empty text, which a
    // generated id never equals.
    for (const SkippedEntry &entry : stored.skipped)
        taken.insert(entry.stored.toObject().value(QStringLiteral("id")).toString());
    // Random rather than counted: an id once removed is not given to the next new entry, so
    // records of past runs keyed by id are not mistaken for a new entry's.
    for (;;) {
        // A random 32-bit number in hex, padded to eight digits: 0x1a2b gives 00001a2b. It is
        // drawn again until the id is free.
        const QString id =
            QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
        if (!taken.contains(id))
            return id;
    }
}

} // namespace splitac::schedule
