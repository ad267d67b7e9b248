/*
 * Tests for the device information screen. Each test pushes the controller onto a navigation
 * controller in a window and reads back the table's ten rows. The checks cover how each record
 * field is formatted, including empty and out-of-range values, and the layout and colours. They
 * also cover that rows refresh only on an explicit reload, that clicks change nothing, and that an
 * unset record is an empty Device made once.
 */
#include "control/ui/InfoViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace splitac;
using control::InfoViewController;
using registry::Device;

// Lets a shared Device pointer be a QTest data column and travel through QFETCH.
Q_DECLARE_METATYPE(std::shared_ptr<splitac::registry::Device>)

namespace {

// A switched-on unit whose outlet of 253 tenths should read 25.3 and whose return of 0 should read
// 0.0.
std::shared_ptr<Device> runningUnit() {
    auto device = std::make_shared<Device>();
    device->setDeviceName(QStringLiteral("客厅空调"));
    device->setIp(QStringLiteral("127.0.0.1"));
    device->setPort(8899);
    device->setEUI(QStringLiteral("0006F000A9730100"));
    device->setStation(QStringLiteral("01"));
    device->setState(1);
    device->setModelIndex(4);
    device->setTemp(26);
    device->setCurrent(1000);
    device->setOutTemp(253);
    device->setInTemp(0);
    return device;
}

// The information screen of a record, as the panel pushes it, in a phone-sized window.
class Screen {
public:
    // Pushes the screen as the panel does, with animation, and waits until the window is exposed
    // so rows have geometry.
    explicit Screen(std::shared_ptr<Device> device) {
        info = new InfoViewController;
        info->setDeviceInfo(std::move(device));
        navigation = new platform::ui::NavigationController(new platform::ui::ViewController);
        window.setRootViewController(navigation);
        navigation->pushViewController(info, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    platform::ui::TableViewCell *row(int section) const {
        return info->tableView()->cellAt(section);
    }
    // Takes a pointer to a cell's label getter and collects that label's text from each row in
    // order, so titles and details share one walk.
    QStringList column(QLabel *(platform::ui::TableViewCell::*label)()) const {
        QStringList texts;
        for (int i = 0; i < info->tableView()->numberOfRows(); ++i)
            texts << (row(i)->*label)()->text();
        return texts;
    }
    QStringList titles() const { return column(&platform::ui::TableViewCell::textLabel); }
    QStringList details() const { return column(&platform::ui::TableViewCell::detailTextLabel); }
    // The colour the user sees at a point of the screen.
    QColor colourAt(QPoint at) const { return info->grab().toImage().pixelColor(at); }

    platform::ui::Window window;
    platform::ui::NavigationController *navigation = nullptr;
    InfoViewController *info = nullptr;
};

// Row titles in table order; the detail lists below follow the same order.
const QStringList Titles = {
    QStringLiteral("IP"),       QStringLiteral("deviceName"), QStringLiteral("port"),
    QStringLiteral("EUI"),      QStringLiteral("station"),    QStringLiteral("设置温度"),
    QStringLiteral("状态"),     QStringLiteral("电流"),       QStringLiteral("出风温度"),
    QStringLiteral("回风温度"),
};

} // namespace

class TestInfoViewController : public QObject {
    Q_OBJECT
private slots:
    void rowsShowTheRecord_data() {
        QTest::addColumn<std::shared_ptr<Device>>("device");
        QTest::addColumn<QStringList>("details");
        QTest::newRow("a running unit")
            << runningUnit()
            << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("客厅空调"),
                           QStringLiteral("8899"),      QStringLiteral("0006F000A9730100"),
                           QStringLiteral("01"),        QStringLiteral("26"),
                           QStringLiteral("开机状态"),  QStringLiteral("1000mA"),
                           QStringLiteral("25.3˚C"),    QStringLiteral("0.0˚C")};
        // A default Device shows empty texts, 0 for numbers and the switched-off state text.
        QTest::newRow("a fresh record: absent texts are empty, numbers 0")
            << std::make_shared<Device>()
            << QStringList{QString(),
                           QString(),
                           QStringLiteral("0"),
                           QString(),
                           QString(),
                           QStringLiteral("0"),
                           QStringLiteral("关机状态"),
                           QStringLiteral("0mA"),
                           QStringLiteral("0.0˚C"),
                           QStringLiteral("0.0˚C")};
        auto large = runningUnit();
        large->setIp(QString());
        large->setPort(70000);
        large->setState(2);
        large->setCurrent(65535);
        large->setOutTemp(65535);
        large->setInTemp(199);
        // Values pass through without clamping: 65535 tenths reads 6553.5, port 70000 stays 70000,
        // and state 2 reads like state 1.
        QTest::newRow("readings above 32767, port above 65535, state 2, no ip")
            << large
            << QStringList{QString(),
                           QStringLiteral("客厅空调"),
                           QStringLiteral("70000"),
                           QStringLiteral("0006F000A9730100"),
                           QStringLiteral("01"),
                           QStringLiteral("26"),
                           QStringLiteral("开机状态"),
                           QStringLiteral("65535mA"),
                           QStringLiteral("6553.5˚C"),
                           QStringLiteral("19.9˚C")};
    }
    void rowsShowTheRecord() {
        QFETCH(std::shared_ptr<Device>, device);
        QFETCH(QStringList, details);
        Screen screen(device);
        QCOMPARE(screen.info->navigationItem()->title(), QStringLiteral("设备信息"));
        QCOMPARE(screen.titles(), Titles);
        QCOMPARE(screen.details(), details);
    }

