/*
 * Tests the splitac-ctl program's "schedule" and "agent" commands by running it as a separate
 * process against a temporary config folder. Folder seeds that folder with a stored two-unit
 * device list, runs the program with TZ set and "--config-dir" appended, and parses the
 * tab-separated listing into rows. Each test builds its own Folder, so tests share no files. Some
 * tests write the run log or the agent lock file straight into the folder and then check how the
 * program reports them. The exit statuses checked are 0 for success, 2 for refused input or an
 * unknown entry, 3 for an unknown unit and 11 when no agent runs.
 */
#include "platform/UserDefaults.h"
#include "registry/Device.h"
#include "registry/DeviceListStorage.h"
#include "schedule/AgentPresence.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace splitac;

namespace {

// Every unit built by unit() gets this same EUI, so the two stored units differ only in name and
// station.
const QString EUI = QStringLiteral("0006F000A9730100");
const QString LivingRoom = QStringLiteral("客厅");
const QString Bedroom = QStringLiteral("卧室");
// The zone the program runs in, so next runs are known local times.
const QByteArray Zone = "Europe/Berlin";

// Only name and station vary between calls; the address and port are the same for every unit.
std::shared_ptr<registry::Device> unit(const QString &name, const QString &station) {
    auto device = std::make_shared<registry::Device>();
    device->setDeviceName(name);
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(502);
    device->setStation(station);
    device->setEUI(EUI);
    return device;
}

// Outcome of one program run; status stays -1 when the process timed out or did not exit normally,
// so VERIFY_RUN with any non-negative expected status fails then.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// On a mismatch the failure message carries both output streams, so the program's own words show
// up in the test log.
#define VERIFY_RUN(run, expectedStatus)                                                            \
    QVERIFY2((run).status == (expectedStatus),                                                     \
             qPrintable(QStringLiteral("status %1, stdout: %2, stderr: %3")                        \
                            .arg((run).status)                                                     \
                            .arg((run).out, (run).err)))

// A config folder with a stored list of two units behind one gateway (stations 01 and 02), and
// splitac-ctl run on it.
class Folder {
public:
    // Station 01 is LivingRoom and station 02 is Bedroom; a later call to store replaces this
    // whole list.
    Folder() {
        store({unit(LivingRoom, QStringLiteral("01")), unit(Bedroom, QStringLiteral("02"))});
    }

    QString path() const { return dir_.path(); }
    QString schedulesPath() const {
        return QDir(dir_.path()).absoluteFilePath(schedule::ScheduleStore::FileName);
    }
    // Empty when the file is absent or unreadable, which is why the bad-input test first requires
    // a non-empty baseline before comparing.
    QByteArray schedulesText() const {
        QFile file(schedulesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The list goes into "defaults.json" in the folder, the same file the run-log test passes to
    // RunLog::filePathBeside.
    void store(const registry::DeviceList &devices) const {
        platform::UserDefaults defaults(QDir(dir_.path()).absoluteFilePath("defaults.json"));
        QVERIFY(registry::DeviceListStorage(defaults).save(devices).isNull());
    }

    // TZ pins the program's local time to Zone so NEXT RUN and the expected local times line up;
    // "--config-dir" is appended after the caller's arguments, and the wait is capped at 60
    // seconds.
    Run run(const QStringList &arguments) const {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QString::fromLatin1(Zone));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SPLITAC_CTL),
                      arguments + QStringList{QStringLiteral("--config-dir"), dir_.path()});
        Run run;
        // On timeout the Run keeps status -1 and empty output.
        if (!program.waitForFinished(60000))
            return run;
        // A crash reports -1 rather than an exit code, which would carry no meaning then.
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }

    // Adds an entry and answers its id.
    QString add(const QString &name, const QStringList &arguments) const {
        // The output must be exactly eight lowercase hex digits followed by one newline; anything
        // else, or a non-zero status, logs a warning and yields an empty string, which callers
        // check with QVERIFY(!id.isEmpty()).
        const Run added = run(QStringList{"schedule", name, "add"} + arguments);
        if (added.status != 0 ||
            !QRegularExpression(QStringLiteral("^[0-9a-f]{8}\n$")).match(added.out).hasMatch()) {
            qWarning() << "add failed:" << added.status << added.out << added.err;
            return {};
        }
        return added.out.trimmed();
    }

