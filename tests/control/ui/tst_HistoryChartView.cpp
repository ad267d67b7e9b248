/*
 * Tests for the history chart under the information screen, run against a real history store in a
 * temporary directory. A Fixture writes measurements and state changes for one unit and hands the
 * store and a fixed clock to the chart. The tests then read back the chart's series and axes. They
 * check the 24-hour window, unit filtering and live updates. They also check that axis updates are
 * held back while the chart is out of sight, the empty-history placeholder, and the chart's place
 * as the table footer of the information screen.
 */
#include "control/ui/HistoryChartView.h"
#include "control/ui/InfoViewController.h"
#include "history/HistoryStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "registry/Device.h"

#include <QApplication>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace splitac;
using control::HistoryChartView;
using history::HistoryStore;
using history::Measurement;
using history::StateChange;
using history::UnitKey;

namespace {

// The unit under test and a second station on the same EUI, so filtering by station can be
// checked.
const UnitKey Unit = UnitKey::of(QStringLiteral("0006F000A9730100"), QStringLiteral("01"));
const UnitKey Other = UnitKey::of(QStringLiteral("0006F000A9730100"), QStringLiteral("02"));
// A fixed "now" for the chart's window, whole seconds.
const QDateTime Now = QDateTime::currentDateTimeUtc().addSecs(-30);

// A time the given number of minutes before Now; ago(90) is 5400 seconds earlier.
QDateTime ago(int minutes) {
    return Now.addSecs(-60 * minutes);
}

// Chart x values are milliseconds since the epoch as a double, the scale QDateTimeAxis maps, so
// expected points are built with this.
double at(const QDateTime &time) {
    return double(time.toMSecsSinceEpoch());
}

QList<QPointF> points(QXYSeries *series) {
    return series->points();
}

// Owns a store file in a temporary directory. Every write is checked with QVERIFY, because the
// store's calls return a false value on success.
class Fixture {
public:
    Fixture() {
        QVERIFY(dir.isValid());
        // Opening with Now lets the store judge stored data against the same instant the chart's
        // clock reports.
        QVERIFY(!store.open(Now));
    }
    // Readings are stored raw: outlet and return in tenths of a degree, current as is, so 181
    // shows as 18.1.
    void measure(int minutesAgo, qint32 outlet, qint32 back, qint32 current,
                 const UnitKey &unit = Unit) {
        QVERIFY(!store.addMeasurement(unit, {ago(minutesAgo), outlet, back, current}));
    }
    // Mode 4 is the default, so a change that only passes power keeps the mode and no mode marker
    // is implied by it.
    void change(int minutesAgo, bool power, int mode = 4) {
        QVERIFY(!store.addStateChange(Unit, {ago(minutesAgo), power, mode, 2, 24}));
    }
    // Pins the chart's clock to Now so the window's end is fixed, then binds the store and gives
    // the phone width of 375.
    void show(HistoryChartView &chart) {
        chart.setClock([] { return Now; });
        chart.setHistory(&store, Unit);
        chart.resize(375, chart.height());
    }

    // Declared before store: members are built in order, so the directory exists before the store
    // takes its file path from it.
    QTemporaryDir dir;
    HistoryStore store{dir.filePath(HistoryStore::FileName)};
};

} // namespace