    void tenGroupedRowsOfSeventyPoints() {
        Screen screen(runningUnit());
        platform::ui::TableView *table = screen.info->tableView();
        QCOMPARE(table->style(), platform::ui::TableView::Style::Grouped);
        // The table fills the width and sits at the top, 64 pixels shorter than the 667-pixel
        // window height.
        QCOMPARE(table->geometry(), QRect(0, 0, 375, 667 - 64));
        QCOMPARE(table->numberOfRows(), 10);
        int bottom = 0; // of the row above
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(table->rowHeightAt(i), 70.0);
            QCOMPARE(screen.row(i)->height(), 70);
            QCOMPARE(screen.row(i)->width(), table->viewport()->width());
            // Each row starts 10 pixels below the bottom of the one before, the height of its
            // section header.
            QCOMPARE(screen.row(i)->y() - bottom, 10); // a section header above every row
            bottom = screen.row(i)->geometry().bottom() + 1;
            for (QLabel *label : {screen.row(i)->textLabel(), screen.row(i)->detailTextLabel()})
                QCOMPARE(label->font().pixelSize(), qRound(0.034 * 667));
        }
    }

    void colours() {
        Screen screen(runningUnit());
        QTRY_VERIFY(screen.row(0)->isVisible());
        // Below the table the screen's own background shows; the rows' content is grey.
        QCOMPARE(screen.colourAt(QPoint(187, screen.info->height() - 5)), QColor(243, 243, 243));
        const QRect row = screen.row(3)->geometry();
        QCOMPARE(screen.colourAt(QPoint(row.center().x(), row.top() + 3)), QColor(234, 234, 234));
        QCOMPARE(screen.colourAt(QPoint(row.center().x(), row.top() - 5)), QColor(239, 239, 244));
    }

    // Changing the shared record does not redraw the rows; only the reload call does, and it takes
    // its values from the record rather than from its arguments.
    void rowsAreDrawnAgainOnlyWhenReloaded() {
        auto device = runningUnit();
        Screen screen(device);
        device->setOutTemp(301);
        device->setInTemp(222);
        device->setCurrent(850);
        device->setState(0);
        // mid(6) keeps the last four rows: state, current, outlet and return.
        QCOMPARE(screen.details().mid(6),
                 (QStringList{QStringLiteral("开机状态"), QStringLiteral("1000mA"),
                              QStringLiteral("25.3˚C"), QStringLiteral("0.0˚C")}));
        screen.info->changeThe04OrderDataWithOutTemp(1, 2, 3); // the values are not used
        QCOMPARE(screen.details().mid(6),
                 (QStringList{QStringLiteral("关机状态"), QStringLiteral("850mA"),
                              QStringLiteral("30.1˚C"), QStringLiteral("22.2˚C")}));
        QCOMPARE(screen.info->tableView()->numberOfRows(), 10);
    }

    void aRowClickChangesNothing_data() {
        QTest::addColumn<int>("section");
        QTest::newRow("IP") << 0;
        QTest::newRow("state") << 6;
        QTest::newRow("return air") << 9;
    }
    void aRowClickChangesNothing() {
        QFETCH(int, section);
        auto device = runningUnit();
        const Device before = *device;
        Screen screen(device);
        const QStringList details = screen.details();
        platform::ui::TableViewCell *row = screen.row(section);
        screen.info->tableView()->ensureWidgetVisible(row);
        // The row is scrolled into view first so the click lands on it.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        QVERIFY(!row->isSelected());
        // The record compares equal to its copy from before the click, the details are unchanged,
        // and no screen was pushed.
        QCOMPARE(*device, before);
        QCOMPARE(screen.details(), details);
        QCOMPARE(screen.navigation->topViewController(), screen.info);
    }

    void anUnsetRecordIsAnEmptyOne() {
        InfoViewController info;
        QVERIFY(info.deviceInfo());
        QCOMPARE(*info.deviceInfo(), Device());
        // Equal pointers on two calls show the default record is made once and kept.
        QCOMPARE(info.deviceInfo(), info.deviceInfo()); // made once, then kept
    }

    void screenshot() {
        Screen screen(runningUnit());
        QTRY_VERIFY(screen.row(0)->isVisible());
        const QString path =
            QCoreApplication::applicationDirPath() + QStringLiteral("/info-screen.png");
        QVERIFY(screen.window.grab().save(path));
    }
};

QTEST_MAIN(TestInfoViewController)
#include "tst_InfoViewController.moc"
