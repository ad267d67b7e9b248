#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace splitac::platform {

// Tells when a file may have changed on disk, also when a program replaced it by renaming a new
// file over it (an atomic save), which a watch on the file alone stops seeing after the first
// time. The folder is watched too, so changes beside the file are reported as well: the listener
// compares what it reads. A burst of changes (a save makes several) is reported once.
class FileChangeWatcher final : public QObject {
    Q_OBJECT
public:
    explicit FileChangeWatcher(QString filePath, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(FileChangeWatcher)

    const QString &filePath() const { return filePath_; }

signals:
    void changed();

private:
    // Watches the file (again, after a rename replaced it) and its folder, when they exist.
    void watch();
    void noticed();

    QString filePath_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

} // namespace splitac::platform
