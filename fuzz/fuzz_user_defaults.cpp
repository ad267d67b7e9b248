// The user-defaults loader on arbitrary file bytes, through the device-list storage as the app
// loads it: the bytes are written to a file in a fresh folder and loaded. A file that cannot be
// used is moved aside whole (same bytes, nothing left at the old path) and the store starts
// empty; a usable one loads, saves and loads again to the same list.
#include "FuzzSupport.h"

#include "platform/UserDefaults.h"
#include "registry/DeviceListStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using splitac::platform::UserDefaults;
using splitac::registry::DeviceListStorage;

namespace {

QTemporaryDir *folder = nullptr;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    splitac::fuzz::ensureApplication();
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/splitac-fuzz-XXXXXX"));
    // libFuzzer ends with exit() when its time is up: remove the folder then.
    std::atexit([] {
        delete folder;
        folder = nullptr;
    });
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = splitac::fuzz::bytesOf(data, size);
    QDir dir(folder->path());
    // Start from an empty folder each time (moved-aside files of the last input included).
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    UserDefaults defaults(path);
    DeviceListStorage storage(defaults);
    const DeviceListStorage::LoadResult result = storage.load();
    switch (result.outcome) {
    case DeviceListStorage::LoadOutcome::Unreadable: {
        FUZZ_CHECK(!result.error.isNull() && result.devices.isEmpty());
        FUZZ_CHECK(!QFile::exists(path));
        const QStringList aside = dir.entryList({QStringLiteral("defaults.json.corrupt-*")});
        FUZZ_CHECK(aside.size() == 1);
        FUZZ_CHECK(readAll(dir.filePath(aside.first())) == bytes);
        FUZZ_CHECK(!defaults.objectForKey(DeviceListStorage::DevicesKey));
        break;
    }
    case DeviceListStorage::LoadOutcome::FirstRun:
        FUZZ_CHECK(result.error.isNull() && result.devices.isEmpty());
        FUZZ_CHECK(readAll(path) == bytes); // nothing written yet
        break;
    case DeviceListStorage::LoadOutcome::Loaded: {
        FUZZ_CHECK(result.error.isNull());
        FUZZ_CHECK(storage.save(result.devices).isNull());
        UserDefaults reloaded(path);
        const DeviceListStorage::LoadResult again = DeviceListStorage(reloaded).load();
        FUZZ_CHECK(again.outcome == DeviceListStorage::LoadOutcome::Loaded);
        FUZZ_CHECK(again.devices.size() == result.devices.size());
        for (qsizetype i = 0; i < again.devices.size(); ++i)
            FUZZ_CHECK(*again.devices.at(i) == *result.devices.at(i));
        break;
    }
    }
    return 0;
}
