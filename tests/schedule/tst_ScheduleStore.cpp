/*
 * Exercises ScheduleStore, the JSON file of schedule entries kept as schedules.json beside the
 * device list. init gives every test function a fresh temporary folder, and path_ names the
 * store's file in it. Writes go through modify, which hands a callback the current LoadResult and
 * writes the list it returns; a null Error means the write succeeded. load reports an outcome
 * (Missing, Loaded or Unreadable), the entries it read, and the entries it skipped with their
 * reasons. Helper functions build two sample entries, and raw byte read/write helpers let tests
 * inspect the file text or plant bad files.
 */
#include "schedule/ScheduleStore.h"

#include "modbus/Registers.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using namespace splitac::schedule;

namespace {

// The two units share one EUI and differ only by station. The unit-dropping test shows entries of
// one are never taken for the other.
const UnitKey LivingRoom{QStringLiteral("0006F000A9730100"), QStringLiteral("1")};
const UnitKey Bedroom{QStringLiteral("0006F000A9730100"), QStringLiteral("2")};

// Sets all four settings, so a round trip covers a full settings object; enabled keeps the type's
// default.
ScheduleEntry morningCooling(const QString &id, const UnitKey &unit) {
    ScheduleEntry entry;
    entry.id = id;
    entry.unit = unit;
    entry.days = {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday};
    entry.at = QTime(7, 30);
    entry.settings.power = true;
    entry.settings.mode = modbus::mode::Cooling;
    entry.settings.temperature = 24;
    entry.settings.speed = modbus::fan::Automatic;
    return entry;
}

// Sets power only and disables the entry, covering a partial settings object and a stored false
// flag.
ScheduleEntry eveningOff(const QString &id, const UnitKey &unit) {
    ScheduleEntry entry;
    entry.id = id;
    entry.unit = unit;
    entry.days = {Qt::Saturday, Qt::Sunday};
    entry.at = QTime(23, 0);
    entry.settings.power = false;
    entry.enabled = false;
    return entry;
}

// An unopenable or missing file reads as empty bytes, so callers can compare contents without
// checking existence first.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates so the planted bytes are the whole file; the size comparison checks every byte was
// written.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Matches files named like the store's file with a .corrupt- suffix, which is where an undecodable
// file is moved.
QStringList asideFiles(const QDir &dir) {
    return dir.entryList({ScheduleStore::FileName + QStringLiteral(".corrupt-*")}, QDir::Files);
}

} // namespace

