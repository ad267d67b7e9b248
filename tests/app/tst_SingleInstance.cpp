#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace splitac;

namespace {

const QString Program = QStringLiteral(SPLITAC_PROGRAM);

// A run of the program that ends with the test at the latest.
class ProgramRun final : public QProcess {
public:
    ~ProgramRun() override {
        if (state() != NotRunning) {
            kill();
            waitForFinished(10000);
        }
    }
};

// The process named in a lock file, or 0 when there is none.
qint64 lockHolder(const QString &lockFilePath) {
    QLockFile probe(lockFilePath);
    qint64 pid = 0;
    QString host;
    QString application;
    return probe.getLockInfo(&pid, &host, &application) ? pid : 0;
}

QString lockFileIn(const QTemporaryDir &dir) {
    return dir.filePath(QStringLiteral("splitac.lock"));
}

// Starts the program on a config folder and waits until it holds that folder's list.
bool startHolding(ProgramRun &program, const QTemporaryDir &dir) {
    program.start(Program, {QStringLiteral("--config-dir"), dir.path()});
    if (!program.waitForStarted(10000))
        return false;
    return QTest::qWaitFor([&] { return lockHolder(lockFileIn(dir)) == program.processId(); },
                           30000);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void aSecondStartBringsTheFirstWindowToTheFront() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The first app, here in the test, wired as main() wires it.
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        app::AppDelegate delegate(defaults);
        delegate.setProbesNetwork(false);
        app::SingleInstance instance(dir.path());
        QCOMPARE(instance.claim(), app::SingleInstance::Claim::Holder);
        QVERIFY(delegate.applicationDidFinishLaunching());
        connect(&instance, &app::SingleInstance::showRequested, delegate.window(),
                &platform::ui::Window::bringToFront);
        QSignalSpy showRequested(&instance, &app::SingleInstance::showRequested);

        // The user minimised it and works in another window.
        platform::ui::Window *window = delegate.window();
        window->showMinimized();
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(elsewhere.isActiveWindow());
        QVERIFY(window->isMinimized());

        ProgramRun second;
        second.start(Program, {QStringLiteral("--config-dir"), dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        QCOMPARE(out.count(QLatin1Char('\n')), 1);
        QVERIFY2(out.contains(QStringLiteral("already running")) && out.contains(dir.path()),
                 qPrintable(out));

        QCOMPARE(showRequested.count(), 1);
        QTRY_VERIFY(window->isActiveWindow());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        // The first app still holds the list.
        QCOMPARE(lockHolder(lockFileIn(dir)), QCoreApplication::applicationPid());
    }

    void aStaleLockIsTakenOver_data() {
        QTest::addColumn<bool>("crashed"); // else: the lock names a live splitac of another list
        QTest::newRow("left by an app that was killed") << true;
        QTest::newRow("naming a process id that another splitac has now") << false;
    }
    void aStaleLockIsTakenOver() {
        QFETCH(bool, crashed);
        QTemporaryDir dir;
        QTemporaryDir otherList;
        QVERIFY(dir.isValid() && otherList.isValid());
        ProgramRun previous;
        if (crashed) {
            // It leaves its lock file and its server's socket behind.
            QVERIFY(startHolding(previous, dir));
            previous.kill();
            QVERIFY(previous.waitForFinished(10000));
            QVERIFY(QFile::exists(lockFileIn(dir)));
        } else {
            // A live process of the same name behind the lock's process id, holding nothing here.
            QVERIFY(startHolding(previous, otherList));
            QFile lock(lockFileIn(dir));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(previous.processId()) + "\nsplitac\n" +
                       QSysInfo::machineHostName().toUtf8() + '\n');
        }

        ProgramRun next;
        QVERIFY(startHolding(next, dir));
        QCOMPARE(next.state(), QProcess::Running);
        // It answers a later start as the holder of the list.
        app::SingleInstance later(dir.path());
        QCOMPARE(later.claim(), app::SingleInstance::Claim::HandedOver);
        QCOMPARE(next.state(), QProcess::Running);
    }

    void aHolderThatDoesNotAnswerKeepsTheList() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This test process holds the lock and has no server: a hung app, as far as a start sees.
        QLockFile held(lockFileIn(dir));
        held.setStaleLockTime(0);
        QVERIFY(held.tryLock(0));

        ProgramRun second;
        second.start(Program, {QStringLiteral("--config-dir"), dir.path()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        const QString err = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())) &&
                err.contains(QStringLiteral("does not answer")),
            qPrintable(err));
        QVERIFY(held.isLocked());
        QCOMPARE(lockHolder(lockFileIn(dir)), QCoreApplication::applicationPid());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
