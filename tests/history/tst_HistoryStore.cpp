/*
 * Tests HistoryStore, which keeps measurements and state changes per unit in an SQLite file, using
 * a fresh temporary folder for each test. Tests write through one store and read back through a
 * second store on the same file, as another program would. Several tests open their own
 * QSqlDatabase connections to the file to hold its write lock, fill it, damage it or drop a table.
 * They then check the store's returned platform::Error, its failed signal and isOpen. The
 * executable also serves as a writer process: given the writer option, main runs writeHistory
 * instead of the tests, so one test can start two copies that write at once.
 */
#include "history/HistoryFile.h"
#include "history/HistoryStore.h"
#include "support/ReadOnlyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace splitac;
using history::HistoryFile;
using history::HistoryStore;
using history::Measurement;
using history::StateChange;
using history::UnitKey;

namespace {

// The option main checks for; twoProcessesWritingAtOnceLoseNothing passes it when it starts this
// same binary as a writer.
const QString WriterOption = QStringLiteral("--write-history");
// Kitchen and Office share an EUI and differ only in station; writeHistory builds the same keys
// from stations "01" and "02", so the two-process test reads the writers' rows through these
// constants.
const UnitKey Kitchen = UnitKey::of(QStringLiteral("0006F000A9730100"), QStringLiteral("01"));
const UnitKey Office = UnitKey::of(QStringLiteral("0006F000A9730100"), QStringLiteral("02"));
// Every time in the tests is an offset from this fixed UTC instant, which is passed to open or
// returned by setClock as the present, so pruning by age gives the same result on every run.
const QDateTime Base = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// The outlet value doubles as a marker: tests read it back as outletTenths to see which rows
// survived, e.g. the row written 29 days back carries 29.
Measurement measurement(const QDateTime &time, qint32 outlet, qint32 back = 260,
                        qint32 current = 1000) {
    return {time, outlet, back, current};
}

// With the defaults, two calls that differ only in time describe the same state, and two that
// differ in power describe different states.
StateChange state(const QDateTime &time, bool power, int mode = 4, int speed = 2,
                  int temperature = 24) {
    return {time, power, mode, speed, temperature};
}

// Returns an empty array when the file cannot be opened, so a byte comparison against a real
// snapshot then fails instead of passing by accident.
QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches the store's file name followed by ".corrupt-" and anything; a damaged file moved aside
// is expected to show up as exactly one such entry in the test folder.
QStringList corruptCopies(const QDir &dir) {
    return dir.entryList({HistoryStore::FileName + QStringLiteral(".corrupt-*")}, QDir::Files);
}

// The writer process: count measurements and a state change per ten of them, for the unit with
// the given station, each as its own write.
int writeHistory(const QString &path, const QString &station, int count) {
    // Each add is a separate call, so two writer processes interleave row by row on the same file;
    // any failure goes to stderr with exit code 1, which the parent test prints.
    HistoryStore store(path);
    if (const platform::Error error = store.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    const UnitKey unit = UnitKey::of(QStringLiteral("0006F000A9730100"), station);
    for (int i = 0; i < count; ++i) {
        // The current time rather than Base, because the parent test reads back everything since
        // an hour before its own clock.
        const QDateTime time = QDateTime::currentDateTimeUtc();
        platform::Error error = store.addMeasurement(unit, measurement(time, i));
        // For count 1000 this runs at i = 0, 10, …, 990, giving 100 state changes; power
        // alternates with (i / 10) % 2 (on at 0, off at 10, on at 20), so each differs from the
        // last and each is stored.
        if (!error && i % 10 == 0)
            error = store.addStateChange(unit, state(time, (i / 10) % 2 == 0));
        // An error from addMeasurement skips the state change and ends the writer here.
        if (error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.localizedDescription()));
            return 1;
        }
    }
    return 0;
}

} // namespace