    // The unit's listed rows below the header, split into columns.
    QList<QStringList> rows(const QString &name) const {
        // Returns an empty list when the program fails or the first line is not exactly this
        // header, so a changed header makes size checks fail instead of misparsing. Columns are
        // indexed 0 to 6: ID, DAYS, AT, SETTINGS, ENABLED, NEXT RUN, LAST OUTCOME.
        const Run listed = run({"schedule", name});
        QList<QStringList> rows;
        if (listed.status != 0)
            return rows;
        // SkipEmptyParts drops the empty piece after the final newline.
        QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
        if (lines.isEmpty() ||
            lines.takeFirst() !=
                QStringLiteral("ID\tDAYS\tAT\tSETTINGS\tENABLED\tNEXT RUN\tLAST OUTCOME"))
            return rows;
        for (const QString &line : std::as_const(lines))
            rows << line.split(u'\t');
        return rows;
    }

private:
    // QTemporaryDir deletes the folder and everything the program wrote into it when the Folder
    // goes out of scope.
    QTemporaryDir dir_;
};

} // namespace

class TestSplitacCtlSchedule final : public QObject {
    Q_OBJECT
private slots:
    // Walks entries through their whole life: "mon-fri" and "daily" expand to day lists, settings
    // print in power, mode, temp, speed order, entries list in the order they were added, and the
    // Bedroom entry never shows under LivingRoom.
    void entriesAreAddedListedDisabledEnabledAndRemoved() {
        Folder folder;
        const QString morning =
            folder.add(LivingRoom, {"--days", "mon-fri", "--at", "07:30", "--power", "on", "--mode",
                                    "cool", "--temp", "24", "--speed", "auto"});
        QVERIFY(!morning.isEmpty());
        const QString night =
            folder.add(LivingRoom, {"--days", "daily", "--at", "23:00", "--power", "off"});
        QVERIFY(!night.isEmpty());
        QVERIFY(night != morning);
        const QString other =
            folder.add(Bedroom, {"--days", "sat,sun", "--at", "09:15", "--mode", "heat"});
        QVERIFY(!other.isEmpty());

        QList<QStringList> rows = folder.rows(LivingRoom);
        QCOMPARE(rows.size(), 2);
        // mid(0, 5) compares ID through ENABLED only; NEXT RUN depends on today's date and is
        // checked separately.
        QCOMPARE(rows.at(0).mid(0, 5),
                 (QStringList{morning, "mon,tue,wed,thu,fri", "07:30",
                              "power on, mode cool, temp 24, speed auto", "yes"}));
        QCOMPARE(rows.at(1).mid(0, 5),
                 (QStringList{night, "mon,tue,wed,thu,fri,sat,sun", "23:00", "power off", "yes"}));
        // No run has been recorded yet, so LAST OUTCOME shows "-".
        QCOMPARE(rows.at(0).at(6), QStringLiteral("-"));
        // The next run is a coming weekday at 07:30 local time, within a week.
        const QDateTime next =
            QDateTime::fromString(rows.at(0).at(5), QStringLiteral("yyyy-MM-dd HH:mm"));
        QVERIFY2(next.isValid(), qPrintable(rows.at(0).at(5)));
        QCOMPARE(next.time(), QTime(7, 30));
        QVERIFY(next.date().dayOfWeek() <= 5);
        // Today is taken in Zone, not in the test machine's zone, to match the TZ given to the
        // program. For example, at 07:45 on a Friday the next run is Monday, three days ahead,
        // within the seven-day bound.
        const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(Zone)).date();
        QVERIFY(next.date() >= today && next.date() <= today.addDays(7));
        QCOMPARE(folder.rows(Bedroom).size(), 1);

