#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace splitac::testing {

// Makes a folder refuse new files and renames for the life of this object, also for root (where
// permission bits are ignored, the folder is made immutable with chattr). isReadOnly() tells
// whether that worked, so a test can skip with a reason instead of passing vacuously.
class ReadOnlyFolder final {
public:
    explicit ReadOnlyFolder(QString path)
        : path_(std::move(path)) {
        if (::geteuid() != 0) {
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
            mode_ = Mode::Permissions;
        } else if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) ==
                   0) {
            mode_ = Mode::Immutable;
        }
        QFile probe(QDir(path_).filePath(QStringLiteral(".probe")));
        readOnly_ = mode_ != Mode::None && !probe.open(QIODevice::WriteOnly);
        if (probe.isOpen()) {
            probe.close();
            probe.remove();
        }
    }
    ~ReadOnlyFolder() {
        if (mode_ == Mode::Immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        else if (mode_ == Mode::Permissions)
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return readOnly_; }

private:
    enum class Mode { None, Permissions, Immutable };
    QString path_;
    Mode mode_ = Mode::None;
    bool readOnly_ = false;
};

} // namespace splitac::testing