class TestHistoryChartView : public QObject {
    Q_OBJECT
private slots:
    void showsTheStoredPointsOfTheLast24Hours() {
        Fixture fixture;
        // Only three of these points fall in the window: the 30-hour-old reading is too old and
        // the 5-minute one belongs to Other.
        fixture.measure(30 * 60, 300, 300, 900); // a day and a half ago: outside
        fixture.measure(23 * 60, 260, 265, 0);
        fixture.measure(120, 181, 262, 1510);
        fixture.measure(10, 164, 255, 1620);
        fixture.measure(5, 170, 250, 1480, Other); // another unit
        fixture.change(26 * 60, true);             // on since before the window
        fixture.change(180, false);
        fixture.change(60, true);
        // A change that keeps the power on still adds a change marker at its time, but no step in
        // the power line.
        fixture.change(30, true, 1); // heating: a marker, the power line stays up

        HistoryChartView chart;
        fixture.show(chart);
        QVERIFY(chart.showsChart());
        QCOMPARE(
            points(chart.outletSeries()),
            (QList<QPointF>{{at(ago(23 * 60)), 26.0}, {at(ago(120)), 18.1}, {at(ago(10)), 16.4}}));
        QCOMPARE(
            points(chart.returnSeries()),
            (QList<QPointF>{{at(ago(23 * 60)), 26.5}, {at(ago(120)), 26.2}, {at(ago(10)), 25.5}}));
        QCOMPARE(points(chart.currentSeries()),
                 (QList<QPointF>{
                     {at(ago(23 * 60)), 0.0}, {at(ago(120)), 1510.0}, {at(ago(10)), 1620.0}}));
        // On from the window's start, off three hours ago, on again an hour ago, up to now.
        const double start = at(Now.addDays(-1));
        // The power line is a step line with two points at each switch: old level then new level
        // at the same x. It runs from the window's start, one day before Now, to Now, and starts
        // at 1 because of the change 26 hours ago.
        QCOMPARE(points(chart.powerSeries()), (QList<QPointF>{{start, 1},
                                                              {at(ago(180)), 1},
                                                              {at(ago(180)), 0},
                                                              {at(ago(60)), 0},
                                                              {at(ago(60)), 1},
                                                              {at(Now), 1}}));
        // Each marker sits at its change's time with y equal to the power it set, so the marker 30
        // minutes ago sits at 1.
        QCOMPARE(points(chart.changeMarkers()),
                 (QList<QPointF>{{at(ago(180)), 0}, {at(ago(60)), 1}, {at(ago(30)), 1}}));

        // The axes hold every point; time reads in local time.
        QCOMPARE(chart.timeAxis()->min(), ago(23 * 60).toLocalTime());
        // The time axis reaches from the earliest measurement to the clock's now, not to the
        // window's start.
        QCOMPARE(chart.timeAxis()->max(), Now.toLocalTime());
        QCOMPARE(chart.timeAxis()->format(), QStringLiteral("HH:mm"));
        // Only bounds are checked, leaving room for padding: the temperature axis must take in
        // both the coolest outlet value, 16.4, and the warmest return value, 26.5.
        QVERIFY(chart.temperatureAxis()->min() <= 16.4 && chart.temperatureAxis()->max() >= 26.5);
        QVERIFY(chart.currentAxis()->min() <= 0 && chart.currentAxis()->max() >= 1620);
        QCOMPARE(chart.temperatureAxis()->titleText(), QStringLiteral("\u02DAC"));
        QCOMPARE(chart.currentAxis()->titleText(), QStringLiteral("mA"));
    }

    void newPointsJoinAsTheyArrive() {
        Fixture fixture;
        fixture.measure(3, 250, 260, 1000);
        HistoryChartView chart;
        fixture.show(chart);
        // The chart follows the store after setHistory: later writes appear without binding it
        // again.
        QCOMPARE(chart.outletSeries()->count(), 1);
        fixture.measure(2, 248, 259, 1005);
        fixture.measure(2, 300, 300, 2000, Other); // not this unit's
        fixture.change(1, false);
        QCOMPARE(points(chart.outletSeries()).last(), QPointF(at(ago(2)), 24.8));
        QCOMPARE(chart.outletSeries()->count(), 2);
        QCOMPARE(chart.currentSeries()->count(), 2);
        QCOMPARE(points(chart.changeMarkers()), (QList<QPointF>{{at(ago(1)), 0}}));
        // The switch-off one minute ago drops the power line, and its last point still reaches
        // now.
        QCOMPARE(points(chart.powerSeries()).last(), QPointF(at(Now), 0));
        // A few minutes of points still get a readable stretch of time.
        QVERIFY(chart.timeAxis()->min().secsTo(chart.timeAxis()->max()) >= 600);
    }