class tst_HistoryStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function; replacing the unique_ptr deletes the previous
    // folder, so no test sees another's file.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // The history file takes the place of the given file's name in the same folder.
    void fileSitsBesideTheDeviceList() {
        QCOMPARE(
            HistoryStore::filePathBeside(QStringLiteral("/home/a/.config/splitac/defaults.json")),
            QStringLiteral("/home/a/.config/splitac/history.sqlite"));
    }

    void readsBackInTimeOrderPerUnit() {
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        // Counts measurementAdded emissions; the five adds below must give five signals.
        QSignalSpy added(&store, &HistoryStore::measurementAdded);
        // Written out of order and for two units; a lower-case EUI is the same unit.
        const QList<Measurement> kitchen{measurement(Base.addSecs(-60), 251, 261, 990),
                                         measurement(Base.addSecs(-120), 250, 260, 1000),
                                         measurement(Base, 252, 262, 1010)};
        for (const Measurement &m : kitchen)
            QVERIFY(!store.addMeasurement(Kitchen, m));
        // The Office row's time falls between Kitchen's, so it shows that reads filter by unit and
        // not only by time.
        QVERIFY(!store.addMeasurement(Office, measurement(Base.addSecs(-90), 300)));
        // Besides the lower case, the leading space must not make a different unit: this row is
        // expected among Kitchen's.
        const UnitKey lowerCase =
            UnitKey::of(QStringLiteral(" 0006f000a9730100"), QStringLiteral("01"));
        QVERIFY(!store.addMeasurement(lowerCase, measurement(Base.addSecs(-30), 253)));
        QCOMPARE(added.count(), 5);

        // A second store on the same file (as another program) reads what the first wrote.
        HistoryStore reader(path());
        QVERIFY(!reader.open(Base));
        // Rows come back sorted ascending by time whatever the write order: -120, -60, -30, then
        // Base.
        const QList<Measurement> read = reader.measurements(Kitchen, Base.addSecs(-3600));
        QCOMPARE(read, (QList<Measurement>{kitchen[1], kitchen[0],
                                           measurement(Base.addSecs(-30), 253), kitchen[2]}));
        QCOMPARE(reader.measurements(Office, Base.addSecs(-3600)).size(), 1);
        // Since Base-60 yields -60, -30 and Base, so a row exactly at the lower bound is included.
        QCOMPARE(reader.measurements(Kitchen, Base.addSecs(-60)).size(), 3);
        // An unknown unit gives an empty list, not an error.
        QVERIFY(reader
                    .measurements(UnitKey::of(QStringLiteral("AA"), QStringLiteral("01")),
                                  Base.addSecs(-3600))
                    .isEmpty());
        // Times come back as the same instants.
        QCOMPARE(read.first().time, Base.addSecs(-120));
    }

    void storesStateOnlyWhenItChanges_data() {
        QTest::addColumn<QList<StateChange>>("answers");
        // The answers themselves carry distinct times in every row, so only the settings decide
        // what is stored.
        QTest::addColumn<QList<int>>("stored"); // indexes into answers
        const auto at = [](int seconds) { return Base.addSecs(seconds); };
        // Only the first of three identical states is written.
        QTest::newRow("the same state again and again")
            << QList<StateChange>{state(at(0), true), state(at(5), true), state(at(10), true)}
            << QList<int>{0};
        // Index 2 repeats index 1's off state and is skipped; index 3 differs again.
        QTest::newRow("on, off, on")
            << QList<StateChange>{state(at(0), true), state(at(5), false), state(at(10), false),
                                  state(at(15), true)}
            << QList<int>{0, 1, 3};
        // A change in mode alone, then fan speed alone, then temperature alone each counts; index
        // 4 repeats index 3.
        QTest::newRow("each setting counts")
            << QList<StateChange>{state(at(0), true, 4, 2, 24), state(at(5), true, 1, 2, 24),
                                  state(at(10), true, 1, 3, 24), state(at(15), true, 1, 3, 25),
                                  state(at(20), true, 1, 3, 25)}
            << QList<int>{0, 1, 2, 3};
    }
    void storesStateOnlyWhenItChanges() {
        QFETCH(QList<StateChange>, answers);
        QFETCH(QList<int>, stored);
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            QSignalSpy added(&store, &HistoryStore::stateChangeAdded);
            for (const StateChange &answer : answers) {
                bool written = false;
                QVERIFY(!store.addStateChange(Kitchen, answer, &written));
                // indexOf finds the first equal element; since the times differ in each row, every
                // answer is found at its own index.
                QCOMPARE(written, stored.contains(int(answers.indexOf(answer))));
            }
            // stateChangeAdded fires only for the answers actually written.
            QCOMPARE(added.count(), stored.size());
        }
        // The last stored state survives the program: a new store compares against it.
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        bool written = true;
        // In each data row the last answer matches the last stored state in settings but not in
        // time, so this also shows that the comparison ignores time.
        QVERIFY(!store.addStateChange(Kitchen, answers.last(), &written));
        QVERIFY(!written);
        QList<StateChange> expected;
        for (int index : stored)
            expected << answers.at(index);
        QCOMPARE(store.stateChanges(Kitchen, Base.addDays(-1)), expected);
        // lastStateChange yields an optional; here it must hold the last stored row.
        QCOMPARE(store.lastStateChange(Kitchen), std::optional<StateChange>(expected.last()));
    }

    // The repeat check is made against the last row in the file, not against what this store wrote
    // itself.
    void aRepeatAfterAnotherProgramsChangeIsStored() {
        HistoryStore app(path());
        QVERIFY(!app.open(Base));
        bool written = false;
        QVERIFY(!app.addStateChange(Kitchen, state(Base, true), &written));
        QVERIFY(written);
        QVERIFY(!app.addStateChange(Kitchen, state(Base.addSecs(5), true), &written));
        QVERIFY(!written);
        QVERIFY(app.holdsLastState(Kitchen, state(Base.addSecs(5), true)));
        QVERIFY(!app.holdsLastState(Kitchen, state(Base.addSecs(5), false)));
        // Office has no stored state at all, so nothing can match.
        QVERIFY(!app.holdsLastState(Office, state(Base.addSecs(5), true)));
        {
            // Another program (splitac-ctl) reads the unit off.
            HistoryStore other(path());
            QVERIFY(!other.open(Base));
            QVERIFY(!other.addStateChange(Kitchen, state(Base.addSecs(10), false), &written));
            QVERIFY(written);
        }
        // The app's next answer repeats what it stored itself, but the unit has been off since.
        QVERIFY(!app.holdsLastState(Kitchen, state(Base.addSecs(15), true)));
        QVERIFY(!app.addStateChange(Kitchen, state(Base.addSecs(15), true), &written));
        QVERIFY(written);
        QCOMPARE(app.stateChanges(Kitchen, Base.addDays(-1)),
                 (QList<StateChange>{state(Base, true), state(Base.addSecs(10), false),
                                     state(Base.addSecs(15), true)}));
    }

    // The store must settle a repeat without needing the write lock another connection holds, and
    // without failing or closing.
    void aRepeatDoesNotWaitForAnotherProgramsWrite() {
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        QVERIFY(!store.addStateChange(Kitchen, state(Base, true)));
        const QString connection = QStringLiteral("another program");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            other.setDatabaseName(path());
            QVERIFY(other.open());
            // Holds the file's write lock, as a long write of another program does.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            bool written = true;
            QVERIFY(!store.addStateChange(Kitchen, state(Base.addSecs(5), true), &written));
            QVERIFY(!written);
            QVERIFY(store.isOpen());
            // The lock is released and the connection closed before the QSqlDatabase goes out of
            // scope; removeDatabase after the scope then finds no connection in use.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Rows at 45, 31, 29, 1 and 0 days before Base; reopening at Base drops those older than
    // thirty days.
    void pruneAtOpenKeepsThirtyDays() {
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            bool power = true;
            for (int days : {45, 31, 29, 1, 0}) {
                QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addDays(-days), days)));
                // Power alternates, so all five state changes are stored and pruning alone decides
                // what is left: 29, 1 and 0 days remain.
                QVERIFY(!store.addStateChange(Kitchen, state(Base.addDays(-days), power)));
                power = !power;
            }
            // One second inside the thirty-day edge; it survives, so the cut lies exactly thirty
            // days before the present.
            QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addDays(-30).addSecs(1), 30)));
        }
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        QList<qint32> kept;
        for (const Measurement &m : store.measurements(Kitchen, Base.addDays(-100)))
            kept << m.outletTenths;
        QCOMPARE(kept, (QList<qint32>{30, 29, 1, 0}));
        const QList<StateChange> states = store.stateChanges(Kitchen, Base.addDays(-100));
        QCOMPARE(states.size(), 3);
        QCOMPARE(states.first().time, Base.addDays(-29));
    }

    // Kept days count back from the newest row when the clock is past it, so a clock set into the
    // future removes nothing the last days wrote; older rows still go.
    void aClockInTheFutureRemovesNothingToKeep_data() {
        QTest::addColumn<int>("clockDays"); // the clock at open, in days after Base
        QTest::addColumn<QList<qint32>>("kept");
        // Rows lie 40, 20, 1 and 0 days before Base, the newest at Base; with the clock right the
        // cut is Base-30, removing only 40.
        QTest::newRow("clock right") << 0 << QList<qint32>{20, 1, 0};
        QTest::newRow("clock a year ahead") << 365 << QList<qint32>{20, 1, 0};
        // By the clock alone the cut would be Base-5, removing 20 and 1; counting from the newest
        // row at Base keeps them.
        QTest::newRow("clock 25 days ahead") << 25 << QList<qint32>{20, 1, 0};
        // The clock is before the newest row, so the cut counts from the clock: Base-50 removes
        // nothing.
        QTest::newRow("clock 20 days behind") << -20 << QList<qint32>{40, 20, 1, 0};
    }
    void aClockInTheFutureRemovesNothingToKeep() {
        QFETCH(int, clockDays);
        QFETCH(QList<qint32>, kept);
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            for (int days : {40, 20, 1, 0})
                QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addDays(-days), days)));
        }
        HistoryStore store(path());
        // setClock before open replaces the time source; open without an argument then takes the
        // present from it.
        store.setClock([clockDays] { return Base.addDays(clockDays); });
        QVERIFY(!store.open());
        QList<qint32> left;
        for (const Measurement &m : store.measurements(Kitchen, Base.addDays(-100)))
            left << m.outletTenths;
        QCOMPARE(left, kept);
    }

    // A program that keeps the store open prunes it again and again (once a day; here sooner),
    // by its clock.
    void pruningGoesOnWhileTheStoreStaysOpen() {
        // Captured by reference, so assigning now later moves the store's clock.
        QDateTime now = Base;
        HistoryStore store(path());
        store.setClock([&now] { return now; });
        // The interval of the repeated prune, shortened from a day so the test can wait for it.
        store.setPruneInterval(std::chrono::milliseconds(50));
        QVERIFY(!store.open());
        QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addDays(-20), 20)));
        QVERIFY(!store.addStateChange(Kitchen, state(Base.addDays(-20), true)));
        // Several prunes run in 200 ms, but with the clock at Base the 20-day-old row is still
        // young enough.
        QTest::qWait(200); // prunes that find nothing old enough
        QCOMPARE(store.measurements(Kitchen, Base.addDays(-100)).size(), 1);
        // Fifteen days later, with a reading of that day.
        now = Base.addDays(15);
        // The 20-day row is now 35 days old by the clock; the new row dates from the clock's day.
        QVERIFY(!store.addMeasurement(Kitchen, measurement(now, 0)));
        // QTRY_COMPARE polls until a timed prune has removed the old row, failing at its default
        // timeout.
        QTRY_COMPARE(store.measurements(Kitchen, Base.addDays(-100)).size(), 1);
        QCOMPARE(store.measurements(Kitchen, Base.addDays(-100)).first().time, now);
        // The 35-day-old state change goes too, and pruning does not close the store.
        QVERIFY(store.stateChanges(Kitchen, Base.addDays(-100)).isEmpty());
        QVERIFY(store.isOpen());
    }

    // A program that only reads (splitac-ctl history) removes nothing, however old.
    void aReaderRemovesNothing() {
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            // Added after open, so this open's own prune never sees the 45-day row.
            QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addDays(-45), 45)));
            QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 0)));
        }
        {
            HistoryStore reader(path());
            reader.setClock([] { return Base; });
            reader.setPruneInterval(std::chrono::milliseconds(10));
            // openForReading prunes neither at open nor on the timer, even with a 10 ms interval.
            QVERIFY(!reader.openForReading());
            QTest::qWait(100);
            QCOMPARE(reader.measurements(Kitchen, Base.addDays(-100)).size(), 2);
        }
        HistoryStore writer(path());
        writer.setClock([] { return Base; });
        QVERIFY(!writer.open());
        // A store opened with open prunes the same file at once: only the row at Base remains.
        QCOMPARE(writer.measurements(Kitchen, Base.addDays(-100)).size(), 1);
    }

    // After the clock steps back, the unit's last state is the row written last, not the one
    // with the latest time: 24, 26, then 24 again an earlier time stays 24.
    void theLastStateIsTheLastRowWritten() {
        const auto degrees = [](const QDateTime &time, int temperature) {
            return state(time, true, 1, 2, temperature);
        };
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            QVERIFY(!store.addStateChange(Kitchen, degrees(Base, 24)));
            QVERIFY(!store.addStateChange(Kitchen, degrees(Base.addSecs(300), 26)));
            // The clock went back ten minutes.
            bool written = false;
            // Its time precedes the 26 row, yet it differs from the last row written (26), so it
            // is stored.
            QVERIFY(!store.addStateChange(Kitchen, degrees(Base.addSecs(-300), 24), &written));
            QVERIFY(written);
        }
        // Another program (or the next start) compares against that row and reads it as the last.
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        // The row at Base+300 has the latest time, but write order decides, so the last state is
        // 24.
        QCOMPARE(store.lastStateChange(Kitchen)->setTemperature, 24);
        bool written = true;
        // A 24 at yet another time repeats the last row written and is skipped, leaving three
        // rows.
        QVERIFY(!store.addStateChange(Kitchen, degrees(Base.addSecs(-240), 24), &written));
        QVERIFY(!written);
        QCOMPARE(store.stateChanges(Kitchen, Base.addDays(-1)).size(), 3);
    }

    // A damaged file another program still has open stays where it is, its log too: the store
    // goes on closed and says why once.
    void aDamagedFileAnotherProgramHoldsIsLeftAlone() {
        {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            // Enough rows for the file to exceed eight pages, so a third of its pages can be
            // overwritten in the middle.
            for (int i = 0; i < 3000; ++i)
                QVERIFY(!store.addMeasurement(Kitchen, measurement(Base.addSecs(i), i)));
        }
        const QString connection = QStringLiteral("another program");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            other.setDatabaseName(path());
            QVERIFY(other.open());
            QSqlQuery read(other);
            QVERIFY(read.exec(QStringLiteral("SELECT count(*) FROM units")) && read.next());
            // finish releases the read, but the connection stays open and keeps the file's
            // shared-memory file in place.
            read.finish();
            {
                QFile file(path());
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Counts 4096-byte pages and overwrites a third of them starting a third in: a
                // file of 30 pages has pages 10 to 19 filled with one repeated byte.
                const qint64 pages = file.size() / 4096;
                QVERIFY(pages > 8);
                file.seek((pages / 3) * 4096);
                file.write(QByteArray(int(pages / 3) * 4096, '\x5a'));
            }
            // A snapshot to prove the store leaves the damaged file's bytes untouched.
            const QByteArray damaged = bytesOf(path());

            HistoryStore store(path());
            QSignalSpy failed(&store, &HistoryStore::failed);
            const platform::Error error = store.open(Base);
            QCOMPARE(error.domain(), HistoryFile::ErrorDomain);
            QCOMPARE(error.code(), qint64(HistoryFile::CorruptFileInUse));
            QVERIFY2(error.localizedDescription().contains(path()),
                     qPrintable(error.localizedDescription()));
            QVERIFY(!store.isOpen());
            // Nothing is moved aside, the bytes stay the same, and the -shm file of the other
            // connection still exists.
            QVERIFY(corruptCopies(QDir(dir_->path())).isEmpty());
            QCOMPARE(bytesOf(path()), damaged);
            QVERIFY(QFileInfo::exists(path() + QStringLiteral("-shm")));
            // Said once: later writes do nothing.
            QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 1)));
            QCOMPARE(failed.count(), 0);
            // The other program's connection still reads the file's first pages.
            QVERIFY(read.exec(QStringLiteral("SELECT count(*) FROM units")) && read.next());
            QCOMPARE(read.value(0).toInt(), 1);
            // Releases the query before close, so the connection is no longer in use when it is
            // removed.
            read = QSqlQuery();
            other.close();
        }
        QSqlDatabase::removeDatabase(connection);
        // Once nobody holds it, the next start moves it aside.
        HistoryStore store(path());
        // With no other connection left, open moves the damaged file aside and says so in its
        // code.
        QCOMPARE(store.open(Base).code(), qint64(HistoryFile::CorruptFileMovedAside));
        QCOMPARE(corruptCopies(QDir(dir_->path())).size(), 1);
    }

    void twoProcessesWritingAtOnceLoseNothing() {
        constexpr int Count = 1000;
        // Both make the file and its tables at the same moment too.
        QProcess first;
        QProcess second;
        // applicationFilePath is this test binary; main sees the writer option and runs
        // writeHistory instead of the tests.
        first.start(QCoreApplication::applicationFilePath(),
                    {WriterOption, path(), QStringLiteral("01"), QString::number(Count)});
        second.start(QCoreApplication::applicationFilePath(),
                     {WriterOption, path(), QStringLiteral("02"), QString::number(Count)});
        // Both processes already run, so waiting on them one after the other does not serialize
        // their writes.
        for (QProcess *writer : {&first, &second}) {
            QVERIFY(writer->waitForFinished(120000));
            QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                     writer->readAllStandardError().constData());
        }
        HistoryStore store(path());
        QVERIFY(!store.open());
        // The writers stamped rows with the current time, so an hour back covers all of them.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const UnitKey &unit : {Kitchen, Office}) {
            const QList<Measurement> rows = store.measurements(unit, since);
            QCOMPARE(rows.size(), Count);
            // Each process's rows come back in the order it wrote them, outlet 0 to 999, with none
            // lost to the other's writes.
            for (int i = 0; i < Count; ++i)
                QCOMPARE(rows.at(i).outletTenths, i);
            // One state change per ten measurements: 100 per unit.
            QCOMPARE(store.stateChanges(unit, since).size(), Count / 10);
        }
        {
            QSqlDatabase probe =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(path());
            QVERIFY(probe.open());
            QSqlQuery query(probe);
            // The journal mode is stored in the database file, so a fresh connection reports the
            // write-ahead log the store set.
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }

    void damagedFileIsMovedAside_data() {
        QTest::addColumn<bool>("pagesOnly");
        QTest::addColumn<int>("rows");
        // A plain text file put under the store's name.
        QTest::newRow("not a database") << false << 0;
        // Found by the integrity check when opened.
        QTest::newRow("damaged pages") << true << 3000;
        // Too big for the check at each start: found by the first pass over the pages.
        QTest::newRow("damaged pages of a big file") << true << 40000;
    }
    void damagedFileIsMovedAside() {
        QFETCH(bool, pagesOnly);
        QFETCH(int, rows);
        if (pagesOnly) {
            {
                HistoryStore store(path());
                QVERIFY(!store.open(Base));
                // The store creates the file and its tables before another connection fills them.
                QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 0)));
            }
            {
                // Many rows at once, as another program's transaction.
                QSqlDatabase filler =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filler"));
                filler.setDatabaseName(path());
                QVERIFY(filler.open());
                QSqlQuery query(filler);
                QVERIFY(query.exec(QStringLiteral("BEGIN")));
                // The insert is positional, so it depends on the column order of the measurements
                // table as the store creates it.
                QVERIFY(query.prepare(
                    QStringLiteral("INSERT INTO measurements VALUES (1, ?, ?, 260, 1000)")));
                // Starts at 1 because the store already wrote the row at Base.
                for (int i = 1; i < rows; ++i) {
                    query.addBindValue(Base.addSecs(i).toMSecsSinceEpoch());
                    query.addBindValue(i);
                    QVERIFY(query.exec());
                }
                QVERIFY(query.exec(QStringLiteral("COMMIT")));
                query = QSqlQuery();
                filler.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("filler"));
            // Only the 40000-row case must exceed QuickCheckLimitBytes; if both counts fell on the
            // same side, the two damaged-pages rows would test the same path.
            QCOMPARE(QFileInfo(path()).size() > HistoryFile::QuickCheckLimitBytes, rows > 10000);
            // Everything is in the main file now; spoil pages in its middle.
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 8 * 4096);
            const qint64 pages = file.size() / 4096;
            file.seek((pages / 3) * 4096);
            // At least four pages, else a third of them: a 12-page file gets pages 4 to 7
            // overwritten.
            file.write(QByteArray(int(std::max<qint64>(4, pages / 3)) * 4096, '\x5a'));
        } else {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is a note someone saved under the history's name\n");
        }
        const QByteArray damaged = bytesOf(path());

        HistoryStore store(path());
        const platform::Error error = store.open(Base);
        QCOMPARE(error.domain(), HistoryFile::ErrorDomain);
        QCOMPARE(error.code(), qint64(HistoryFile::CorruptFileMovedAside));
        const QStringList aside = corruptCopies(QDir(dir_->path()));
        QCOMPARE(aside.size(), 1);
        // The message names the copy, and the copy holds exactly the damaged bytes.
        QVERIFY2(error.localizedDescription().contains(aside.first()),
                 qPrintable(error.localizedDescription()));
        QCOMPARE(bytesOf(dir_->filePath(aside.first())), damaged);
        // A fresh file in its place, working.
        QVERIFY(store.isOpen());
        // The store opened a new, empty file in the old one's place and writes to it normally.
        QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 250)));
        QCOMPARE(store.measurements(Kitchen, Base.addDays(-1)).size(), 1);
    }

    void readOnlyFolderLeavesTheStoreClosed_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no file yet") << false;
        QTest::newRow("a file from before") << true;
    }
    void readOnlyFolderLeavesTheStoreClosed() {
        QFETCH(bool, fileExists);
        if (fileExists) {
            HistoryStore store(path());
            QVERIFY(!store.open(Base));
            QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 250)));
        }
        testing::ReadOnlyFolder readOnly(dir_->path());
        // The test is skipped where the folder cannot be made read-only.
        if (!readOnly.isReadOnly())
            QSKIP("cannot make a read-only folder here");

        // What goes wrong is said once: by open or by the first write, never again.
        HistoryStore store(path());
        QSignalSpy failed(&store, &HistoryStore::failed);
        const platform::Error opened = store.open(Base.addSecs(60));
        // Counts error reports across open and five writes; whichever fails, the total must be
        // exactly one.
        int told = (opened ? 1 : 0);
        for (int i = 0; i < 5; ++i) {
            if (store.addMeasurement(Kitchen, measurement(Base.addSecs(i), i)))
                ++told;
        }
        QCOMPARE(told, 1);
        // failed fires only when the failure comes from a write; an error returned by open is not
        // signalled again.
        QCOMPARE(failed.count(), opened ? 0 : 1);
        QVERIFY(!store.isOpen());
        // When open succeeded, the error is the first argument of the first failed emission.
        const platform::Error error =
            opened ? opened : failed.first().first().value<platform::Error>();
        QCOMPARE(error.domain(), HistoryFile::ErrorDomain);
        QVERIFY2(error.localizedDescription().contains(path()),
                 qPrintable(error.localizedDescription()));
        // A folder that refuses writes is not taken for damage: nothing is moved aside.
        QVERIFY(corruptCopies(QDir(dir_->path())).isEmpty());
    }

    void writeFailureClosesTheStoreAndIsToldOnce() {
        HistoryStore store(path());
        QVERIFY(!store.open(Base));
        QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 250)));
        {
            // Another program spoils the tables under the store.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path());
            QVERIFY(other.open());
            // Dropping the table from another connection makes the store's next state-change
            // insert fail.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("DROP TABLE state_changes")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QSignalSpy failed(&store, &HistoryStore::failed);
        const platform::Error first = store.addStateChange(Kitchen, state(Base, true));
        // Only the first failure returns an error; the store then closes, later adds return no
        // error, failed fires once with that same error, and reads come back empty.
        QCOMPARE(first.code(), qint64(HistoryFile::WriteFailed));
        QVERIFY(!store.addStateChange(Kitchen, state(Base, false)));
        QVERIFY(!store.addMeasurement(Kitchen, measurement(Base, 251)));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().value<platform::Error>(), first);
        QVERIFY(!store.isOpen());
        QVERIFY(store.measurements(Kitchen, Base.addDays(-1)).isEmpty());
    }

private:
    // The store's file inside the current test's temporary folder.
    QString path() const { return dir_->filePath(HistoryStore::FileName); }

    // Recreated by init before each test.
    std::unique_ptr<QTemporaryDir> dir_;
};

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly five arguments: program, option, path, station and count; anything else runs the
    // tests.
    if (arguments.size() == 5 && arguments.at(1) == WriterOption)
        return writeHistory(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    tst_HistoryStore test;
    // qExec gets the original argv, so the usual Qt Test options still apply.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HistoryStore.moc"
