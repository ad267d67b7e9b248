#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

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

// A server of another program on the app's socket path: it answers every connection with
// `reply` (nothing when empty) and keeps what it was sent.
class PlantedServer final : public QObject {
public:
    PlantedServer(const QString &path, QByteArray reply)
        : reply_(std::move(reply)) {
        QLocalServer::removeServer(path);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *client = server_.nextPendingConnection()) {
                ++connections_;
                connect(client, &QLocalSocket::readyRead, client,
                        [this, client] { received_ += client->readAll(); });
                if (!reply_.isEmpty())
                    client->write(reply_);
            }
        });
        listening_ = server_.listen(path);
    }

    bool isListening() const { return listening_; }
    int connections() const { return connections_; }
    const QByteArray &received() const { return received_; }

private:
    QLocalServer server_;
    QByteArray reply_;
    QByteArray received_;
    int connections_ = 0;
    bool listening_ = false;
};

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

    // The socket lives where only the user can make one: in the runtime folder when that is the
    // user's own and closed to others, else in the config folder; never in a shared folder.
    void theSocketIsWhereOnlyTheUserCanReachIt_data() {
        QTest::addColumn<int>("runtimeMode"); // -1: no runtime folder named
        QTest::addColumn<bool>("inRuntimeFolder");
        QTest::newRow("private runtime folder") << 0700 << true;
        QTest::newRow("runtime folder others may enter") << 0755 << false;
        QTest::newRow("runtime folder others may write") << 0777 << false;
        QTest::newRow("no runtime folder") << -1 << false;
    }
    void theSocketIsWhereOnlyTheUserCanReachIt() {
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntimeFolder);
        QTemporaryDir dir;
        QTemporaryDir runtime;
        QVERIFY(dir.isValid() && runtime.isValid());
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&savedRuntime] {
            if (savedRuntime.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", savedRuntime);
        });
        if (runtimeMode < 0) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(runtimeMode)) ==
                    0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        }

        const QString path = app::SingleInstance::serverPathFor(dir.path());
        QVERIFY2(QFileInfo(path).isAbsolute(), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(inRuntimeFolder ? runtime.path() : dir.path()).canonicalFilePath());
        app::SingleInstance instance(dir.path());
        QCOMPARE(instance.claim(), app::SingleInstance::Claim::Holder);
        QVERIFY2(instance.message().isEmpty(), qPrintable(instance.message()));
        // The socket is there, for the user alone.
        const QFileInfo socket(path);
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // Another program listens on the socket's path while an app holds the list: a later start
    // tells it nothing, believes nothing it says, runs, and says why once.
    void aPlantedSocketDoesNotMakeAStartExit_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("it answers as the app would") << QByteArray("shown\n");
        QTest::newRow("it answers something else") << QByteArray("hello\n");
        QTest::newRow("it says nothing") << QByteArray();
    }
    void aPlantedSocketDoesNotMakeAStartExit() {
        QFETCH(QByteArray, reply);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ProgramRun first;
        QVERIFY(startHolding(first, dir));
        const QString path = app::SingleInstance::serverPathFor(dir.path());
        QTRY_VERIFY(QFileInfo::exists(path));
        // The app's socket taken away and another program's put in its place.
        PlantedServer planted(path, reply);
        QVERIFY(planted.isListening());

        ProgramRun second;
        second.start(Program, {QStringLiteral("--config-dir"), dir.path()});
        QVERIFY(second.waitForStarted(10000));
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(second.readAllStandardError()),
                                  err.contains(QLatin1String("starting anyway"))),
                                 30000);
        // One line of its own (Qt's offscreen platform may add its notes).
        QVERIFY2(err.count(QStringLiteral("splitac: ")) == 1, qPrintable(err));
        QVERIFY2(
            err.contains(path) &&
                err.contains(QStringLiteral("process %1 holds the list").arg(first.processId())),
            qPrintable(err));
        QCOMPARE(planted.connections(), 1);
        QVERIFY(planted.received().isEmpty());
        // It runs, as the app whose window the user asked for, and the first still holds the list.
        QTest::qWait(500);
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(lockHolder(lockFileIn(dir)), first.processId());
    }

    // A program that listened on the path before the first start is replaced by it, which says so,
    // and later starts then hand over to the app as usual.
    void aSocketTakenBeforeTheFirstStartIsReplaced() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = app::SingleInstance::serverPathFor(dir.path());
        PlantedServer planted(path, QByteArray("shown\n"));
        QVERIFY(planted.isListening());

        ProgramRun first;
        QVERIFY(startHolding(first, dir));
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(first.readAllStandardError()),
                                  err.contains(QLatin1String("answers there now"))),
                                 30000);
        QVERIFY2(err.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(err));
        app::SingleInstance later(dir.path());
        QCOMPARE(later.claim(), app::SingleInstance::Claim::HandedOver);
        QCOMPARE(first.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
