/*
 * Tests that FileChangeWatcher emits changed for each write to its path. The file may be replaced
 * by an atomic save, truncated and rewritten in place, or created only after the watcher was
 * built. The write helper uses QSaveFile, which writes a temporary file and renames it over the
 * target on commit, or a plain truncating QFile. The data-driven slot carries the write mode as an
 * int column and converts it back with Write(how).
 */
#include "platform/FileChangeWatcher.h"

#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using splitac::platform::FileChangeWatcher;

namespace {

enum class Write { AtomicSave, InPlace };

// Returns true only if the open, the full write and, for AtomicSave, the commit all succeed.
bool write(const QString &path, Write how, const QByteArray &bytes) {
    if (how == Write::AtomicSave) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.commit();
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TestFileChangeWatcher : public QObject {
    Q_OBJECT
private slots:
    void everyWriteOfTheFileIsReported_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("existsAtFirst");
        QTest::newRow("replaced by renames (atomic saves)") << int(Write::AtomicSave) << true;
        QTest::newRow("written in place") << int(Write::InPlace) << true;
        QTest::newRow("made after the watch began") << int(Write::AtomicSave) << false;
    }
    void everyWriteOfTheFileIsReported() {
        QFETCH(int, how);
        QFETCH(bool, existsAtFirst);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        // Without this the watch starts on a path that does not exist yet.
        if (existsAtFirst)
            QVERIFY(write(path, Write::AtomicSave, "{}"));
        FileChangeWatcher watcher(path);
        QSignalSpy changed(&watcher, &FileChangeWatcher::changed);
        // Each write after the last one was reported, as another program's saves come.
        for (int round = 1; round <= 3; ++round) {
            // Only an increase over this round's starting count is required, so several signals
            // for one write still pass.
            const qsizetype before = changed.count();
            QVERIFY(write(path, Write(how), QByteArray::number(round)));
            QTRY_VERIFY(changed.count() > before);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileChangeWatcher)
#include "tst_FileChangeWatcher.moc"
