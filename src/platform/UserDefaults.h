#pragma once

#include "platform/Error.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace splitac::platform {

// The per-user key-value store: one JSON object in one file, read once, written whole and
// atomically on synchronize(). Values are JSON so 64-bit integers keep their exact value.
class UserDefaults final {
public:
    // Where the user's store lives: $XDG_CONFIG_HOME/splitac/defaults.json.
    static QString standardFilePath();

    enum class Access {
        ReadWrite, // the owner's store: a damaged file is moved aside, synchronize() writes
        ReadOnly   // a look at the file as it is: nothing on disk is moved or written
    };

    explicit UserDefaults(QString filePath, Access access = Access::ReadWrite);
    Q_DISABLE_COPY_MOVE(UserDefaults)

    const QString &filePath() const { return filePath_; }

    std::optional<nlohmann::json> objectForKey(const QString &key);
    void setObject(const QString &key, nlohmann::json value);
    void removeObjectForKey(const QString &key);

    // Forgets the values in memory (and why the file could not be used): the next access reads
    // the file again as it is now, as another program may have written it.
    void reload();

    // Writes every value to disk at once. On failure the file on disk is left as it was and the
    // values stay changed in memory.
    Error synchronize();

    // Set when the file existed but could not be used. A file that is not a JSON object (or nests
    // absurdly deep, or is a folder) has been moved aside (a read-only store leaves it) and the
    // store started empty; a file that cannot be opened stays where it is and every later
    // synchronize() refuses to write.
    const Error &loadError() const { return loadError_; }

    // Moves the current file aside as "<file>.corrupt-<time>" (for a value that a caller could not
    // decode) and empties the store. Returns the new path, or an error if it could not be moved
    // (a read-only store never moves it).
    std::optional<QString> moveFileAside(Error *error = nullptr);

    static const QString ErrorDomain;
    enum ErrorCode { ReadFailed = 1, WriteFailed = 2, CorruptFile = 3 };

private:
    void loadIfNeeded();
    void setCorruptLoadError();

    QString filePath_;
    Access access_ = Access::ReadWrite;
    bool loaded_ = false;
    nlohmann::json values_ = nlohmann::json::object();
    Error loadError_;
    // A file that could not be read, or a corrupt one that could not be moved aside, must not be
    // overwritten by later writes.
    bool fileProtected_ = false;
};

} // namespace splitac::platform