class TestScheduleStore final : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; replacing the unique_ptr deletes the
    // previous QTemporaryDir, which removes its folder, so no test sees another's file.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Only the folder of the given path matters; defaults.json itself is never created.
        path_ = ScheduleStore::filePathBeside(dir_->filePath(QStringLiteral("defaults.json")));
    }

    void theFileLivesBesideTheDeviceList() {
        QCOMPARE(path_, QDir(dir_->path()).absoluteFilePath(QStringLiteral("schedules.json")));
    }

    void aMissingFileHasNoEntries() {
        const auto loaded = ScheduleStore(path_).load();
        // A missing file is its own outcome with no entries, not an error.
        QCOMPARE(loaded.outcome, ScheduleStore::LoadOutcome::Missing);
        QVERIFY(loaded.entries.isEmpty());
    }

    void entriesComeBackAsStoredInWordsAPersonReads() {
        const ScheduleStore store(path_);
        const QList<ScheduleEntry> entries{morningCooling(QStringLiteral("a1"), LivingRoom),
                                           eveningOff(QStringLiteral("b2"), Bedroom)};
        // The callback ignores what was loaded and returns a fixed list.
        QVERIFY(store.modify([&](ScheduleStore::LoadResult &) { return entries; }).isNull());
        const auto loaded = store.load();
        QCOMPARE(loaded.outcome, ScheduleStore::LoadOutcome::Loaded);
        QVERIFY(loaded.skipped.isEmpty());
        // Whole entries are compared, so days, time, settings, unit and the enabled flag must all
        // survive encoding.
        QCOMPARE(loaded.entries, entries);

        const QByteArray text = readAll(path_);
        // The four-space indent before "entries" shows the JSON is written indented rather than
        // compact.
        QVERIFY2(text.contains("\n    \"entries\": ["), text.constData()); // indented
        const QJsonObject first = QJsonDocument::fromJson(text)
                                      .object()
                                      .value(QStringLiteral("entries"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        // Days are stored as three-letter names in weekday order, the time as HH:MM, and settings
        // as words except the temperature, which stays a number.
        QCOMPARE(first.value(QStringLiteral("days")).toArray(),
                 (QJsonArray{"mon", "tue", "wed", "thu", "fri"}));
        QCOMPARE(first.value(QStringLiteral("at")).toString(), QStringLiteral("07:30"));
        QCOMPARE(first.value(QStringLiteral("settings")).toObject(),
                 (QJsonObject{
                     {"power", "on"}, {"mode", "cool"}, {"temperature", 24}, {"speed", "auto"}}));
        QCOMPARE(first.value(QStringLiteral("unit")).toObject(),
                 (QJsonObject{{"eui", LivingRoom.eui}, {"station", LivingRoom.station}}));
    }

    // The write goes to a temporary file renamed over the old one, never into the old file: a
    // reader that opened the old file keeps reading it whole. And a write waits for another
    // program's lock rather than writing between its read and its write.
    void aWriteReplacesTheFileWholeOrNotAtAll() {
        const ScheduleStore store(path_);
        const QList<ScheduleEntry> before{morningCooling(QStringLiteral("a1"), LivingRoom)};
        QVERIFY(store.modify([&](ScheduleStore::LoadResult &) { return before; }).isNull());
        const QByteArray stored = readAll(path_);

        // Opened before the second write, so the check at 202 shows this handle still sees the old
        // bytes after the replacement.
        QFile reader(path_);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY(store
                    .modify([](ScheduleStore::LoadResult &stored) {
                        // The callback extends the result it was given, so this write is a read,
                        // edit and write of the current file.
                        stored.entries << eveningOff(QStringLiteral("b2"), Bedroom);
                        return std::optional(stored.entries);
                    })
                    .isNull());
        QCOMPARE(reader.readAll(), stored);
        QCOMPARE(store.load().entries.size(), 2);
        // Only the store's file is left in the folder: no temporary file remains after the rename.
        QCOMPARE(QDir(dir_->path()).entryList({ScheduleStore::FileName + u'*'}, QDir::Files),
                 QStringList{ScheduleStore::FileName});
        const QByteArray twoEntries = readAll(path_);

        // A separate FileLock on the same path plays the other program; a null Error from lock()
        // means it holds the lock.
        platform::FileLock other(path_);
        QVERIFY(other.lock().isNull());
        ScheduleStore waiting(path_);
        // A short timeout keeps the test quick; when it runs out, modify gives up with Locked.
        waiting.setLockTimeout(std::chrono::milliseconds(50));
        bool edited = false;
        const platform::Error busy = waiting.modify([&edited](ScheduleStore::LoadResult &) {
            edited = true;
            return std::optional<QList<ScheduleEntry>>(QList<ScheduleEntry>{});
        });
        QCOMPARE(busy.code(), qint64(ScheduleStore::Locked));
        // The callback never ran, so the store reads and edits only after it holds the lock, and
        // the file keeps its two entries.
        QVERIFY(!edited);
        QCOMPARE(readAll(path_), twoEntries);
    }

    void anUndecodableFileIsMovedAsideAndSaid_data() {
        QTest::addColumn<QByteArray>("text");
        // The first row is not valid JSON at all; the other rows are valid JSON without an object
        // holding an entries list.
        QTest::newRow("not JSON") << QByteArray("{\"entries\": [ {\"id\": ");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no entries") << QByteArray("{\"version\": 1}");
        QTest::newRow("entries not a list") << QByteArray("{\"entries\": {}}");
    }
    void anUndecodableFileIsMovedAsideAndSaid() {
        QFETCH(QByteArray, text);
        writeAll(path_, text);
        const ScheduleStore store(path_);
        const auto loaded = store.load();
        QCOMPARE(loaded.outcome, ScheduleStore::LoadOutcome::Unreadable);
        QCOMPARE(loaded.error.code(), qint64(ScheduleStore::CorruptFile));
        // Exactly one file is moved aside. The error text must name it, so a person can find the
        // original bytes.
        const QStringList aside = asideFiles(QDir(dir_->path()));
        QCOMPARE(aside.size(), 1);
        QVERIFY2(loaded.error.localizedDescription().contains(aside.first()),
                 qPrintable(loaded.error.localizedDescription()));
        QCOMPARE(readAll(dir_->filePath(aside.first())), text);
        // The bad file is renamed, not copied, so the next write starts without it.
        QVERIFY(!QFile::exists(path_));

        // Writing afterwards starts a new file; the one moved aside stays.
        QVERIFY(store
                    .modify([](ScheduleStore::LoadResult &) {
                        return std::optional(
                            QList<ScheduleEntry>{morningCooling(QStringLiteral("a1"), LivingRoom)});
                    })
                    .isNull());
        QCOMPARE(store.load().entries.size(), 1);
        QCOMPARE(readAll(dir_->filePath(aside.first())), text);
    }

    // An entry with a bad field is skipped with its reason, the others are read, and a later
    // write keeps the skipped one as it was for a person to mend.
    void entriesWithBadFieldsAreSkippedWithTheReason_data() {
        // Each row copies a good entry, renames it b2, puts a bad value in one field, and names
        // text the skip reason must contain.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("day") << "days" << QJsonValue(QJsonArray{"mon", "fryday"}) << "fryday";
        QTest::newRow("no day") << "days" << QJsonValue(QJsonArray{}) << "day";
        QTest::newRow("time") << "at" << QJsonValue("25:00") << "HH:MM";
        QTest::newRow("temperature")
            << "settings" << QJsonValue(QJsonObject{{"temperature", 31}}) << "temperature 31";
        QTest::newRow("mode") << "settings" << QJsonValue(QJsonObject{{"mode", "freeze"}})
                              << "mode";
        QTest::newRow("unknown setting")
            << "settings" << QJsonValue(QJsonObject{{"swing", "on"}}) << "swing";
        // An empty settings object is refused just like an unknown key or an out-of-range
        // temperature.
        QTest::newRow("no setting") << "settings" << QJsonValue(QJsonObject{}) << "no setting";
        QTest::newRow("enabled") << "enabled" << QJsonValue("yes") << "enabled";
        // Setting id back to a1 undoes the rename, so the second entry repeats the first's id; the
        // later entry is the one skipped.
        QTest::newRow("duplicate id") << "id" << QJsonValue("a1") << "a1";
    }
    void entriesWithBadFieldsAreSkippedWithTheReason() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, reason);
        const QList<ScheduleEntry> good{morningCooling(QStringLiteral("a1"), LivingRoom)};
        // Starting from encode's own output means the planted field is the only flaw in the file.
        QJsonObject root = QJsonDocument::fromJson(ScheduleStore::encode(good)).object();
        QJsonArray entries = root.value(QStringLiteral("entries")).toArray();
        QJsonObject bad = entries.at(0).toObject();
        bad[QStringLiteral("id")] = QStringLiteral("b2");
        bad[field] = value;
        entries << bad;
        root[QStringLiteral("entries")] = entries;
        writeAll(path_, QJsonDocument(root).toJson());

        const ScheduleStore store(path_);
        const auto loaded = store.load();
        QCOMPARE(loaded.outcome, ScheduleStore::LoadOutcome::Loaded);
        // The good entry still loads in full beside the skipped one.
        QCOMPARE(loaded.entries, good);
        QCOMPARE(loaded.skipped.size(), 1);
        QVERIFY2(loaded.skipped.first().reason.contains(reason),
                 qPrintable(loaded.skipped.first().reason));

        QVERIFY(store
                    .modify([](ScheduleStore::LoadResult &stored) {
                        // Only the good entry is edited; the skipped entry stays in the LoadResult
                        // and is written back with it.
                        stored.entries.first().enabled = false;
                        return std::optional(stored.entries);
                    })
                    .isNull());
        const auto again = store.load();
        QCOMPARE(again.entries.size(), 1);
        QVERIFY(!again.entries.first().enabled);
        QCOMPARE(again.skipped.size(), 1);
        // The skipped entry is kept as the exact JSON that was planted, not re-encoded from a
        // parsed entry.
        QCOMPARE(again.skipped.first().stored, QJsonValue(bad));
    }

    void anEntryWithAProblemIsNeverWritten() {
        const ScheduleStore store(path_);
        ScheduleEntry noSetting = morningCooling(QStringLiteral("a1"), LivingRoom);
        // Clearing the settings makes the entry invalid. modify refuses it with BadEntry before
        // anything is written, so no file is created.
        noSetting.settings = {};
        const platform::Error error = store.modify(
            [&](ScheduleStore::LoadResult &) { return std::optional(QList{noSetting}); });
        QCOMPARE(error.code(), qint64(ScheduleStore::BadEntry));
        QVERIFY(!QFile::exists(path_));
    }

    // A unit renamed in the list keeps its EUI and station, so its entries stay; a unit removed
    // from the list loses them, and the caller learns which.
    void entriesFollowTheUnitsOfTheList() {
        const ScheduleStore store(path_);
        const QList<ScheduleEntry> entries{morningCooling(QStringLiteral("a1"), LivingRoom),
                                           eveningOff(QStringLiteral("b2"), Bedroom),
                                           morningCooling(QStringLiteral("c3"), Bedroom)};
        QVERIFY(store.modify([&](ScheduleStore::LoadResult &) { return entries; }).isNull());
        const QByteArray stored = readAll(path_);

        platform::Error error;
        // Entries whose unit is in the list are kept. The removed entries are returned, and error
        // reports a failed write.
        QVERIFY(store.dropEntriesOfOtherUnits({LivingRoom, Bedroom}, &error).isEmpty());
        QVERIFY(error.isNull());
        // When nothing is dropped, the file is not rewritten and its bytes stay identical.
        QCOMPARE(readAll(path_), stored); // nothing to drop: not written

        const QList<ScheduleEntry> dropped = store.dropEntriesOfOtherUnits({LivingRoom}, &error);
        QVERIFY(error.isNull());
        // Both Bedroom entries are returned in file order, and only the LivingRoom entry stays
        // stored.
        QCOMPARE(dropped, (QList{entries.at(1), entries.at(2)}));
        QCOMPARE(store.load().entries, QList{entries.at(0)});
    }

    // A new id is none of the file's, also not one of an entry that was skipped.
    void newIdsAreUnique() {
        // 200 rounds alternate between a kept entry and a skipped one, so half the ids exist only
        // inside raw skipped JSON that newId must still check.
        ScheduleStore::LoadResult stored;
        for (int i = 0; i < 200; ++i) {
            const QString id = ScheduleStore::newId(stored);
            // Each id is exactly eight lowercase hex digits.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(id).hasMatch());
            const auto same = [&id](const ScheduleEntry &e) { return e.id == id; };
            QVERIFY(std::none_of(stored.entries.begin(), stored.entries.end(), same));
            for (const auto &skipped : std::as_const(stored.skipped))
                QVERIFY(skipped.stored.toObject().value(QStringLiteral("id")).toString() != id);
            if (i % 2 == 0)
                stored.entries << morningCooling(id, LivingRoom);
            else
                stored.skipped << ScheduleStore::SkippedEntry{QJsonObject{{"id", id}}, "no unit"};
        }
    }

private:
    // Recreated by init for every test, so each test has its own folder.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(TestScheduleStore)
#include "tst_ScheduleStore.moc"
