/*
 * Builds a FileStamp from a single stat of the file's path.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace splitac::platform {

FileStamp FileStamp::of(const QString &filePath) {
    struct stat status {};
    // Any stat failure, a missing file included, yields the default stamp: exists false and size
    // -1.
    if (::stat(QFile::encodeName(filePath).constData(), &status) != 0)
        return {};
    return {true, quint64(status.st_ino),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            qint64(status.st_size)};
}

} // namespace splitac::platform
