/*
 * Checks how CtlOptions::parse turns a splitac-ctl argument list into a command, a unit name, a
 * time-out, output flags, history and schedule fields and an ordered list of unit orders, and how
 * it refuses bad lines. Each test pair feeds the rows built in a _data slot through QFETCH into
 * one parse call. The program name is put first in the list, the way argv arrives. Accepted lines
 * must leave error empty, and refused lines must put a known fragment plus the help hint into
 * error. A last test reads the help text for usage lines, options and exit statuses.
 */
#include "cli/CtlOptions.h"
#include "cli/Outcome.h"
#include "control/OrderCatalogue.h"

#include <QTest>

using namespace splitac;
using cli::CtlOptions;
using Change = cli::RequestedSettings::Change;

// QTEST_APPLESS_MAIN runs these slots without creating an application object, so every check here
// is a plain call to parse.
class TestCtlOptions : public QObject {
    Q_OBJECT
private slots:
    void acceptedLines_data() {
        QTest::addColumn<QStringList>("arguments");
        // Stored as int so the rows compare the enum by its underlying value, matching the int
        // casts in acceptedLines.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        // In milliseconds, while --timeout is given in seconds: 0.25 must arrive as 250, and an
        // absent option as the 5000 default.
        QTest::addColumn<qint64>("timeoutMs");
        // Orders are compared as text, in the sequence settings.changes() yields them.
        QTest::addColumn<QStringList>("orders");
        const int list = int(CtlOptions::Command::List);
        const int status = int(CtlOptions::Command::Status);
        const int set = int(CtlOptions::Command::Set);
        // list takes no name; with no --timeout the time-out is 5000 ms, and no orders are built.
        QTest::newRow("list") << QStringList{"list"} << list << QString() << qint64(5000)
                              << QStringList{};
        // A non-ASCII name must pass through unchanged, --json is accepted for status, and 0.25
        // seconds becomes 250 ms.
        QTest::newRow("status, short time-out")
            << QStringList{"status", "客厅", "--timeout", "0.25", "--json"} << status
            << QStringLiteral("客厅") << qint64(250) << QStringList{};
        // A single setting yields exactly one order.
        QTest::newRow("one setting")
            << QStringList{"set", "a", "--speed", "medium"} << set << QStringLiteral("a")
            << qint64(5000) << QStringList{"0600020001"};
        // Power on goes first and power off last, whatever the order on the line.
        QTest::newRow("all, power on")
            << QStringList{"set", "a",      "--speed", "high",    "--temp",
                           "16",  "--mode", "dry",     "--power", "on"}
            << set << QStringLiteral("a") << qint64(5000)
            << QStringList{"0600000001", "0600010002", "0600030010", "0600020003"};
        // Here --power is the first option on the line, yet its order must be the last of the
        // four.
        QTest::newRow("all, power off")
            << QStringList{"set", "a",      "--power", "off",     "--mode",
                           "fan", "--temp", "30",      "--speed", "auto"}
            << set << QStringLiteral("a") << qint64(5000)
            << QStringList{"0600010006", "060003001E", "0600020000", "0600000000"};
    }
    // No accepted row gives --checksum-service, so parse must fill in the endpoint's default URL
    // each time.
    void acceptedLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(QString, name);
        QFETCH(qint64, timeoutMs);
        QFETCH(QStringList, orders);
        const CtlOptions options = CtlOptions::parse(QStringList{"splitac-ctl"} + arguments);
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        QCOMPARE(int(options.command), command);
        QCOMPARE(options.unitName, name);
        QCOMPARE(options.timeout.count(), timeoutMs);
        QCOMPARE(options.checksumService.baseURL(), net::ChecksumEndpoint::DefaultURL);
        QStringList sent;
        // Only the order text is collected, so the check ignores any other field a Change carries.
        for (const Change &change : options.settings.changes())
            sent << change.order;
        QCOMPARE(sent, orders);
    }

    // The unit name follows history; --hours and the format flags may come in either order after
    // it.
    void historyLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("json");
        // With no options, the window is 24 hours and json stays false.
        QTest::newRow("defaults") << QStringList{"history", "客厅"} << 24 << false;
        // --csv leaves json false; there is no separate csv field checked here.
        QTest::newRow("csv, a week")
            << QStringList{"history", "客厅", "--hours", "168", "--csv"} << 168 << false;
        // 720 is the top of the accepted range, as the refused rows for 0 and 721 show.
        QTest::newRow("json, all kept")
            << QStringList{"history", "客厅", "--json", "--hours", "720"} << 720 << true;
    }
    void historyLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, hours);
        QFETCH(bool, json);
        // --config-dir comes before the command word, so global options are read ahead of it; the
        // history file is that folder joined with history.sqlite.
        const CtlOptions options =
            CtlOptions::parse(QStringList{"splitac-ctl", "--config-dir", "/tmp/x"} + arguments);
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        QCOMPARE(options.command, CtlOptions::Command::History);
        QCOMPARE(options.unitName, QStringLiteral("客厅"));
        QCOMPARE(options.hours, hours);
        QCOMPARE(options.json, json);
        QCOMPARE(options.historyFilePath(), QStringLiteral("/tmp/x/history.sqlite"));
    }

    void scheduleLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QStringList>("orders");
        using Action = CtlOptions::ScheduleAction;
        // With no action word after the name, the action is List and no id, time or orders are
        // set.
        QTest::newRow("list") << QStringList{"schedule", "客厅", "--json"} << int(Action::List)
                              << QString() << QString() << QTime() << QStringList{};
        // mon-fri is expanded to each day as describeDays writes them, the time must parse as
        // 07:30, and the power order comes ahead of the mode and temperature orders.
        QTest::newRow("add on weekdays")
            << QStringList{"schedule", "客厅", "add",    "--days", "mon-fri", "--at", "07:30",
                           "--power",  "on",   "--mode", "cool",   "--temp",  "24"}
            << int(Action::Add) << QString() << QStringLiteral("mon,tue,wed,thu,fri")
            << QTime(7, 30) << QStringList{"0600000001", "0600010004", "0600030018"};
        // daily stands for all seven days; power off alone gives a single order.
        QTest::newRow("add daily, off")
            << QStringList{"schedule", "客厅",  "add",     "--days", "daily",
                           "--at",     "23:00", "--power", "off"}
            << int(Action::Add) << QString() << QStringLiteral("mon,tue,wed,thu,fri,sat,sun")
            << QTime(23, 0) << QStringList{"0600000000"};
        // The id is kept exactly as written; nothing here checks its form.
        QTest::newRow("remove") << QStringList{"schedule", "客厅", "remove", "3f9a02c1"}
                                << int(Action::Remove) << QStringLiteral("3f9a02c1") << QString()
                                << QTime() << QStringList{};
        QTest::newRow("enable") << QStringList{"schedule", "客厅", "enable", "e1"}
                                << int(Action::Enable) << QStringLiteral("e1") << QString()
                                << QTime() << QStringList{};
        QTest::newRow("disable") << QStringList{"schedule", "客厅", "disable", "e1"}
                                 << int(Action::Disable) << QStringLiteral("e1") << QString()
                                 << QTime() << QStringList{};
    }
    // Besides the parsed fields, the schedules file path must be the config folder joined with
    // schedules.json.
    void scheduleLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, id);
        QFETCH(QString, days);
        QFETCH(QTime, at);
        QFETCH(QStringList, orders);
        const CtlOptions options =
            CtlOptions::parse(QStringList{"splitac-ctl", "--config-dir", "/tmp/x"} + arguments);
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        QCOMPARE(options.command, CtlOptions::Command::Schedule);
        QCOMPARE(options.unitName, QStringLiteral("客厅"));
        QCOMPARE(int(options.scheduleAction), action);
        QCOMPARE(options.entryId, id);
        QCOMPARE(schedule::ScheduleEntry::describeDays(options.days), days);
        QCOMPARE(options.at, at);
        QStringList sent;
        for (const Change &change : options.settings.changes())
            sent << change.order;
        QCOMPARE(sent, orders);
        QCOMPARE(options.schedulesFilePath(), QStringLiteral("/tmp/x/schedules.json"));
    }

    void refusedLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // a part of the message
        // No arguments at all after the program name.
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("no command");
        QTest::newRow("unknown command")
            << QStringList{"start", "a"} << QStringLiteral("unknown command 'start'");
        QTest::newRow("status without name")
            << QStringList{"status"} << QStringLiteral("needs the unit's name");
        // list takes no name, so a second word is an unexpected argument.
        QTest::newRow("list with a name")
            << QStringList{"list", "a"} << QStringLiteral("unexpected argument 'a'");
        QTest::newRow("set without settings")
            << QStringList{"set", "a"} << QStringLiteral("at least one of");
        // Settings on status are refused with a message naming set; the schedule list row below
        // expects set and schedule add in its message.
        QTest::newRow("setting for status")
            << QStringList{"status", "a", "--power", "on"} << QStringLiteral("are for set");
        QTest::newRow("power") << QStringList{"set", "a", "--power", "1"}
                               << QStringLiteral("--power takes on or off");
        QTest::newRow("mode") << QStringList{"set", "a", "--mode", "cold"}
                              << QStringLiteral("--mode takes auto, cool, dry, heat, fan");
        // 16 and 30 are the bounds: 15, 31 and a fraction are each refused with the given value
        // quoted back.
        QTest::newRow("temperature low")
            << QStringList{"set", "a", "--temp", "15"} << QStringLiteral("from 16 to 30, not '15'");
        QTest::newRow("temperature high")
            << QStringList{"set", "a", "--temp", "31"} << QStringLiteral("from 16 to 30, not '31'");
        QTest::newRow("temperature text")
            << QStringList{"set", "a", "--temp", "20.5"} << QStringLiteral("not '20.5'");
        QTest::newRow("speed") << QStringList{"set", "a", "--speed", "fast"}
                               << QStringLiteral("--speed takes auto, low, medium, high");
        // A zero time-out is refused; only the start of the message is matched.
        QTest::newRow("time-out zero")
            << QStringList{"status", "a", "--timeout", "0"} << QStringLiteral("--timeout needs");
        QTest::newRow("time-out text")
            << QStringList{"status", "a", "--timeout", "soon"} << QStringLiteral("not 'soon'");
        // --json on set is refused, and the message lists the commands that accept it.
        QTest::newRow("json for set") << QStringList{"set", "a", "--power", "on", "--json"}
                                      << QStringLiteral("--json is for list, status, history");
        QTest::newRow("history without name")
            << QStringList{"history"} << QStringLiteral("history needs the unit's name");
        // --hours must be a whole number from 1 to 720, so 0 and 721 both fall outside.
        QTest::newRow("no hours") << QStringList{"history", "a", "--hours", "0"}
                                  << QStringLiteral("--hours takes a whole number from 1 to 720");
        QTest::newRow("past what is kept")
            << QStringList{"history", "a", "--hours", "721"} << QStringLiteral("not '721'");
        // Giving --csv and --json together is refused; neither one wins.
        QTest::newRow("both formats") << QStringList{"history", "a", "--csv", "--json"}
                                      << QStringLiteral("--csv and --json exclude each other");
        QTest::newRow("hours for status") << QStringList{"status", "a", "--hours", "2"}
                                          << QStringLiteral("--csv and --hours are for history");
        // schedule: what is wrong is said, and nothing is run.
        const QStringList add{"schedule", "a", "add"};
        // An hour above 23 is refused, and the message gives the accepted form and range.
        QTest::newRow("schedule: hour 25")
            << add + QStringList{"--days", "mon", "--at", "25:00", "--power", "on"}
            << QStringLiteral("--at takes a time of day HH:MM from 00:00 to 23:59, not '25:00'");
        // A bare hour without :MM is not a time of day.
        QTest::newRow("schedule: no minutes")
            << add + QStringList{"--days", "mon", "--at", "7", "--power", "on"}
            << QStringLiteral("not '7'");
        QTest::newRow("schedule: fryday")
            << add + QStringList{"--days", "mon,fryday", "--at", "07:30", "--power", "on"}
            << QStringLiteral("--days: unknown day 'fryday'");
        // A range whose first day comes after its last is refused rather than wrapped over the
        // weekend.
        QTest::newRow("schedule: backwards range")
            << add + QStringList{"--days", "fri-mon", "--at", "07:30", "--power", "on"}
            << QStringLiteral("runs backwards");
        QTest::newRow("schedule: no setting")
            << add + QStringList{"--days", "mon", "--at", "07:30"}
            << QStringLiteral(
                   "schedule add needs at least one of --power, --mode, --temp, --speed");
        QTest::newRow("schedule: temperature 31")
            << add + QStringList{"--days", "mon", "--at", "07:30", "--temp", "31"}
            << QStringLiteral("from 16 to 30, not '31'");
        QTest::newRow("schedule: mode")
            << add + QStringList{"--days", "mon", "--at", "07:30", "--mode", "freeze"}
            << QStringLiteral("--mode takes auto, cool, dry, heat, fan");
        // A missing --days and a missing --at give the same message.
        QTest::newRow("schedule: no days") << add + QStringList{"--at", "07:30", "--power", "on"}
                                           << QStringLiteral("schedule add needs --days and --at");
        QTest::newRow("schedule: no time") << add + QStringList{"--days", "daily", "--power", "on"}
                                           << QStringLiteral("schedule add needs --days and --at");
        // Without the add action, --days and --at are refused.
        QTest::newRow("schedule: days for the list")
            << QStringList{"schedule", "a", "--days", "mon"}
            << QStringLiteral("--days and --at are for schedule add");
        QTest::newRow("schedule: setting for the list")
            << QStringList{"schedule", "a", "--power", "on"}
            << QStringLiteral("are for set and schedule add");
        QTest::newRow("schedule: unknown action")
            << QStringList{"schedule", "a", "move", "x"}
            << QStringLiteral("unknown schedule action 'move'");
        QTest::newRow("schedule: remove without id")
            << QStringList{"schedule", "a", "remove"}
            << QStringLiteral("schedule remove needs the entry's id");
        // enable takes exactly one id, so a second one is refused.
        QTest::newRow("schedule: two ids") << QStringList{"schedule", "a", "enable", "x", "y"}
                                           << QStringLiteral("unexpected argument 'y'");
        QTest::newRow("schedule: json for add")
            << add + QStringList{"--days", "mon", "--at", "07:30", "--power", "on", "--json"}
            << QStringLiteral("--json is for");
        QTest::newRow("schedule without name")
            << QStringList{"schedule"} << QStringLiteral("schedule needs the unit's name");
        // agent takes no unit name.
        QTest::newRow("agent with a name")
            << QStringList{"agent", "a"} << QStringLiteral("unexpected argument 'a'");
        // The URL given to --checksum-service is checked at parse time; an ftp URL is refused.
        QTest::newRow("service") << QStringList{"list", "--checksum-service", "ftp://x"}
                                 << QStringLiteral("invalid checksum service URL");
        // An empty --config-dir value is refused.
        QTest::newRow("empty config folder")
            << QStringList{"list", "--config-dir", ""} << QStringLiteral("--config-dir needs");
        // An unknown option is reported by its name without the dashes.
        QTest::newRow("unknown option")
            << QStringList{"list", "--colour"} << QStringLiteral("Unknown option 'colour'");
    }
    // Besides its own fragment, every refusal must carry the hint to run --help.
    void refusedLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CtlOptions options = CtlOptions::parse(QStringList{"splitac-ctl"} + arguments);
        QVERIFY2(options.error.contains(error), qPrintable(options.error));
        QVERIFY(options.error.contains(QStringLiteral("Try 'splitac-ctl --help'.")));
    }

    void helpNamesTheCommandsOptionsAndEveryExitStatus() {
        // --help alone is not an error; its text goes into help, not error.
        const CtlOptions options = CtlOptions::parse({"splitac-ctl", "--help"});
        QVERIFY(options.error.isEmpty());
        // Each fragment is a usage line, an option, a file name or the default checksum service
        // URL, and the help text must contain all of them.
        for (const char *part :
             {"splitac-ctl [options] status NAME", "--checksum-service <url>", "--config-dir <dir>",
              "--timeout <seconds>", "--mode <auto|cool|dry|heat|fan>", "--temp <16..30>",
              "http://127.0.0.1:8089",
              "Exit status:", "splitac-ctl [options] history NAME [--hours N] [--csv|--json]",
              "--hours <hours>", "history.sqlite", "splitac-ctl [options] schedule NAME add",
              "--days <days>", "--at <HH:MM>", "schedule NAME remove|enable|disable ID",
              "splitac-ctl [options] agent", "schedules.json"})
            QVERIFY2(options.help.contains(QLatin1StringView(part)), part);
        // Exit statuses are listed one per line, right-aligned in three characters and followed by
        // two spaces. For example, 2 must appear as a newline, two spaces, 2 and two spaces, and
        // 10 as a newline, one space, 10 and two spaces.
        for (const int status : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
            QVERIFY(options.help.contains(QStringLiteral("\n%1  ").arg(status, 3)));
    }
};

QTEST_APPLESS_MAIN(TestCtlOptions)
#include "tst_CtlOptions.moc"
