/*
 * Tests PickerView against a Temperatures object that serves as both its data source and its
 * delegate. The object lists 16 to 30 as titles like "16˚C" and records each pick the delegate
 * hears of as a (component, row) point. Screen puts the picker alone in an active 240 by 216
 * window and sends synthetic wheel events to it. The tests cover how clicks, arrow, Home and End
 * keys and the wheel move the selection and stop at the ends. They also check that selectRow calls
 * and out-of-range rows are not reported, that reloadAllComponents re-reads the source and keeps
 * the selection within the new rows, and that two components sit side by side.
 */
#include "platform/ui/PickerView.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace splitac::platform::ui;

namespace {

// Temperatures as a one-component picker shows them ("16˚C"), remembering the user's picks.
class Temperatures final : public PickerViewDataSource, public PickerViewDelegate {
public:
    // components and temps are plain fields the tests change before calling reloadAllComponents.
    // The row count ignores the component, so every component shows the same rows.
    int numberOfComponentsInPickerView(PickerView *) override { return components; }
    int numberOfRowsInComponent(PickerView *, int) override { return int(temps.size()); }
    QString titleForRow(PickerView *, int row, int) override {
        // The escape is the same ring sign the tests write literally, so these titles compare
        // equal to the expected strings.
        return QString::number(temps.at(row)) + QStringLiteral("\u02DAC");
    }
    void didSelectRow(PickerView *, int row, int component) override {
        // Stored as QPoint(component, row), so x is the component and y is the row.
        picked << QPoint(component, row);
    }

    // Fifteen values: 16 to 30 inclusive.
    QList<int> temps = range(16, 30);
    int components = 1;
    QList<QPoint> picked; // (component, row) per pick

    // Both ends are included, so range(20, 24) gives five values; a first value greater than the
    // last gives an empty list.
    static QList<int> range(int first, int last) {
        QList<int> values;
        for (int t = first; t <= last; ++t)
            values << t;
        return values;
    }
};

// A picker on its own in a shown window, with the focus.
class Screen {
public:
    // The data source and delegate are set before the window is shown, so the picker has rows by
    // its first paint. Zero margins let the picker fill the window.
    Screen() {
        picker = new PickerView(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picker);
        window.resize(240, 216);
        picker->setDataSource(&source);
        picker->setDelegate(&source);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        picker->setFocus();
    }

    // angle is the vertical angleDelta in eighths of a degree: 120 is one notch, and positive
    // rolls away from the user. The event is sent straight to the picker at its centre, so it does
    // not depend on where the real pointer is.
    void turnWheel(int angle) {
        const QPointF at = picker->rect().center();
        QWheelEvent event(at, picker->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &event);
    }

    // source is declared before window, so it is destroyed after the window and the picker that
    // points at it.
    Temperatures source;
    QWidget window;
    PickerView *picker = nullptr;
};

// Titles are read through the picker, not the source, so they show what the picker has loaded;
// this lags the source until reloadAllComponents.
QStringList shownTitles(PickerView *picker, int component = 0) {
    QStringList titles;
    for (int r = 0; r < picker->numberOfRowsInComponent(component); ++r)
        titles << picker->titleForRow(r, component);
    return titles;
}

} // namespace

class TestPickerView : public QObject {
    Q_OBJECT
private slots:
    // Expects one component of 15 rows, row 0 selected first, and -1 for component 1, which does
    // not exist.
    void showsTheTemperaturesFromItsDataSource() {
        Screen screen;
        QCOMPARE(screen.picker->numberOfComponents(), 1);
        QCOMPARE(screen.picker->numberOfRowsInComponent(0), 15);
        QStringList expected;
        for (int t = 16; t <= 30; ++t)
            expected << QString::number(t) + QStringLiteral("˚C");
        QCOMPARE(shownTitles(screen.picker), expected);
        QCOMPARE(screen.picker->selectedRowInComponent(0), 0);
        QCOMPARE(screen.picker->selectedRowInComponent(1), -1);
    }

