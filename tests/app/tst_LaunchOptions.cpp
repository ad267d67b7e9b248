/*
 * Tests the command-line parsing in app::LaunchOptions::parse and how the built program reacts to
 * refused lines. parse takes the whole argument list and returns one value whose fields are read
 * here: error, checksumService, help, version, demo and tourDir. The table in commandLines_data
 * pairs each argument list with either the service base URL that should be accepted or a piece of
 * the expected error text. The last two tests start the real program at SPLITAC_PROGRAM and check
 * that it ends with status 2 and prints the parse error on standard error.
 */
#include "app/LaunchOptions.h"

#include <QProcess>
#include <QTest>

using namespace splitac;

class TestLaunchOptions : public QObject {
    Q_OBJECT
private slots:
    // Each row fills either service or error, never both: commandLines picks its check by whether
    // error is empty, so an accepted row must leave error empty.
    void commandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("service"); // the service asked, when the line is accepted
        QTest::addColumn<QString>("error");   // a part of the message, when it is refused
        QTest::newRow("nothing: the default service")
            << QStringList{} << QStringLiteral("http://127.0.0.1:8089") << QString();
        QTest::newRow("another port") << QStringList{"--checksum-service", "http://127.0.0.1:9000"}
                                      << QStringLiteral("http://127.0.0.1:9000") << QString();
        // The accepted base URL drops a lone trailing slash, and an IPv6 host keeps its brackets.
        QTest::newRow("trailing slash") << QStringList{"--checksum-service", "http://[::1]:9000/"}
                                        << QStringLiteral("http://[::1]:9000") << QString();
        QTest::newRow("https") << QStringList{"--checksum-service", "https://127.0.0.1:9000"}
                               << QString() << QStringLiteral("http://");
        QTest::newRow("no scheme") << QStringList{"--checksum-service", "127.0.0.1:9000"}
                                   << QString() << QStringLiteral("http://");
        QTest::newRow("no host") << QStringList{"--checksum-service", "http://:9000"} << QString()
                                 << QStringLiteral("invalid checksum service URL");
        // Unlike the lone trailing slash above, any real path is refused.
        QTest::newRow("a path") << QStringList{"--checksum-service", "http://127.0.0.1:9000/x"}
                                << QString() << QStringLiteral("only http://HOST:PORT");
        QTest::newRow("a language we do not have")
            << QStringList{"--lang", "fr"} << QString() << QStringLiteral("--lang takes zh or en");
        QTest::newRow("empty config folder")
            << QStringList{"--config-dir", ""} << QString() << QStringLiteral("--config-dir");
        // The service column is still checked here: adding --demo and --tour leaves the default
        // service in place.
        QTest::newRow("a tour with the demo")
            << QStringList{"--demo", "--tour", "out"} << QStringLiteral("http://127.0.0.1:8089")
            << QString();
        QTest::newRow("a tour without the demo") << QStringList{"--tour", "out"} << QString()
                                                 << QStringLiteral("--tour only runs with --demo");
        QTest::newRow("a tour without a folder")
            << QStringList{"--demo", "--tour", ""} << QString() << QStringLiteral("--tour needs");
        QTest::newRow("a tour and a screenshot")
            << QStringList{"--demo", "--tour", "out", "--screenshot", "x.png"} << QString()
            << QStringLiteral("leave out --screenshot");
    }
    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, service);
        QFETCH(QString, error);
        // The program name is put first, as it would be in a real argv, so the rows list only the
        // options.
        const auto options = app::LaunchOptions::parse(QStringList{"splitac"} + arguments);
        if (error.isEmpty()) {
            // Printing options.error on failure shows which message parse actually gave for a line
            // that should have been accepted.
            QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
            QCOMPARE(options.checksumService.baseURL(), service);
        } else {
            // Only a piece of the message is matched, so these rows keep passing while the rest of
            // the wording changes.
            QVERIFY2(options.error.contains(error), qPrintable(options.error));
        }
    }

    void helpNamesTheServiceOption() {
        const auto options = app::LaunchOptions::parse({"splitac", "--help"});
        QVERIFY(options.help.contains(QStringLiteral("--checksum-service <url>")));
        QVERIFY(options.help.contains(QStringLiteral("http://127.0.0.1:8089")));
        QVERIFY(options.help.contains(QStringLiteral("--tour <dir>")));
    }

    void aTourIsTheDemosOnly() {
        const auto options = app::LaunchOptions::parse({"splitac", "--demo", "--tour", "out"});
        QVERIFY(options.demo);
        QCOMPARE(options.tourDir, QStringLiteral("out"));
        // Without --tour, tourDir stays empty.
        QVERIFY(app::LaunchOptions::parse({"splitac"}).tourDir.isEmpty());
    }

    void versionIsPrinted() {
        const auto options = app::LaunchOptions::parse({"splitac", "--version"});
        // Only the name and the major version are pinned.
        QVERIFY(options.version.startsWith(QStringLiteral("splitac 1.")));
    }

    // SPLITAC_PROGRAM must be defined as the program's path when this test is compiled.
    void theProgramRefusesABadServiceWithStatus2() {
        QProcess program;
        program.start(QStringLiteral(SPLITAC_PROGRAM),
                      {QStringLiteral("--checksum-service"), QStringLiteral("ftp://x")});
        // If the program has not ended within 30 s, the test fails here.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("invalid checksum service URL"));
    }

    void theProgramRefusesATourWithoutTheDemoWithStatus2() {
        QProcess program;
        program.start(QStringLiteral(SPLITAC_PROGRAM),
                      {QStringLiteral("--tour"), QStringLiteral("out")});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("--tour only runs with --demo"));
    }
};

// No application object is made, so every parse call above runs without one; the process tests
// start the program separately.
QTEST_APPLESS_MAIN(TestLaunchOptions)
#include "tst_LaunchOptions.moc"
