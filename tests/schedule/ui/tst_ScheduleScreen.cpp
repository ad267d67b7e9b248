// A unit's schedule screens as a person uses them in the app: opened from the unit's row menu,
// entries added, edited, switched off and deleted with the keyboard (and a tap where a sheet
// asks), bad input refused with a message, the unit list's row telling the next run, and the line
// that says no agent runs the entries. The unit is a loopback address; no panel is opened here.
#include "platform/ui/AlertController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "schedule/AgentPresence.h"
#include "schedule/ScheduleStore.h"
#include "schedule/ui/ScheduleEntryCell.h"
#include "schedule/ui/ScheduleFormController.h"
#include "schedule/ui/ScheduleViewController.h"
#include "support/AppUnderTest.h"
#include "support/ReadOnlyFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace splitac;
using schedule::ScheduleEntry;
using schedule::ScheduleStore;
using schedule::ui::ScheduleEntryCell;
using schedule::ui::ScheduleFormController;
using schedule::ui::ScheduleViewController;

namespace {

// These match the device App builds, so unit keys read back from the store can be compared with
// them.
const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");

// The app with one unit, 客厅, on loopback.
class App : public testing::AppUnderTest {
public:
    // Builds one loopback device, starts the app and waits for its window to be active, because
    // keyboard focus only moves in an active window.
    App() {
        auto device = std::make_shared<registry::Device>();
        device->setDeviceName(QStringLiteral("客厅"));
        device->setIp(QStringLiteral("127.0.0.1"));
        device->setPort(9094);
        device->setEUI(EUI);
        device->setStation(Station);
        start({device});
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The device list file's folder, which also holds the schedules file and the agent's lock
    // file.
    QString folder() const { return QFileInfo(path()).absolutePath(); }
    // The top of the navigation stack; the casts below give null when another controller is on
    // top, so QTRY_VERIFY on them waits for a push or pop to finish.
    platform::ui::ViewController *top() const { return navigation()->topViewController(); }
    ScheduleViewController *screen() const { return qobject_cast<ScheduleViewController *>(top()); }
    ScheduleFormController *form() const { return qobject_cast<ScheduleFormController *>(top()); }
    // cellAt(0) is the only unit's row; the cast relies on the list holding unit rows only.
    registry::DeviceTableViewCell *unitRow() const {
        return static_cast<registry::DeviceTableViewCell *>(list()->tableView()->cellAt(0));
    }
    ScheduleEntryCell *entryRow(int index) const {
        return static_cast<ScheduleEntryCell *>(screen()->tableView()->cellAt(index));
    }
    // Each call loads the file with a new store, so checks see what is on disk, not what the
    // screen holds in memory.
    QList<ScheduleEntry> stored() const {
        return ScheduleStore(ScheduleStore::filePathBeside(path())).load().entries;
    }
    // Used to prove a refused or failed save wrote nothing, not even an empty file.
    bool schedulesFileExists() const {
        return QFileInfo::exists(ScheduleStore::filePathBeside(path()));
    }

    // The schedule screen, as the unit row's menu opens it.
    ScheduleViewController *openSchedules() {
        // Skips the row menu and keyboard that the first test goes through.
        list()->showSchedulesOfDevice(list()->model().devices().at(0));
        return screen();
    }
};

// Presses Tab until target has the focus; false when a whole round of the focus chain passes.
bool tabTo(QWidget *target) {
    // At most 40 presses, so a focus chain longer than that ends with false even if it would reach
    // the target.
    for (int presses = 0; presses < 40; ++presses) {
        if (QApplication::focusWidget() == target)
            return true;
        // With nothing focused, Tab goes to the active window so focus can enter the chain.
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow();
        if (!from)
            return false;
        QTest::keyClick(from, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

void press(Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget()
                                                     : QApplication::activeWindow();
        // The failure message shows the key's code in hex.
        QVERIFY2(focus, qPrintable(QStringLiteral("no focus for the key %1").arg(int(key), 0, 16)));
        QTest::keyClick(focus, key);
    }
}

// Types into whatever has focus; the time edit takes bare digits, so 0730 becomes 07:30 as checked
// at 506.
void type(const QString &text) {
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClicks(focus, text);
}

} // namespace

class TestScheduleScreen : public QObject {
    Q_OBJECT
private slots:
    void anEntryAddedEditedSwitchedAndDeletedByKeyboard() {
        App app;
        // The row's menu, from the keyboard: its second action opens the unit's schedules.
        QVERIFY(tabTo(app.unitRow()));
        // The Menu key on the focused row opens the row menu that a right click would open.
        press(Qt::Key_Menu);
        QTRY_VERIFY(app.list()->rowMenu() && app.list()->rowMenu()->isVisible());
        QCOMPARE(app.list()->rowMenu()->actions().value(1)->text(), QStringLiteral("定时"));
        QTest::keyClick(app.list()->rowMenu(), Qt::Key_Down);
        QTest::keyClick(app.list()->rowMenu(), Qt::Key_Return);
        QTRY_VERIFY(app.screen());
        // The window system gives the window back its activation once the menu has gone.
        QTRY_VERIFY(!app.list()->rowMenu());
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        ScheduleViewController *screen = app.screen();
        QCOMPARE(screen->navigationItem()->title(), QStringLiteral("定时"));
        QCOMPARE(screen->unitLabel()->text(), QStringLiteral("客厅"));
        // A unit with no entries shows no rows and a hint text instead.
        QCOMPARE(screen->tableView()->numberOfRows(), 0);
        QCOMPARE(screen->emptyLabel()->text(), QStringLiteral("还没有定时,点右上角的 + 添加"));

        // Add: the bar's add button, then the days, the time and the settings by keys alone.
        QVERIFY(tabTo(screen->addButton()));
        QCOMPARE(screen->addButton()->accessibleName(), QStringLiteral("添加定时"));
        press(Qt::Key_Space);
        QTRY_VERIFY(app.form());
        ScheduleFormController *form = app.form();
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("添加定时"));
        // The form puts focus on the first day button, which is Monday, so a keyboard user starts
        // at the days.
        QTRY_COMPARE(QApplication::focusWidget(), form->dayButtons()[0]);
        QCOMPARE(form->dayButtons()[0]->accessibleName(), QStringLiteral("星期一"));
        press(Qt::Key_Space); // Monday
        // Right moves between day buttons without toggling them; only Space toggles.
        press(Qt::Key_Right); // to Tuesday
        press(Qt::Key_Space);
        QVERIFY(tabTo(form->timeEdit()));
        type(QStringLiteral("0730"));
        QCOMPARE(form->timeEdit()->time(), QTime(7, 30));
        press(Qt::Key_Tab);
        // Tab goes straight from the time edit to the power box, so the order of the settings
        // boxes is part of the form's contract.
        QCOMPARE(QApplication::focusWidget(), form->powerBox());
        press(Qt::Key_Down); // 开机
        press(Qt::Key_Tab);
        // Each box starts at index 0, which stands for no choice; Down steps through the choices
        // after it.
        press(Qt::Key_Down, 2); // 制冷
        press(Qt::Key_Tab);
        press(Qt::Key_Down, 9); // 24˚C
        QCOMPARE(form->powerBox()->currentText(), QStringLiteral("开机"));
        QCOMPARE(form->modeBox()->currentText(), QStringLiteral("制冷"));
        QCOMPARE(form->temperatureBox()->currentText(), QStringLiteral("24\u02DAC"));
        QVERIFY(app.shot(QStringLiteral("schedule-form.png")));
        // Return saves the form and pops back to the schedule screen.
        press(Qt::Key_Return);
        QTRY_COMPARE(app.top(), screen);

        QList<ScheduleEntry> stored = app.stored();
        QCOMPARE(stored.size(), 1);
        const ScheduleEntry added = stored[0];
        QCOMPARE(added.unit, (schedule::UnitKey{EUI, Station}));
        QCOMPARE(added.days, (schedule::Days{Qt::Monday, Qt::Tuesday}));
        QCOMPARE(added.at, QTime(7, 30));
        QCOMPARE(added.settings.power, std::optional(true));
        // The mode is stored as the raw number the cooling choice maps to.
        QCOMPARE(added.settings.mode, std::optional(4));
        QCOMPARE(added.settings.temperature, std::optional(24));
        // Speed was never touched, so it stays unset instead of being stored with a value.
        QCOMPARE(added.settings.speed, std::nullopt);
        QVERIFY(added.enabled);
        QCOMPARE(screen->tableView()->numberOfRows(), 1);
        QCOMPARE(screen->emptyLabel()->text(), QString());
        QCOMPARE(app.entryRow(0)->timeLabel()->text(), QStringLiteral("07:30"));
        QCOMPARE(app.entryRow(0)->daysLabel()->text(), QStringLiteral("周一 周二"));
        QCOMPARE(app.entryRow(0)->settingsLabel()->text(),
                 QStringLiteral("开机 · 制冷 · 24\u02DAC"));
        // The next-run text depends on the real clock here, so only its prefix is checked.
        QVERIFY(app.entryRow(0)->nextRunLabel()->text().startsWith(QStringLiteral("下次 ")));
        // A new entry shows the never-run text in its last-run label.
        QCOMPARE(app.entryRow(0)->lastRunLabel()->text(), QStringLiteral("尚未执行"));
        QVERIFY(app.shot(QStringLiteral("schedule-list.png")));

        // Edit: Return on the row opens the same form, filled.
        QVERIFY(tabTo(app.entryRow(0)));
        press(Qt::Key_Return);
        QTRY_VERIFY(app.form());
        form = app.form();
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("编辑定时"));
        // The edit form opens filled from the stored entry: both days checked and the same
        // temperature.
        QVERIFY(form->dayButtons()[0]->isChecked() && form->dayButtons()[1]->isChecked());
        QCOMPARE(form->temperatureBox()->currentText(), QStringLiteral("24\u02DAC"));
        QVERIFY(tabTo(form->dayButtons()[1]));
        press(Qt::Key_Space); // Tuesday off
        QVERIFY(tabTo(form->timeEdit()));
        type(QStringLiteral("0815"));
        press(Qt::Key_Return);
        QTRY_COMPARE(app.top(), screen);
        stored = app.stored();
        QCOMPARE(stored.size(), 1);
        // Editing keeps the id and settings and changes only the days and time.
        QCOMPARE(stored[0].id, added.id);
        QCOMPARE(stored[0].at, QTime(8, 15));
        QCOMPARE(stored[0].days, schedule::Days{Qt::Monday});
        QCOMPARE(stored[0].settings, added.settings);

        // Switched off and on again with its toggle.
        QVERIFY(tabTo(app.entryRow(0)->enabledButton()));
        // The toggle's accessible name includes the entry's time, so a screen reader can tell rows
        // apart.
        QCOMPARE(app.entryRow(0)->enabledButton()->accessibleName(), QStringLiteral("启用 08:15"));
        press(Qt::Key_Space);
        // QTRY waits for the row to show the disabled text; the stored flag and the toggle must
        // agree with it.
        QTRY_COMPARE(app.entryRow(0)->nextRunLabel()->text(), QStringLiteral("已停用"));
        QVERIFY(!app.stored().at(0).enabled);
        QVERIFY(!app.entryRow(0)->enabledButton()->isChecked());
        press(Qt::Key_Space);
        QTRY_VERIFY(app.entryRow(0)->nextRunLabel()->text() != QStringLiteral("已停用"));
        QVERIFY(app.stored().at(0).enabled);

        // Deleted after the sheet asks; cancelling keeps it.
        const auto deleteSheet = [&app, screen]() -> platform::ui::AlertController * {
            if (!tabTo(app.entryRow(0)->deleteButton()))
                return nullptr;
            press(Qt::Key_Space);
            return qobject_cast<platform::ui::AlertController *>(screen->presentedViewController());
        };
        platform::ui::AlertController *sheet = deleteSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("删除定时"));
        // Action 1 cancels and action 0 deletes; after the cancel the entry is still stored.
        QTest::mouseClick(sheet->buttonForAction(sheet->actions().value(1)), Qt::LeftButton);
        QTRY_VERIFY(!screen->presentedViewController());
        QCOMPARE(app.stored().size(), 1);
        sheet = deleteSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->actions().value(0)->title(), QStringLiteral("删除"));
        QTest::mouseClick(sheet->buttonForAction(sheet->actions().value(0)), Qt::LeftButton);
        QTRY_COMPARE(screen->tableView()->numberOfRows(), 0);
        QVERIFY(app.stored().isEmpty());
        // With the last entry deleted, the hint text comes back.
        QVERIFY(!screen->emptyLabel()->text().isEmpty());