    // The chart sits in a scroll area below 1000 pixels of spacing, so it starts out of view; the
    // clock is a variable the test moves forward.
    void axesOutOfSightCatchUpBeforeTheChartIsPainted() {
        Fixture fixture;
        fixture.measure(3, 250, 260, 1000);
        QDateTime clock = Now;
        // The chart below the fold of a scrolled list, as on the information screen.
        QScrollArea area;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addSpacing(1000);
        auto *chart = new HistoryChartView;
        chart->setClock([&clock] { return clock; });
        chart->setHistory(&fixture.store, Unit);
        layout->addWidget(chart);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(375, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(chart->timeAxis()->max(), Now.toLocalTime());

        // Five minutes on, a point out of sight joins its series; the axes wait.
        clock = Now.addSecs(300);
        QVERIFY(!fixture.store.addMeasurement(Unit, {clock, 240, 255, 1800}));
        QCOMPARE(points(chart->outletSeries()).last(), QPointF(at(clock), 24.0));
        // The series takes the new point at once, but the axes keep their old range while the
        // chart is not painted.
        QCOMPARE(chart->timeAxis()->max(), Now.toLocalTime());
        QVERIFY(chart->currentAxis()->max() < 1800);

        // Scrolled into view, it is painted with the axes up to now and around every point.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        // QTRY waits for the scroll to repaint the chart, which is when the deferred axis update
        // runs.
        QTRY_COMPARE(chart->timeAxis()->max(), clock.toLocalTime());
        QVERIFY(chart->currentAxis()->max() >= 1800);
        QVERIFY(chart->temperatureAxis()->min() <= 24.0);
    }

    // One row with a store holding only old data, one with no store at all; each expects its own
    // placeholder sentence.
    void anEmptyHistorySaysSo_data() {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing stored yet") << true << QStringLiteral("最近24小时没有历史记录");
        QTest::newRow("no history kept") << false << QStringLiteral("历史记录不可用");
    }
    void anEmptyHistorySaysSo() {
        QFETCH(bool, withStore);
        QFETCH(QString, text);
        Fixture fixture;
        fixture.measure(25 * 60, 250, 260, 1000); // too old to show
        HistoryChartView chart;
        chart.setClock([] { return Now; });
        // Passing nullptr means no history is kept, which gives a different sentence than an empty
        // store.
        chart.setHistory(withStore ? &fixture.store : nullptr, Unit);
        chart.resize(375, chart.height());
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QVERIFY(!chart.showsChart());
        QVERIFY(chart.placeholder()->isVisible());
        QVERIFY(!chart.chartView()->isVisible());
        QCOMPARE(chart.placeholder()->text(), text);
        if (withStore) {
            // The first point turns the sentence into the chart.
            fixture.measure(1, 250, 260, 1000);
            QVERIFY(chart.showsChart());
            QVERIFY(chart.chartView()->isVisible());
        }
    }

    // Builds the whole information screen with a store attached and checks that the chart is the
    // table's footer, below every row.
    void theInformationScreenShowsTheChartUnderItsRows() {
        Fixture fixture;
        // An hour of a unit cooling down after switching to cooling.
        fixture.change(70, true, 1);
        fixture.change(60, true, 4);
        // Steps by 2 from 60 down to 0, so 31 readings. Outlet falls from 250 to 150 with integer
        // division; at 58 minutes it is 150 + 5800/60 = 246. Current rises from 1300 to 1480.
        for (int minutes = 60; minutes >= 0; minutes -= 2) {
            const qint32 outlet = 150 + (minutes * 100) / 60;
            fixture.measure(minutes, outlet, 250 + minutes / 10, 1300 + (60 - minutes) * 3);
        }
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅空调"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(8899);
        // The record's EUI is lower case while the stored key is upper case; the 31 points found
        // below show the screen still matches this unit's history.
        device->setEUI(QStringLiteral("0006f000a9730100"));
        device->setStation(QStringLiteral("01"));
        device->setState(1);
        device->setTemp(24);
        device->setOutTemp(150);
        device->setInTemp(250);
        device->setCurrent(1480);

        auto *info = new control::InfoViewController;
        info->setDeviceInfo(device);
        info->setHistoryStore(&fixture.store);
        platform::ui::Window window;
        auto *navigation = new platform::ui::NavigationController(new platform::ui::ViewController);
        window.setRootViewController(navigation);
        window.resize(375, 667);
        navigation->pushViewController(info, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        HistoryChartView *chart = info->historyChart();
        QVERIFY(chart);
        QCOMPARE(chart->outletSeries()->count(), 31);
        QCOMPARE(chart->changeMarkers()->count(), 2);
        platform::ui::TableView *table = info->tableView();
        QCOMPARE(table->tableFooterView(), chart);
        const platform::ui::TableViewCell *lastRow = table->cellAt(table->numberOfRows() - 1);
        // The footer starts no higher than the bottom edge of the last row.
        QVERIFY(chart->y() >= lastRow->y() + lastRow->height());
        // Scrolled to the end, the last rows and the whole chart are in view.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        // QTRY waits until the scrolled viewport holds the chart's full rectangle.
        QTRY_VERIFY(table->viewport()->rect().contains(
            QRect(chart->mapTo(table->viewport(), QPoint(0, 0)), chart->size())));
        QVERIFY(chart->isVisible() && chart->chartView()->isVisible());
        QCoreApplication::processEvents();
        // The grab is saved next to the test binary for a visual check; the test fails only if
        // saving fails.
        QVERIFY(window.grab().save(QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QStringLiteral("info-history-chart.png"))));
    }
};

QTEST_MAIN(TestHistoryChartView)
#include "tst_HistoryChartView.moc"