        const Run json = folder.run({"schedule", LivingRoom, "--json"});
        VERIFY_RUN(json, 0);
        const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(document.value("unit").toObject().value("name").toString(), LivingRoom);
        const QJsonArray entries = document.value("entries").toArray();
        QCOMPARE(entries.size(), 2);
        const QJsonObject first = entries.at(0).toObject();
        QCOMPARE(first.value("id").toString(), morning);
        QCOMPARE(first.value("days").toArray(), (QJsonArray{"mon", "tue", "wed", "thu", "fri"}));
        // JSON names the key "temperature" and holds a number, where the table prints "temp 24".
        QCOMPARE(first.value("settings").toObject(),
                 (QJsonObject{
                     {"power", "on"}, {"mode", "cool"}, {"temperature", 24}, {"speed", "auto"}}));
        QCOMPARE(first.value("enabled").toBool(), true);
        QVERIFY(first.value("lastOutcome").isNull());
        const QDateTime nextJson =
            QDateTime::fromString(first.value("nextRun").toString(), Qt::ISODate);
        // The JSON nextRun, converted to Zone, must read the same as the table column.
        QCOMPARE(nextJson.toTimeZone(QTimeZone(Zone)).toString("yyyy-MM-dd HH:mm"),
                 rows.at(0).at(5));
        // Comparing the offset with Zone's offset at that instant means the JSON carries the local
        // offset, not a UTC form whose offset would be zero.
        QCOMPARE(nextJson.offsetFromUtc(), QTimeZone(Zone).offsetFromUtc(nextJson));

        VERIFY_RUN(folder.run({"schedule", LivingRoom, "disable", morning}), 0);
        rows = folder.rows(LivingRoom);
        // A disabled entry has no next run and shows "-"; enabling it brings a time back.
        QCOMPARE(rows.at(0).at(4), QStringLiteral("no"));
        QCOMPARE(rows.at(0).at(5), QStringLiteral("-"));
        VERIFY_RUN(folder.run({"schedule", LivingRoom, "enable", morning}), 0);
        rows = folder.rows(LivingRoom);
        QCOMPARE(rows.at(0).at(4), QStringLiteral("yes"));
        QVERIFY(rows.at(0).at(5) != QStringLiteral("-"));

