/*
 * Tests UserDefaults, a JSON key-value store backed by one file. Values set in memory reach disk
 * on synchronize, which returns an error value that tests as false on success. Load problems are
 * reported through loadError with the codes CorruptFile or ReadFailed. A corrupt file, or a folder
 * in its place, is expected to be renamed to a defaults.json.corrupt-* sibling, while an
 * unreadable file is left where it is and later writes must not replace it. ReadOnly access is
 * checked to neither move nor write anything.
 */
#include "platform/UserDefaults.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using splitac::platform::UserDefaults;

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    // Yields an empty array when the file cannot be opened, so comparisons against expected
    // content then fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void valuesSurviveANewInstanceExactly() {
        QTemporaryDir dir;
        // The sub folder does not exist yet, so saving must create it.
        const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
        {
            UserDefaults defaults(path);
            QVERIFY(!defaults.objectForKey(QStringLiteral("devices")));
            // The int64 minimum and the uint64 maximum check that integers round-trip through the
            // file without losing sign or precision.
            defaults.setObject(QStringLiteral("big"),
                               nlohmann::json(std::int64_t(-9223372036854775807LL - 1)));
            defaults.setObject(QStringLiteral("ubig"),
                               nlohmann::json(std::uint64_t(18446744073709551615ULL)));
            defaults.setObject(QStringLiteral("gone"), nlohmann::json("x"));
            defaults.removeObjectForKey(QStringLiteral("gone"));
            QVERIFY(!defaults.synchronize());
        }
        UserDefaults again(path);
        QCOMPARE(again.objectForKey(QStringLiteral("big"))->get<std::int64_t>(),
                 std::numeric_limits<std::int64_t>::min());
        QCOMPARE(again.objectForKey(QStringLiteral("ubig"))->get<std::uint64_t>(),
                 std::numeric_limits<std::uint64_t>::max());
        QVERIFY(!again.objectForKey(QStringLiteral("gone")));
        QVERIFY(!again.loadError());
    }

    void unreadableFileIsMovedAsideNotOverwritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(path, "{ this is not json");
        UserDefaults defaults(path);
        QVERIFY(!defaults.objectForKey(QStringLiteral("devices")));
        QCOMPARE(defaults.loadError().code(), qint64(UserDefaults::CorruptFile));
        // The damaged file is expected to be renamed, not deleted: the original path is gone, and
        // exactly one corrupt-* entry holds the same bytes.
        QVERIFY(!QFile::exists(path));
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), QByteArray("{ this is not json"));

        defaults.setObject(QStringLiteral("devices"), nlohmann::json::array());
        QVERIFY(!defaults.synchronize());
        // Saving then makes a new file at path and leaves the moved-aside copy byte for byte as it
        // was.
        QCOMPARE(readAll(dir.filePath(aside.first())), QByteArray("{ this is not json"));
    }

    void otherDamageIsMovedAsideToo_data() {
        QTest::addColumn<QByteArray>("content"); // empty: a folder where the file should be
        // 200000 opening and 200000 closing brackets form syntactically valid but very deep JSON;
        // like the 100-deep objects row, it is expected to count as corrupt.
        const int depth = 200000;
        QTest::newRow("arrays nested 200000 deep") << QByteArray("{\"devices\": ") +
                                                          QByteArray(depth, '[') +
                                                          QByteArray(depth, ']') + QByteArray("}");
        QTest::newRow("objects nested 100 deep")
            << QByteArray("{\"devices\": ") + QByteArray("{\"a\":").repeated(100) +
                   QByteArray("1") + QByteArray(100, '}') + QByteArray("}");
        // Empty content makes the test create a folder named defaults.json with a subfolder
        // inside, so the move must handle directories too.
        QTest::newRow("a folder in its place") << QByteArray();
    }
    void otherDamageIsMovedAsideToo() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        if (content.isEmpty())
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        else
            writeFile(path, content);

        UserDefaults defaults(path);
        QVERIFY(!defaults.objectForKey(QStringLiteral("devices")));
        QCOMPARE(defaults.loadError().code(), qint64(UserDefaults::CorruptFile));
        // Dirs is included so that a folder moved aside is found, as well as a file.
        const QStringList aside = QDir(dir.path())
                                      .entryList({QStringLiteral("defaults.json.corrupt-*")},
                                                 QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        const QString kept = dir.filePath(aside.first());
        if (content.isEmpty())
            QVERIFY(QFileInfo(kept + QStringLiteral("/inside")).isDir());
        else
            QCOMPARE(readAll(kept), content);

        // The next write makes a fresh file and leaves the damaged one alone.
        defaults.setObject(QStringLiteral("devices"), nlohmann::json::array());
        QVERIFY(!defaults.synchronize());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(UserDefaults(path).objectForKey(QStringLiteral("devices")));
        if (!content.isEmpty())
            QCOMPARE(readAll(kept), content);
    }

    void deepButSensibleFilesLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        // Brackets inside texts are not nesting.
        writeFile(path, QByteArray("{\"a\": [[[[[[1]]]]]], \"b\": \"") + QByteArray(5000, '[') +
                            QByteArray("\\\"[\"}"));
        UserDefaults defaults(path);
        QVERIFY(!defaults.loadError());
        QCOMPARE(defaults.objectForKey(QStringLiteral("b"))->get<std::string>().size(), 5002u);
    }

    void aFileThatCannotBeReadIsNeverWrittenOver_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to itself") << true;
        QTest::newRow("no read permission") << false;
    }
    void aFileThatCannotBeReadIsNeverWrittenOver() {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        if (link) {
            // A link that points to itself cannot be opened, which gives ReadFailed rather than
            // CorruptFile.
            QVERIFY(QFile::link(path, path));
        } else {
            // Root ignores permission bits and would read the file anyway.
            if (geteuid() == 0)
                QSKIP("root reads every file");
            writeFile(path, "{\"devices\": \"precious\"}");
            // Only the owner's write permission remains, so reading fails while writing would
            // still succeed; synchronize is nonetheless expected to refuse.
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        }
        UserDefaults defaults(path);
        QVERIFY(!defaults.objectForKey(QStringLiteral("devices")));
        QCOMPARE(defaults.loadError().code(), qint64(UserDefaults::ReadFailed));
        QVERIFY(defaults.loadError().localizedDescription().contains(path));

        defaults.setObject(QStringLiteral("devices"), nlohmann::json::array());
        const auto error = defaults.synchronize();
        QCOMPARE(error.code(), qint64(UserDefaults::WriteFailed));
        QVERIFY(error.localizedDescription().startsWith(QStringLiteral("保存失败")));
        if (link) {
            // The self-link is expected to survive the failed save rather than be replaced by a
            // regular file.
            QCOMPARE(QFileInfo(path).symLinkTarget(), path);
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(readAll(path), QByteArray("{\"devices\": \"precious\"}"));
        }
    }

    void aReadOnlyLookLeavesADamagedFileAsItIs() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(path, "{\"devices\": [ half written");
        // Opens the same damaged file as the corrupt case, but with ReadOnly access.
        UserDefaults look(path, UserDefaults::Access::ReadOnly);
        QVERIFY(!look.objectForKey(QStringLiteral("devices")));
        QCOMPARE(look.loadError().code(), qint64(UserDefaults::CorruptFile));
        // An explicit request to move the file aside is also expected not to act here; the
        // directory listing below confirms that no corrupt-* entry appears.
        QVERIFY(!look.moveFileAside());
        look.setObject(QStringLiteral("devices"), nlohmann::json::array());
        QCOMPARE(look.synchronize().code(), qint64(UserDefaults::WriteFailed));
        QCOMPARE(readAll(path), QByteArray("{\"devices\": [ half written"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.json"});
    }

    void reloadReadsWhatAnotherProgramStored() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults mine(path);
        mine.setObject(QStringLiteral("k"), nlohmann::json(1));
        QVERIFY(!mine.synchronize());
        UserDefaults other(path);
        other.setObject(QStringLiteral("k"), nlohmann::json(2));
        QVERIFY(!other.synchronize());

        // mine read the file only once, at construction, so it does not see other's save until
        // reload.
        QCOMPARE(mine.objectForKey(QStringLiteral("k"))->get<int>(), 1); // read once
        mine.reload();
        QCOMPARE(mine.objectForKey(QStringLiteral("k"))->get<int>(), 2);
    }

    void failedWriteKeepsThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        defaults.setObject(QStringLiteral("k"), nlohmann::json(1));
        QVERIFY(!defaults.synchronize());
        const QByteArray before = readAll(path);

        // ReadOnlyFolder keeps the directory unwritable while it exists; the test is skipped when
        // that cannot be arranged.
        splitac::testing::ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.isReadOnly())
            QSKIP("cannot make a folder read-only here (no chattr and running as root)");
        defaults.setObject(QStringLiteral("k"), nlohmann::json(2));
        const auto error = defaults.synchronize();
        QVERIFY(error);
        QCOMPARE(error.code(), qint64(UserDefaults::WriteFailed));
        QVERIFY(error.localizedDescription().startsWith(QStringLiteral("保存失败")));
        // The file on disk keeps the bytes from the last successful save.
        QCOMPARE(readAll(path), before);
        QCOMPARE(defaults.objectForKey(QStringLiteral("k"))->get<int>(),
                 2); // memory keeps the change
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
