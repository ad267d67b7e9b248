#include "platform/UserDefaults.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using splitac::platform::UserDefaults;

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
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
        const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
        {
            UserDefaults defaults(path);
            QVERIFY(!defaults.objectForKey(QStringLiteral("devices")));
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
        QVERIFY(!QFile::exists(path));
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), QByteArray("{ this is not json"));

        defaults.setObject(QStringLiteral("devices"), nlohmann::json::array());
        QVERIFY(!defaults.synchronize());
        QCOMPARE(readAll(dir.filePath(aside.first())), QByteArray("{ this is not json"));
    }

    void failedWriteKeepsThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        defaults.setObject(QStringLiteral("k"), nlohmann::json(1));
        QVERIFY(!defaults.synchronize());
        const QByteArray before = readAll(path);

        splitac::testing::ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.isReadOnly())
            QSKIP("cannot make a folder read-only here (no chattr and running as root)");
        defaults.setObject(QStringLiteral("k"), nlohmann::json(2));
        const auto error = defaults.synchronize();
        QVERIFY(error);
        QCOMPARE(error.code(), qint64(UserDefaults::WriteFailed));
        QVERIFY(error.localizedDescription().startsWith(QStringLiteral("保存失败")));
        QCOMPARE(readAll(path), before);
        QCOMPARE(defaults.objectForKey(QStringLiteral("k"))->get<int>(),
                 2); // memory keeps the change
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