        VERIFY_RUN(folder.run({"schedule", LivingRoom, "remove", morning}), 0);
        rows = folder.rows(LivingRoom);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0), night);
        QCOMPARE(folder.rows(Bedroom).size(), 1);
    }

    // The last outcome is the entry's latest run the agent recorded in the history, in local
    // time; a run without an outcome yet shows as started.
    void listsTheLastOutcomeOfEachEntry() {
        Folder folder;
        const QString morning =
            folder.add(LivingRoom, {"--days", "daily", "--at", "07:30", "--power", "on"});
        const QString night =
            folder.add(LivingRoom, {"--days", "daily", "--at", "23:00", "--power", "off"});
        const QString never =
            folder.add(LivingRoom, {"--days", "sun", "--at", "12:00", "--power", "off"});
        QVERIFY(!morning.isEmpty() && !night.isEmpty() && !never.isEmpty());
        {
            // The log sits beside "defaults.json", where the program looks for it; the block ends
            // the log's lifetime before the program is run.
            schedule::RunLog log(
                schedule::RunLog::filePathBeside(QDir(folder.path()).filePath("defaults.json")));
            QVERIFY(log.open().isNull());
            const QTimeZone zone(Zone);
            // Builds a local time in Zone on the given day and turns it into UTC, so the program
            // must convert it back; at(2, 7, 30) lists as 07:30.
            const auto at = [&zone](int day, int hour, int minute) {
                return QDateTime(QDate(2026, 3, day), QTime(hour, minute), zone).toUTC();
            };
            // Two runs of the morning entry: the later one is its last.
            QVERIFY(
                log.recordStarted(morning, QDate(2026, 3, 1), at(1, 7, 30), at(1, 7, 30)).isNull());
            // The first run ends Unreachable and a later day's run ends Done; the listing must
            // show the later one.
            QVERIFY(log.recordOutcome(morning, QDate(2026, 3, 1), at(1, 7, 31),
                                      schedule::RunLog::Unreachable)
                        .isNull());
            QVERIFY(
                log.recordStarted(morning, QDate(2026, 3, 2), at(2, 7, 30), at(2, 7, 30)).isNull());
            QVERIFY(
                log.recordOutcome(morning, QDate(2026, 3, 2), at(2, 7, 30), schedule::RunLog::Done)
                    .isNull());
            // The night entry gets only a start, so it lists as "started" and its JSON outcome is
            // null; the never entry has no history, so it shows "-" and a null lastOutcome.
            QVERIFY(
                log.recordStarted(night, QDate(2026, 3, 2), at(2, 23, 0), at(2, 23, 0)).isNull());
        }
        const QList<QStringList> rows = folder.rows(LivingRoom);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).at(6), QStringLiteral("done 2026-03-02 07:30"));
        QCOMPARE(rows.at(1).at(6), QStringLiteral("started 2026-03-02 23:00"));
        QCOMPARE(rows.at(2).at(6), QStringLiteral("-"));

        const Run json = folder.run({"schedule", LivingRoom, "--json"});
        VERIFY_RUN(json, 0);
        const QJsonArray entries =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value("entries").toArray();
        const QJsonObject last = entries.at(0).toObject().value("lastOutcome").toObject();
        QCOMPARE(last.value("outcome").toString(), schedule::RunLog::Done);
        // Compared as UTC instants, so any offset form the program prints passes as long as it
        // names the same moment.
        QCOMPARE(QDateTime::fromString(last.value("due").toString(), Qt::ISODate).toUTC(),
                 QDateTime(QDate(2026, 3, 2), QTime(7, 30), QTimeZone(Zone)).toUTC());
        QVERIFY(entries.at(1).toObject().value("lastOutcome").toObject().value("outcome").isNull());
        QVERIFY(entries.at(2).toObject().value("lastOutcome").isNull());
    }

    // Entries belong to the unit's EUI and station: a new name in the list keeps them.
    void aRenamedUnitKeepsItsEntries() {
        Folder folder;
        const QString id =
            folder.add(LivingRoom, {"--days", "mon", "--at", "06:00", "--power", "on"});
        QVERIFY(!id.isEmpty());
        const QString renamed = QStringLiteral("书房");
        // Storing replaces the list: station 01 now carries the new name, and Bedroom at 02 still
        // has no entries.
        folder.store({unit(renamed, QStringLiteral("01")), unit(Bedroom, QStringLiteral("02"))});
        const QList<QStringList> rows = folder.rows(renamed);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0), id);
        QVERIFY(folder.rows(Bedroom).isEmpty());
    }

    // Each row holds the arguments, the expected exit status and a fragment stderr must contain.
    // "OWN" is later replaced by the id of the LivingRoom entry the test adds, so "another unit's
    // id" asks Bedroom about an id that exists only for LivingRoom.
    void badInputIsRefusedAndNothingStored_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList add{"schedule", LivingRoom, "add"};
        QTest::newRow("hour 25") << add + QStringList{"--days", "mon",     "--at",
                                                      "25:00",  "--power", "on"}
                                 << 2 << "--at takes a time of day HH:MM";
        QTest::newRow("fryday") << add + QStringList{"--days", "fryday",  "--at",
                                                     "07:00",  "--power", "on"}
                                << 2 << "unknown day 'fryday'";
        QTest::newRow("no setting") << add + QStringList{"--days", "mon", "--at", "07:00"} << 2
                                    << "needs at least one of --power, --mode, --temp, --speed";
        // The accepted range is 16 to 30, so 31 is the first value above it.
        QTest::newRow("temperature 31")
            << add + QStringList{"--days", "mon", "--at", "07:00", "--temp", "31"} << 2
            << "--temp takes a whole number from 16 to 30, not '31'";
        QTest::newRow("unknown id: remove")
            << QStringList{"schedule", LivingRoom, "remove", "deadbeef"} << 2
            << "has no schedule entry 'deadbeef'";
        QTest::newRow("unknown id: enable")
            << QStringList{"schedule", LivingRoom, "enable", "deadbeef"} << 2
            << "has no schedule entry 'deadbeef'";
        QTest::newRow("another unit's id")
            << QStringList{"schedule", Bedroom, "disable", "OWN"} << 2 << "has no schedule entry";
        QTest::newRow("unknown unit")
            << QStringList{"schedule", "garage", "add",     "--days", "mon",
                           "--at",     "07:00",  "--power", "on"}
            << 3 << "no unit named 'garage'";
        QTest::newRow("unknown unit: list")
            << QStringList{"schedule", "garage"} << 3 << "no unit named 'garage'";
    }
    // For each refused command stdout must stay empty and the schedules file must be byte-for-byte
    // unchanged. The own entry is added first so the file exists with content; a file that is
    // simply missing before and after would otherwise pass without proving anything.
    void badInputIsRefusedAndNothingStored() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        Folder folder;
        const QString own =
            folder.add(LivingRoom, {"--days", "mon", "--at", "07:00", "--power", "on"});
        QVERIFY(!own.isEmpty());
        arguments.replaceInStrings(QStringLiteral("OWN"), own);
        const QByteArray before = folder.schedulesText();
        QVERIFY(!before.isEmpty());
        const Run refused = folder.run(arguments);
        VERIFY_RUN(refused, status);
        QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(folder.schedulesText(), before);
    }

    // A schedules file that cannot be decoded is moved aside and said, never written over.
    void anUndecodableFileIsMovedAsideAndSaid() {
        Folder folder;
        QFile file(folder.schedulesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        // Listing still exits 0; stderr names the moved file, and exactly one
        // "schedules.json.corrupt-*" file must exist.
        const Run listed = folder.run({"schedule", LivingRoom});
        VERIFY_RUN(listed, 0);
        QVERIFY2(listed.err.contains(QStringLiteral("moved aside to")), qPrintable(listed.err));
        const QStringList aside =
            QDir(folder.path()).entryList({"schedules.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(listed.err.contains(aside.first()));
    }

    // With nobody holding the lock the program exits 11 and names the absolute folder; while this
    // test holds the lock it exits 0 and reports this test's own process id.
    void agentTellsWhetherOneRunsForTheFolder() {
        Folder folder;
        const Run none = folder.run({"agent"});
        VERIFY_RUN(none, 11);
        QCOMPARE(none.out,
                 QStringLiteral("no agent runs for %1\n").arg(QDir(folder.path()).absolutePath()));

        QLockFile lock(schedule::AgentPresence::lockFilePath(folder.path()));
        // tryLock(0) does not wait; QLockFile writes this process's id, application name and host
        // name into the file.
        QVERIFY(lock.tryLock(0));
        const Run running = folder.run({"agent"});
        VERIFY_RUN(running, 0);
        QVERIFY2(running.out.contains(QStringLiteral("an agent runs for %1 (process %2)")
                                          .arg(QDir(folder.path()).absolutePath())
                                          .arg(QCoreApplication::applicationPid())),
                 qPrintable(running.out));
        // Looking does not take the lock from its holder.
        QVERIFY(lock.isLocked());
        QVERIFY(QFile::exists(schedule::AgentPresence::lockFilePath(folder.path())));
        // After unlock the lock file is gone, and the program reports no agent again.
        lock.unlock();
        VERIFY_RUN(folder.run({"agent"}), 11);
    }

    // A lock left behind by an agent that died names a process that no longer exists.
    void aLockLeftByADeadAgentIsNoAgent() {
        Folder folder;
        // This is Linux's upper bound on process ids, so the test needs /proc.
        QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(pidMax.open(QIODevice::ReadOnly));
        // One past the bound: for example, a pid_max of 4194304 gives 4194305.
        const qint64 beyond = pidMax.readAll().trimmed().toLongLong() + 1; // never a process id
        QFile lock(schedule::AgentPresence::lockFilePath(folder.path()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Same three-line layout QLockFile writes, with this machine's host name, so the file
        // differs from a live lock only in its process id.
        lock.write(QByteArray::number(beyond) + "\nsplitac-agent\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        VERIFY_RUN(folder.run({"agent"}), 11);
    }
};

// Runs under QCoreApplication; the test needs no GUI.
QTEST_GUILESS_MAIN(TestSplitacCtlSchedule)
#include "tst_SplitacCtlSchedule.moc"
