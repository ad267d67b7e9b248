#include "cli/CtlOptions.h"
#include "cli/Outcome.h"
#include "control/OrderCatalogue.h"

#include <QTest>

using namespace splitac;
using cli::CtlOptions;
using Change = cli::RequestedSettings::Change;

class TestCtlOptions : public QObject {
    Q_OBJECT
private slots:
    void acceptedLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("timeoutMs");
        QTest::addColumn<QStringList>("orders");
        const int list = int(CtlOptions::Command::List);
        const int status = int(CtlOptions::Command::Status);
        const int set = int(CtlOptions::Command::Set);
        QTest::newRow("list") << QStringList{"list"} << list << QString() << qint64(5000)
                              << QStringList{};
        QTest::newRow("status, short time-out")
            << QStringList{"status", "客厅", "--timeout", "0.25", "--json"} << status
            << QStringLiteral("客厅") << qint64(250) << QStringList{};
        QTest::newRow("one setting")
            << QStringList{"set", "a", "--speed", "medium"} << set << QStringLiteral("a")
            << qint64(5000) << QStringList{"0600020001"};
        // Power on goes first and power off last, whatever the order on the line.
        QTest::newRow("all, power on")
            << QStringList{"set", "a",      "--speed", "high",    "--temp",
                           "16",  "--mode", "dry",     "--power", "on"}
            << set << QStringLiteral("a") << qint64(5000)
            << QStringList{"0600000001", "0600010002", "0600030010", "0600020003"};
        QTest::newRow("all, power off")
            << QStringList{"set", "a",      "--power", "off",     "--mode",
                           "fan", "--temp", "30",      "--speed", "auto"}
            << set << QStringLiteral("a") << qint64(5000)
            << QStringList{"0600010006", "060003001E", "0600020000", "0600000000"};
    }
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
        for (const Change &change : options.settings.changes())
            sent << change.order;
        QCOMPARE(sent, orders);
    }

    void historyLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("json");
        QTest::newRow("defaults") << QStringList{"history", "客厅"} << 24 << false;
        QTest::newRow("csv, a week")
            << QStringList{"history", "客厅", "--hours", "168", "--csv"} << 168 << false;
        QTest::newRow("json, all kept")
            << QStringList{"history", "客厅", "--json", "--hours", "720"} << 720 << true;
    }
    void historyLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, hours);
        QFETCH(bool, json);
        const CtlOptions options =
            CtlOptions::parse(QStringList{"splitac-ctl", "--config-dir", "/tmp/x"} + arguments);
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        QCOMPARE(options.command, CtlOptions::Command::History);
        QCOMPARE(options.unitName, QStringLiteral("客厅"));
        QCOMPARE(options.hours, hours);
        QCOMPARE(options.json, json);
        QCOMPARE(options.historyFilePath(), QStringLiteral("/tmp/x/history.sqlite"));
    }

    void refusedLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // a part of the message
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("no command");
        QTest::newRow("unknown command")
            << QStringList{"start", "a"} << QStringLiteral("unknown command 'start'");
        QTest::newRow("status without name")
            << QStringList{"status"} << QStringLiteral("needs the unit's name");
        QTest::newRow("list with a name")
            << QStringList{"list", "a"} << QStringLiteral("unexpected argument 'a'");
        QTest::newRow("set without settings")
            << QStringList{"set", "a"} << QStringLiteral("at least one of");
        QTest::newRow("setting for status")
            << QStringList{"status", "a", "--power", "on"} << QStringLiteral("are for set");
        QTest::newRow("power") << QStringList{"set", "a", "--power", "1"}
                               << QStringLiteral("--power takes on or off");
        QTest::newRow("mode") << QStringList{"set", "a", "--mode", "cold"}
                              << QStringLiteral("--mode takes auto, cool, dry, heat, fan");
        QTest::newRow("temperature low")
            << QStringList{"set", "a", "--temp", "15"} << QStringLiteral("from 16 to 30, not '15'");
        QTest::newRow("temperature high")
            << QStringList{"set", "a", "--temp", "31"} << QStringLiteral("from 16 to 30, not '31'");
        QTest::newRow("temperature text")
            << QStringList{"set", "a", "--temp", "20.5"} << QStringLiteral("not '20.5'");
        QTest::newRow("speed") << QStringList{"set", "a", "--speed", "fast"}
                               << QStringLiteral("--speed takes auto, low, medium, high");
        QTest::newRow("time-out zero")
            << QStringList{"status", "a", "--timeout", "0"} << QStringLiteral("--timeout needs");
        QTest::newRow("time-out text")
            << QStringList{"status", "a", "--timeout", "soon"} << QStringLiteral("not 'soon'");
        QTest::newRow("json for set") << QStringList{"set", "a", "--power", "on", "--json"}
                                      << QStringLiteral("--json is for list, status and history");
        QTest::newRow("history without name")
            << QStringList{"history"} << QStringLiteral("history needs the unit's name");
        QTest::newRow("no hours") << QStringList{"history", "a", "--hours", "0"}
                                  << QStringLiteral("--hours takes a whole number from 1 to 720");
        QTest::newRow("past what is kept")
            << QStringList{"history", "a", "--hours", "721"} << QStringLiteral("not '721'");
        QTest::newRow("both formats") << QStringList{"history", "a", "--csv", "--json"}
                                      << QStringLiteral("--csv and --json exclude each other");
        QTest::newRow("hours for status") << QStringList{"status", "a", "--hours", "2"}
                                          << QStringLiteral("--csv and --hours are for history");
        QTest::newRow("service") << QStringList{"list", "--checksum-service", "ftp://x"}
                                 << QStringLiteral("invalid checksum service URL");
        QTest::newRow("empty config folder")
            << QStringList{"list", "--config-dir", ""} << QStringLiteral("--config-dir needs");
        QTest::newRow("unknown option")
            << QStringList{"list", "--colour"} << QStringLiteral("Unknown option 'colour'");
    }
    void refusedLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CtlOptions options = CtlOptions::parse(QStringList{"splitac-ctl"} + arguments);
        QVERIFY2(options.error.contains(error), qPrintable(options.error));
        QVERIFY(options.error.contains(QStringLiteral("Try 'splitac-ctl --help'.")));
    }

    void helpNamesTheCommandsOptionsAndEveryExitStatus() {
        const CtlOptions options = CtlOptions::parse({"splitac-ctl", "--help"});
        QVERIFY(options.error.isEmpty());
        for (const char *part :
             {"splitac-ctl [options] status NAME", "--checksum-service <url>", "--config-dir <dir>",
              "--timeout <seconds>", "--mode <auto|cool|dry|heat|fan>", "--temp <16..30>",
              "http://127.0.0.1:8089",
              "Exit status:", "splitac-ctl [options] history NAME [--hours N] [--csv|--json]",
              "--hours <hours>", "history.sqlite"})
            QVERIFY2(options.help.contains(QLatin1StringView(part)), part);
        for (const int status : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10})
            QVERIFY(options.help.contains(QStringLiteral("\n%1  ").arg(status, 3)));
    }
};

QTEST_APPLESS_MAIN(TestCtlOptions)
#include "tst_CtlOptions.moc"
