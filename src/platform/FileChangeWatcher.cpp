#include "platform/FileChangeWatcher.h"

#include <QFileInfo>

namespace splitac::platform {

namespace {

// Long enough to take in the steps of one save (temporary file, write, rename) as one change.
constexpr std::chrono::milliseconds SettleTime{50};

} // namespace

FileChangeWatcher::FileChangeWatcher(QString filePath, QObject *parent)
    : QObject(parent)
    , filePath_(QFileInfo(filePath).absoluteFilePath()) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleTime);
    connect(&settle_, &QTimer::timeout, this, &FileChangeWatcher::changed);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileChangeWatcher::noticed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileChangeWatcher::noticed);
    watch();
}

void FileChangeWatcher::watch() {
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher_.addPath(folder);
    // The watch may still be on the file that a rename replaced: watch the one there now.
    if (watcher_.files().contains(filePath_))
        watcher_.removePath(filePath_);
    if (QFileInfo::exists(filePath_))
        watcher_.addPath(filePath_);
}

void FileChangeWatcher::noticed() {
    watch();
    settle_.start();
}

} // namespace splitac::platform