        // Esc goes back to the list.
        press(Qt::Key_Escape);
        QTRY_COMPARE(app.top(), app.list());
    }

    void aFormWithoutADayOrASettingIsToldAndNothingIsStored_data() {
        QTest::addColumn<bool>("chooseDay");
        QTest::addColumn<bool>("chooseSetting");
        QTest::addColumn<QString>("message");
        QTest::newRow("no day") << false << true << QStringLiteral("请至少选择一天");
        QTest::newRow("no setting") << true << false << QStringLiteral("请至少选择一项设置");
        // With both missing, the day message is shown, so the day is checked before the settings.
        QTest::newRow("neither") << false << false << QStringLiteral("请至少选择一天");
    }
    void aFormWithoutADayOrASettingIsToldAndNothingIsStored() {
        QFETCH(bool, chooseDay);
        QFETCH(bool, chooseSetting);
        QFETCH(QString, message);
        App app;
        ScheduleViewController *screen = app.openSchedules();
        QVERIFY(screen);
        testing::AppUnderTest::tap(screen->addButton());
        ScheduleFormController *form = app.form();
        QVERIFY(form);
        if (chooseDay)
            testing::AppUnderTest::tap(form->dayButtons()[5]);
        if (chooseSetting) {
            // Focus is set directly, so one Down moves the speed box from index 0 to index 1.
            form->speedBox()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Down);
        }
        testing::AppUnderTest::tap(form->saveButton());
        QTRY_COMPARE(app.toastText(), message);
        // The form stays on top and no file is written.
        QCOMPARE(app.top(), form);
        QVERIFY(!app.schedulesFileExists());
        // What was chosen stays for the user to complete.
        QCOMPARE(form->dayButtons()[5]->isChecked(), chooseDay);
        QCOMPARE(form->speedBox()->currentIndex(), chooseSetting ? 1 : 0);
    }

    void aFailedSaveIsToldAndTheFormKeepsWhatWasTyped() {
        App app;
        ScheduleViewController *screen = app.openSchedules();
        QVERIFY(screen);
        testing::AppUnderTest::tap(screen->addButton());
        ScheduleFormController *form = app.form();
        QVERIFY(form);
        testing::AppUnderTest::tap(form->dayButtons()[0]);
        form->powerBox()->setFocus(Qt::TabFocusReason);
        // Two Down presses move the power box from index 0 to index 2, the off choice checked at
        // 650.
        press(Qt::Key_Down, 2); // 关机
        // ReadOnlyFolder makes the config folder unwritable while it lives. Where that isn't
        // possible, the test is skipped rather than passing without a failed write.
        testing::ReadOnlyFolder readOnly(app.folder());
        if (!readOnly.isReadOnly())
            QSKIP("the config folder cannot be made read-only here");
        testing::AppUnderTest::tap(form->saveButton());
        // Up to 15 seconds are allowed for the save to fail and its message to be shown.
        QTRY_COMPARE_WITH_TIMEOUT(app.toastText(), QStringLiteral("保存失败"), 15000);
        QCOMPARE(app.top(), form);
        QVERIFY(form->dayButtons()[0]->isChecked());
        QCOMPARE(form->powerBox()->currentText(), QStringLiteral("关机"));
        QVERIFY(!app.schedulesFileExists());
    }

    void theScreenSaysWhenNoAgentRunsTheEntries_data() {
        QTest::addColumn<bool>("agentRuns");
        QTest::newRow("no agent") << false;
        QTest::newRow("an agent holds the folder's lock") << true;
    }
    void theScreenSaysWhenNoAgentRunsTheEntries() {
        QFETCH(bool, agentRuns);
        App app;
        // This process holds the lock as a running agent does.
        QLockFile agentLock(schedule::AgentPresence::lockFilePath(app.folder()));
        if (agentRuns)
            QVERIFY(agentLock.tryLock());
        ScheduleViewController *screen = app.openSchedules();
        QVERIFY(screen);
        QTRY_VERIFY(QTest::qWaitForWindowExposed(screen));
        // The notice is visible exactly when no agent holds the lock. Its text is set either way,
        // so the text check passes for both rows.
        QCOMPARE(screen->agentNoticeLabel()->isVisible(), !agentRuns);
        QCOMPARE(screen->agentNoticeLabel()->text(),
                 QStringLiteral("定时需要 splitac-agent 运行:systemctl --user enable --now "
                                "splitac-agent"));
        // The same once the agent comes or goes while the screen is open and it is read again.
        if (agentRuns)
            agentLock.unlock();
        else
            QVERIFY(agentLock.tryLock());
        // reload checks the agent again, so the notice flips with the lock taken or released
        // above.
        screen->reload();
        QCOMPARE(screen->agentNoticeLabel()->isVisible(), agentRuns);
    }

    void theUnitsRowShowsItsNextRun_data() {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        // Monday 06:00 in the list's clock below.
        QTest::newRow("later today") << QTime(7, 30) << true << QStringLiteral("07:30 开机");
        // 05:45 has passed by 06:00 Monday and every day is chosen, so the next run is Tuesday and
        // the weekday is added.
        QTest::newRow("tomorrow, with its weekday")
            << QTime(5, 45) << true << QStringLiteral("周二 05:45 开机");
        QTest::newRow("disabled: nothing") << QTime(7, 30) << false << QString();
    }
    void theUnitsRowShowsItsNextRun() {
        QFETCH(QTime, at);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        App app;
        const QTimeZone zone("Asia/Shanghai");
        // The context starts from the store beside the app's file. Its clock is then pinned to
        // Monday 06:00 in a fixed zone, so the expected text doesn't depend on when the test runs.
        schedule::ui::ScheduleContext context = schedule::ui::ScheduleContext::beside(app.path());
        context.timeZone = zone;
        context.now = [zone] { return QDateTime(QDate(2026, 3, 2), QTime(6, 0), zone); };
        app.list()->setScheduleContext(context);
        // Before any entry exists, the row shows no next run.
        QCOMPARE(app.unitRow()->nextRunLabel()->text(), QString());

        // Added through the schedule screen; the row follows once the screen is left.
        ScheduleViewController *screen = app.openSchedules();
        QVERIFY(screen);
        testing::AppUnderTest::tap(screen->addButton());
        ScheduleFormController *form = app.form();
        QVERIFY(form);
        // Tapping each day button selects every day, so the next run is the first time after the
        // pinned clock.
        for (QPushButton *day : form->dayButtons())
            testing::AppUnderTest::tap(day);
        form->timeEdit()->setFocus(Qt::TabFocusReason);
        // The time is typed as four bare digits, as the time edit takes them.
        type(at.toString(QStringLiteral("HHmm")));
        press(Qt::Key_Tab);
        // Tab from the time edit reaches the power box, and one Down selects the on choice.
        press(Qt::Key_Down); // 开机
        testing::AppUnderTest::tap(form->saveButton());
        QTRY_COMPARE(app.top(), screen);
        if (!enabled)
            testing::AppUnderTest::tap(app.entryRow(0)->enabledButton());
        QTRY_COMPARE(app.stored().value(0).enabled, enabled);
        press(Qt::Key_Escape);
        QTRY_COMPARE(app.top(), app.list());
        // The row's label changes once the list is back on top.
        QTRY_COMPARE(app.unitRow()->nextRunLabel()->text(), text);
        if (!text.isEmpty())
            QVERIFY(app.unitRow()->accessibleName().endsWith(text));
        // Only one data row saves a screenshot, so the image shows the weekday form.
        if (QTest::currentDataTag() == QByteArray("tomorrow, with its weekday"))
            QVERIFY(app.shot(QStringLiteral("list-next-run.png")));
    }
};

QTEST_MAIN(TestScheduleScreen)
#include "tst_ScheduleScreen.moc"
