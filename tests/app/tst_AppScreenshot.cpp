#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;

// Launches the app as main() does over an empty config folder and saves what the window shows
// to the build folder (list-screen.png) for a person to look at.
class TestAppScreenshot : public QObject {
    Q_OBJECT
private slots:
    void firstLaunchShowsTheSeedRowUnderTheTitleBar() {
        QTemporaryDir dir;
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        app::AppDelegate delegate(defaults);
        QVERIFY(delegate.applicationDidFinishLaunching());
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        QCOMPARE(delegate.window()->size(), platform::ui::Window::PhoneSize);

        const QImage shot = delegate.window()->grab().toImage();
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("list-screen.png"));
        QVERIFY(shot.save(path));
        qInfo("screenshot: %s", qPrintable(path));

        // The bar is the drawn blue background; the list below is the (234, 234, 234) grey with a
        // white row card.
        const QColor bar = shot.pixelColor(60, 5);
        QVERIFY2(bar.blue() > 180 && bar.red() < 120, qPrintable(bar.name()));
        QCOMPARE(shot.pixelColor(5, 400), QColor(234, 234, 234));
        QCOMPARE(shot.pixelColor(200, 44 + 6 + 6 + 4), QColor(Qt::white));

        // The delete confirmation slides up from the bottom over a dimmed screen.
        auto *row = static_cast<registry::DeviceTableViewCell *>(
            delegate.listScreen()->tableView()->cellAt(0));
        row->delectBtn()->click();
        auto *sheet = qobject_cast<platform::ui::AlertController *>(
            delegate.listScreen()->presentedViewController());
        QVERIFY(sheet);
        QCoreApplication::processEvents();
        const QImage withSheet = delegate.window()->grab().toImage();
        QVERIFY(withSheet.save(QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("delete-sheet.png"))));
        QVERIFY(withSheet.pixelColor(5, 400).lightness() < 234);     // dimmed
        QCOMPARE(withSheet.pixelColor(187, 650), QColor(Qt::white)); // the sheet's panel
    }
};

QTEST_MAIN(TestAppScreenshot)
#include "tst_AppScreenshot.moc"