    // Each clicked row is at most two from the start. With the start centred it should lie inside
    // the picker, and the test checks this before clicking.
    void clickPicksTheRowUnderThePointer_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("clicked");
        QTest::newRow("two below the first") << 0 << 2;
        QTest::newRow("one above") << 7 << 6;
        QTest::newRow("two above the last") << 14 << 12;
        QTest::newRow("the selected row again") << 5 << 5;
    }
    void clickPicksTheRowUnderThePointer() {
        QFETCH(int, start);
        QFETCH(int, clicked);
        Screen screen;
        screen.picker->selectRow(start, 0, false);
        const QRect row = screen.picker->rectForRow(clicked, 0);
        QVERIFY(screen.picker->rect().contains(row));
        QTest::mouseClick(screen.picker, Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(screen.picker->selectedRowInComponent(0), clicked);
        const QList<QPoint> expected =
            clicked == start ? QList<QPoint>{} : QList<QPoint>{QPoint(0, clicked)};
        QCOMPARE(screen.source.picked, expected);
        // The picked row now sits in the middle band.
        const int middle = screen.picker->rect().center().y();
        // Allows one pixel for rounding between the row's centre and the widget's centre.
        QVERIFY(qAbs(screen.picker->rectForRow(clicked, 0).center().y() - middle) <= 1);
    }

    // With the last row, 14, selected, a click 5 pixels above the bottom edge is expected to fall
    // below every row, so neither the selection nor the delegate changes.
    void clickBeyondTheLastRowPicksNothing() {
        Screen screen;
        screen.picker->selectRow(14, 0, false);
        QTest::mouseClick(screen.picker, Qt::LeftButton, Qt::NoModifier,
                          QPoint(screen.picker->width() / 2, screen.picker->height() - 5));
        QCOMPARE(screen.picker->selectedRowInComponent(0), 14);
        QVERIFY(screen.source.picked.isEmpty());
    }

    // picked lists, in order, the rows the delegate hears of; a key that cannot move adds nothing.
    void keysStepAndStopAtTheEnds_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("picked");
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;
        QTest::newRow("down three")
            << 0 << QList<int>{down, down, down} << 3 << QList<int>{1, 2, 3};
        QTest::newRow("up from the first row stays") << 0 << QList<int>{up} << 0 << QList<int>{};
        // From 13, the first Down reaches 14 and is reported; the next two are ignored, so picked
        // is only {14}.
        QTest::newRow("down stops at the last row")
            << 13 << QList<int>{down, down, down} << 14 << QList<int>{14};
        QTest::newRow("down then up") << 6 << QList<int>{down, up} << 6 << QList<int>{7, 6};
        // End jumps to 14 and Home to 0, each reported once.
        QTest::newRow("end and home")
            << 4 << QList<int>{int(Qt::Key_End), int(Qt::Key_Home)} << 0 << QList<int>{14, 0};
    }
    void keysStepAndStopAtTheEnds() {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(int, selected);
        QFETCH(QList<int>, picked);
        Screen screen;
        // The starting selectRow call, even with true, is not reported: the first row's expected
        // {1, 2, 3} has no 0.
        screen.picker->selectRow(start, 0, true);
        for (const int key : keys)
            QTest::keyClick(screen.picker, Qt::Key(key));
        QCOMPARE(screen.picker->selectedRowInComponent(0), selected);
        QList<QPoint> expected;
        for (const int row : picked)
            expected << QPoint(0, row);
        QCOMPARE(screen.source.picked, expected);
        // The selected row is kept in view.
        QVERIFY(screen.picker->rect().contains(screen.picker->rectForRow(selected, 0)));
    }

    // Each 120 of angle is one row step, and partial notches add up. Two turns of -60 make one
    // step down, while a lone 60 makes none. From 1, 360 would go up three rows but stops at 0;
    // from 13, -480 stops at 14.
    void wheelStepsOneRowPerNotch_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("angles");
        QTest::addColumn<int>("selected");
        QTest::newRow("towards the user goes down") << 5 << QList<int>{-120} << 6;
        QTest::newRow("away goes up two") << 5 << QList<int>{240} << 3;
        QTest::newRow("two half notches make one") << 5 << QList<int>{-60, -60} << 6;
        QTest::newRow("a half notch does nothing") << 5 << QList<int>{60} << 5;
        QTest::newRow("stops at the first row") << 1 << QList<int>{360} << 0;
        QTest::newRow("stops at the last row") << 13 << QList<int>{-480} << 14;
    }
    void wheelStepsOneRowPerNotch() {
        QFETCH(int, start);
        QFETCH(QList<int>, angles);
        QFETCH(int, selected);
        Screen screen;
        screen.picker->selectRow(start, 0, false);
        for (const int angle : angles)
            screen.turnWheel(angle);
        QCOMPARE(screen.picker->selectedRowInComponent(0), selected);
        // The delegate hears of a wheel pick only when the row actually changed.
        QCOMPARE(screen.source.picked.isEmpty(), selected == start);
    }

    // Rows 15 and -1 are outside 0 to 14, and component 1 does not exist, so all three calls must
    // leave row 9 selected.
    void selectRowIgnoresRowsOutOfRange() {
        Screen screen;
        screen.picker->selectRow(9, 0, false);
        screen.picker->selectRow(15, 0, false);
        screen.picker->selectRow(-1, 0, false);
        screen.picker->selectRow(3, 1, false);
        QCOMPARE(screen.picker->selectedRowInComponent(0), 9);
        QVERIFY(screen.source.picked.isEmpty()); // the delegate hears only of the user's picks
    }

    void reloadAsksTheDataSourceAgain() {
        Screen screen;
        screen.picker->selectRow(10, 0, false);
        // Changing temps alone does not change what the picker reports; it keeps its counts until
        // reloadAllComponents.
        screen.source.temps = Temperatures::range(20, 24);
        QCOMPARE(screen.picker->numberOfRowsInComponent(0), 15); // until reloaded

        screen.picker->reloadAllComponents();
        QCOMPARE(
            shownTitles(screen.picker),
            (QStringList{QStringLiteral("20˚C"), QStringLiteral("21˚C"), QStringLiteral("22˚C"),
                         QStringLiteral("23˚C"), QStringLiteral("24˚C")}));
        // Row 10 does not exist among five rows, so the selection moves to the last row, 4; Up
        // then goes to 3.
        QCOMPARE(screen.picker->selectedRowInComponent(0), 4); // kept within the rows
        QTest::keyClick(screen.picker, Qt::Key_Up);
        QCOMPARE(screen.picker->selectedRowInComponent(0), 3);

        screen.source.temps = Temperatures::range(16, 30);
        screen.picker->reloadAllComponents();
        QCOMPARE(screen.picker->numberOfRowsInComponent(0), 15);
        // Growing back to 15 rows keeps row 3 instead of returning to 10.
        QCOMPARE(screen.picker->selectedRowInComponent(0), 3);
    }

    void zeroRowsNeitherCrashNorSelect_data() {
        QTest::addColumn<int>("components");
        QTest::newRow("one empty component") << 1;
        QTest::newRow("no component") << 0;
    }
    // Runs once with one empty component and once with none. In both, row count 0 and selection -1
    // are expected for component 0.
    void zeroRowsNeitherCrashNorSelect() {
        QFETCH(int, components);
        Screen screen;
        screen.source.temps.clear();
        screen.source.components = components;
        screen.picker->reloadAllComponents();
        QCOMPARE(screen.picker->numberOfRowsInComponent(0), 0);
        QCOMPARE(screen.picker->selectedRowInComponent(0), -1);
        // Each input path (keys, click and wheel) is tried with nothing to select.
        QTest::keyClick(screen.picker, Qt::Key_Down);
        QTest::keyClick(screen.picker, Qt::Key_End);
        QTest::mouseClick(screen.picker, Qt::LeftButton, Qt::NoModifier,
                          screen.picker->rect().center());
        screen.turnWheel(-120);
        QVERIFY(!screen.window.grab().isNull()); // paints with nothing to show
        QCOMPARE(screen.picker->selectedRowInComponent(0), -1);
        QVERIFY(screen.source.picked.isEmpty());

        // Rows that come back start at the first one.
        screen.source.components = 1;
        screen.source.temps = Temperatures::range(16, 18);
        screen.picker->reloadAllComponents();
        QCOMPARE(screen.picker->selectedRowInComponent(0), 0);
    }

    // Both components show the same fifteen rows, and the second must start in the right half of
    // the picker.
    void componentsSitSideBySide() {
        Screen screen;
        screen.source.components = 2;
        screen.picker->reloadAllComponents();
        const QRect right = screen.picker->rectForRow(2, 1);
        QVERIFY(right.left() >= screen.picker->width() / 2);
        QTest::mouseClick(screen.picker, Qt::LeftButton, Qt::NoModifier, right.center());
        QCOMPARE(screen.picker->selectedRowInComponent(1), 2);
        QCOMPARE(screen.picker->selectedRowInComponent(0), 0);
        QTest::keyClick(screen.picker, Qt::Key_Down); // the keys follow the clicked component
        QTest::keyClick(screen.picker, Qt::Key_Left);
        QTest::keyClick(screen.picker, Qt::Key_Down);
        // The click picks (1, 2) and Down gives (1, 3). Left moves to component 0, where Down
        // takes row 0 to 1.
        QCOMPARE(screen.source.picked, (QList<QPoint>{QPoint(1, 2), QPoint(1, 3), QPoint(0, 1)}));
    }
};

QTEST_MAIN(TestPickerView)
#include "tst_PickerView.moc"
