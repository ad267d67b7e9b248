#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListStorage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;

namespace {

// The tour's steps in order, as its pictures are named.
const QStringList StepNames = {
    QStringLiteral("01-list"),
    QStringLiteral("02-add-form"),
    QStringLiteral("03-add-typed"),
    QStringLiteral("04-add-confirmed"),
    QStringLiteral("05-open-demo-unit"),
    QStringLiteral("06-power-on"),
    QStringLiteral("07-cooling"),
    QStringLiteral("08-temperature-picker"),
    QStringLiteral("09-temperature-row-8"),
    QStringLiteral("10-temperature-24"),
    QStringLiteral("11-fan-speed"),
    QStringLiteral("12-information"),
    QStringLiteral("13-information-measurements"),
    QStringLiteral("14-information-history"),
    QStringLiteral("15-back-to-panel"),
    QStringLiteral("16-back-to-list"),
    QStringLiteral("17-delete-sheet"),
    QStringLiteral("18-deleted"),
};

struct TourRun {
    int exitCode = -1;
    QByteArray errors;
    QStringList transcript;
};

// Runs `splitac --demo --tour` offscreen over the given config folder, as `./run demo` does
// without a display; in the given language when one is named.
TourRun runTour(const QString &configDir, const QString &tourDir,
                const QString &language = QString()) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--config-dir"), configDir,
                          QStringLiteral("--tour"), tourDir};
    if (!language.isEmpty())
        arguments << QStringLiteral("--lang") << language;
    program.start(QStringLiteral(SPLITAC_PROGRAM), arguments);
    TourRun run;
    // Generous: a sanitizer build on a small, shared machine.
    if (!program.waitForFinished(300000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.errors = program.readAllStandardError();
    QFile file(QDir(tourDir).filePath(QStringLiteral("transcript.txt")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        run.transcript =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// The transcript line of a step.
QString lineOf(const QStringList &transcript, const QString &step) {
    for (const QString &line : transcript) {
        if (line.startsWith(step + QLatin1Char(' ')))
            return line;
    }
    return {};
}

} // namespace

class TestDemoTour : public QObject {
    Q_OBJECT
private slots:
    // What the tour waits for does not depend on the language: it walks the same steps in both.
    void theTourWalksEveryStepAndLeavesTheUnitAsControlled_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("standby");      // the panel's label for a unit switched off
        QTest::addColumn<QString>("outletAirRow"); // the information screen's outlet air row
        QTest::newRow("Chinese") << QStringLiteral("zh") << QStringLiteral("待机")
                                 << QStringLiteral("出风温度");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Standby")
                                 << QStringLiteral("Outlet air");
    }
    void theTourWalksEveryStepAndLeavesTheUnitAsControlled() {
        QFETCH(QString, language);
        QFETCH(QString, standby);
        QFETCH(QString, outletAirRow);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString tour = dir.filePath(QStringLiteral("tour"));
        const TourRun run = runTour(config, tour, language);
        QVERIFY2(run.exitCode == 0, run.errors.constData());

        // A picture of the whole window per step.
        for (const QString &step : StepNames) {
            const QImage picture(QDir(tour).filePath(step + QStringLiteral(".png")));
            QVERIFY2(!picture.isNull(), qPrintable(step));
            QCOMPARE(picture.size(), platform::ui::Window::PhoneSize);
        }

        // One line per step, in order, after the heading; then the summary.
        QCOMPARE(run.transcript.size(), StepNames.size() + 2);
        for (qsizetype i = 0; i < StepNames.size(); ++i)
            QVERIFY2(run.transcript[i + 1].startsWith(StepNames[i] + QLatin1Char(' ')),
                     qPrintable(run.transcript[i + 1]));
        QVERIFY(run.transcript.last().startsWith(QStringLiteral("done: 18 steps")));

        // The unit starts off; each control reached the gateway; the list and the panel showed it.
        QVERIFY(lineOf(run.transcript, StepNames[0]).contains(QStringLiteral("power=0 mode=1")));
        QVERIFY(
            lineOf(run.transcript, StepNames[3]).contains(QStringLiteral("卧室空调 (127.0.0.1)")));
        QVERIFY(lineOf(run.transcript, StepNames[4])
                    .contains(QLatin1Char('"') + standby + QLatin1Char('"')));
        QVERIFY(lineOf(run.transcript, StepNames[5]).contains(QStringLiteral("write power = 1")));
        QVERIFY(lineOf(run.transcript, StepNames[6]).contains(QStringLiteral("write mode = 4")));
        const QString setLine = lineOf(run.transcript, StepNames[9]);
        QVERIFY(setLine.contains(QStringLiteral("write setTemperature = 24")));
        QVERIFY(setLine.contains(QStringLiteral("temperature label \"24\u02DAC\"")));
        QVERIFY(
            lineOf(run.transcript, StepNames[10]).contains(QStringLiteral("write fanSpeed = 2")));
        // The measurements drift as a unit's do; the chart holds the made-up half hour and the
        // points read during the tour.
        QVERIFY(
            lineOf(run.transcript, StepNames[11])
                .contains(QRegularExpression(outletAirRow + QStringLiteral(" \\d+\\.\\d\u02DAC"))));
        const QString chartLine = lineOf(run.transcript, StepNames[13]);
        const QRegularExpressionMatch chart =
            QRegularExpression(QStringLiteral("history chart: (\\d+) points")).match(chartLine);
        QVERIFY2(chart.hasMatch() && chart.captured(1).toInt() > 62, qPrintable(chartLine));
        const QString last = lineOf(run.transcript, StepNames.last());
        QVERIFY2(
            last.contains(QStringLiteral("registers: power=1 mode=4 fanSpeed=2 setTemperature=24")),
            qPrintable(last));
        QVERIFY(!last.contains(QStringLiteral("卧室空调")));

        // The added unit is gone from the stored list again; the demo unit stays.
        platform::UserDefaults defaults(QDir(config).filePath(QStringLiteral("defaults.json")));
        QStringList names;
        for (const auto &device : registry::DeviceListStorage(defaults).load().devices)
            names << device->deviceName();
        QCOMPARE(names, (QStringList{QStringLiteral("测试test"), QStringLiteral("演示空调")}));
    }

    void aStepWhoseOutcomeDoesNotComeEndsTheTourAndSaysWhich() {
        // Four stored units and the demo unit fill the list, so the unit the tour adds is refused.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        registry::DeviceList four;
        for (int i = 0; i < 4; ++i) {
            auto device = std::make_shared<registry::Device>();
            device->setDeviceName(QStringLiteral("单元%1").arg(i));
            device->setIp(QStringLiteral("127.0.0.%1").arg(2 + i));
            device->setPort(9000 + i);
            device->setStation(QStringLiteral("01"));
            device->setEUI(QStringLiteral("00AA"));
            four << device;
        }
        {
            platform::UserDefaults seed(QDir(config).filePath(QStringLiteral("defaults.json")));
            QVERIFY(!registry::DeviceListStorage(seed).save(four));
        }
        const QString tour = dir.filePath(QStringLiteral("tour"));
        const TourRun run = runTour(config, tour);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("demo tour: step 04-add-confirmed: expected the list with one "
                                     "more row"),
                 run.errors.constData());
        // The transcript so far, and the failing step's screen.
        QCOMPARE(run.transcript.size(), 5);
        QVERIFY(run.transcript[3].startsWith(QStringLiteral("03-add-typed ")));
        QVERIFY(run.transcript[4].startsWith(QStringLiteral("04-add-confirmed FAILED")));
        QVERIFY(QFile::exists(QDir(tour).filePath(QStringLiteral("04-add-confirmed-failed.png"))));
        QVERIFY(!QFile::exists(QDir(tour).filePath(QStringLiteral("04-add-confirmed.png"))));
    }
};

QTEST_GUILESS_MAIN(TestDemoTour)
#include "tst_DemoTour.moc"
