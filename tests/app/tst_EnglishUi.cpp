/*
 * Installs the English catalogue once for the whole run, then drives the list, the add form, the
 * control panel and the schedule screens, checks that their titles, labels, placeholders and
 * messages read in English, and saves a picture of each screen. The first test points its unit at
 * a loopback port that has just been closed, so the panel reports the unit offline and a tapped
 * command ends in a failure toast. The second test adds a schedule through the form and reads its
 * row back. Each test builds its own AppUnderTest, so no screen carries over from one test to the
 * next.
 */
#include "app/UiLanguage.h"
#include "control/ui/ControlDeviceViewController.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "schedule/ui/ScheduleEntryCell.h"
#include "schedule/ui/ScheduleFormController.h"
#include "schedule/ui/ScheduleViewController.h"
#include "support/AppUnderTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace splitac;

// The English catalogue, as an English system (or --lang en) gets it; every other test runs in
// the source language.
class TestEnglishUi : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs before both tests, so the catalogue installed here holds for each of them.
    void initTestCase() {
        QCOMPARE(app::UiLanguage::fromName(QStringLiteral("en")),
                 std::optional(app::UiLanguage::Language::English));
        // fromName gives an empty optional for "fr", so only names it knows map to a language.
        QVERIFY(!app::UiLanguage::fromName(QStringLiteral("fr")));
        // A failed QVERIFY in initTestCase stops every test, so an English check never runs
        // against the source language.
        QVERIFY(app::UiLanguage::install(*qApp, app::UiLanguage::Language::English));
    }

    void listFormAndPanelSpeakEnglish() {
        // The server is given port 0 so the system picks a free port; once the server is destroyed
        // at the closing brace, nothing listens on that port and a connection to it is refused.
        quint16 closedPort = 0;
        {
            QTcpServer server; // nothing listens there once it goes
            server.listen(QHostAddress::LocalHost, 0);
            closedPort = server.serverPort();
        }
        auto unit = std::make_shared<registry::Device>();
        unit->setDeviceName(QStringLiteral("Living room"));
        unit->setIp(QStringLiteral("127.0.0.1"));
        unit->setPort(closedPort);
        unit->setStation(QStringLiteral("01"));
        unit->setEUI(QStringLiteral("0006F000A9730100"));
        testing::AppUnderTest app;
        // A command lives 2 s here, so its end is seen soon.
        app.start({unit}, {}, [](app::AppDelegate &delegate) {
            delegate.setPanelTimingForTesting(std::chrono::milliseconds(300),
                                              std::chrono::milliseconds(1000),
                                              std::chrono::milliseconds(2000));
        });

        QCOMPARE(app.list()->navigationItem()->title(), QStringLiteral("Split AC Control"));
        QVERIFY(app.shot(QStringLiteral("list-en.png")));

        // The list's right bar button pushes the add form, which then becomes the navigation's top
        // controller.
        QTest::mouseClick(
            testing::AppUnderTest::barButton(app.list()->navigationItem()->rightBarButtonItems()),
            Qt::LeftButton);
        auto *form = qobject_cast<registry::AddDeviceByEUIController *>(
            app.navigation()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("Add unit"));
        QCOMPARE(form->deviceName()->placeholderText(), QStringLiteral("e.g. Living room"));
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("confirmButton"))->text(),
                 QStringLiteral("Add unit"));
        // 99999 is above 65535, the largest TCP port, so confirming must give the port message and
        // must not add a unit.
        QTest::keyClicks(form->portName(), QStringLiteral("99999"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("confirmButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(app.toastText(), QStringLiteral("The port is not valid"));
        QVERIFY(app.shot(QStringLiteral("form-en.png")));
        // Cancel pops the form, and QTRY waits until the pop has finished.
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(app.navigation()->topViewController(), app.list());

        // Row 0 is the only unit, so tapping it pushes that unit's panel, which then tries the
        // closed port.
        app.tapRow(0);
        auto *panel = qobject_cast<control::ControlDeviceViewController *>(
            app.navigation()->topViewController());
        QVERIFY(panel);
        QCOMPARE(panel->navigationItem()->title(), QStringLiteral("Unit control"));
        QCOMPARE(panel->Btn6()->text(), QStringLiteral("On"));
        QCOMPARE(panel->coldBtn2()->text(), QStringLiteral("Cool"));
        // QTRY is needed because the offline text appears only after the connection attempt fails.
        QTRY_COMPARE(panel->settingTempLabel()->text(), QStringLiteral("Unit offline"));
        QCOMPARE(app.toastText(), QStringLiteral("Could not connect to the gateway"));
        // The form's message has gone by the time the picture is taken.
        const auto formMessageShown = [&app] {
            // Several HUDs can be on the window at once, so each one is searched for the form's
            // old message, which would otherwise show up in panel-en.png.
            for (auto *hud : overlay::LumoProgressHUD::allHUDsForView(app.window())) {
                if (hud->label()->text() == QStringLiteral("The port is not valid"))
                    return true;
            }
            return false;
        };
        // The default QTRY timeout is 5 s; 10 s gives the earlier toast time to go away.
        QTRY_VERIFY_WITH_TIMEOUT(!formMessageShown(), 10000);
        QVERIFY(app.shot(QStringLiteral("panel-en.png")));

        // A tap while nothing answers (no checksum service here either): how long it is tried,
        // then that it was dropped.
        const auto details = [&app] {
            // With no HUD, details() returns an empty string, so startsWith stays false and QTRY
            // keeps polling.
            auto *hud = overlay::LumoProgressHUD::HUDForView(app.window());
            return hud ? hud->detailsLabelText() : QString();
        };
        testing::AppUnderTest::tap(panel->Btn6());
        QTRY_VERIFY2(details().startsWith(QStringLiteral(
                         "The checksum service cannot be reached; it will be tried again for ")),
                     qPrintable(details()));
        // This toast comes only once the 2 s command lifetime set in the start hook has run out.
        QTRY_COMPARE(app.toastText(), QStringLiteral("Command not carried out"));
        QCOMPARE(details(), QStringLiteral("Power On: the unit did not answer"));
    }

    // Nothing in this test listens on port 9094; only texts and the stored schedule row are
    // checked.
    void schedulesSpeakEnglish() {
        auto unit = std::make_shared<registry::Device>();
        unit->setDeviceName(QStringLiteral("Living room"));
        unit->setIp(QStringLiteral("127.0.0.1"));
        unit->setPort(9094);
        unit->setStation(QStringLiteral("01"));
        unit->setEUI(QStringLiteral("0006F000A9730100"));
        testing::AppUnderTest app;
        app.start({unit});
        app.list()->showSchedulesOfDevice(unit);
        auto *screen = qobject_cast<schedule::ui::ScheduleViewController *>(
            app.navigation()->topViewController());
        QVERIFY(screen);
        QCOMPARE(screen->navigationItem()->title(), QStringLiteral("Schedules"));
        QCOMPARE(screen->agentNoticeLabel()->text(),
                 QStringLiteral("Schedules need splitac-agent running: systemctl --user enable "
                                "--now splitac-agent"));
        QCOMPARE(screen->emptyLabel()->text(),
                 QStringLiteral("No schedules yet; add one with + at the top right"));

        testing::AppUnderTest::tap(screen->addButton());
        auto *form = qobject_cast<schedule::ui::ScheduleFormController *>(
            app.navigation()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->navigationItem()->title(), QStringLiteral("Add schedule"));
        QCOMPARE(form->dayButtons()[0]->text(), QStringLiteral("Mon"));
        // The day buttons show a short label but carry the full day as their accessible name;
        // index 6 is the last of the seven, counting from Monday at index 0.
        QCOMPARE(form->dayButtons()[6]->accessibleName(), QStringLiteral("Sunday"));
        QCOMPARE(form->powerBox()->itemText(0), QStringLiteral("Unchanged"));
        QCOMPARE(form->speedBox()->itemText(4), QStringLiteral("High fan"));
        // Saving with no day chosen is refused with a toast, and the form stays on top.
        testing::AppUnderTest::tap(form->saveButton());
        QTRY_COMPARE(app.toastText(), QStringLiteral("Choose at least one day"));
        // Monday, power index 1 and mode index 2 give the row texts "Mon" and "On · Cool" checked
        // below.
        testing::AppUnderTest::tap(form->dayButtons()[0]);
        form->powerBox()->setCurrentIndex(1);
        form->modeBox()->setCurrentIndex(2);
        QVERIFY(app.shot(QStringLiteral("schedule-form-en.png")));
        testing::AppUnderTest::tap(form->saveButton());
        // A valid save pops back to the schedules screen, which then holds one row.
        QTRY_COMPARE(app.navigation()->topViewController(), screen);
        auto *row = static_cast<schedule::ui::ScheduleEntryCell *>(screen->tableView()->cellAt(0));
        QVERIFY(row);
        QCOMPARE(row->daysLabel()->text(), QStringLiteral("Mon"));
        QCOMPARE(row->settingsLabel()->text(), QStringLiteral("On · Cool"));
        QCOMPARE(row->lastRunLabel()->text(), QStringLiteral("Not run yet"));
        // The next run depends on the clock, so only its prefix is checked.
        QVERIFY(row->nextRunLabel()->text().startsWith(QStringLiteral("Next ")));
        QCOMPARE(row->enabledButton()->text(), QStringLiteral("On"));
        QCOMPARE(row->deleteButton()->text(), QStringLiteral("Delete"));
        QVERIFY(app.shot(QStringLiteral("schedule-en.png")));
    }
};

QTEST_MAIN(TestEnglishUi)
#include "tst_EnglishUi.moc"
