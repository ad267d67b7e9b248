#pragma once

#include <QString>
#include <QtGlobal>

namespace splitac::platform {

// What tells whether a file changed since it was last read, for a reader that looks often and
// reads only on a change: its inode (an atomic save renames a new file over the old one), its
// modification time to the nanosecond and its size, so two writes within one millisecond still
// differ. A missing file has a stamp of its own.
struct FileStamp {
    bool exists = false;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = -1;

    bool operator==(const FileStamp &other) const = default;

    // The file's stamp now (one stat).
    static FileStamp of(const QString &filePath);
};

} // namespace splitac::platform
