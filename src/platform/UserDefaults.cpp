#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace splitac::platform {

const QString UserDefaults::ErrorDomain = QStringLiteral("UserDefaultsErrorDomain");

QString UserDefaults::standardFilePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/splitac/defaults.json");
}

UserDefaults::UserDefaults(QString filePath, Access access)
    : filePath_(std::move(filePath))
    , access_(access) {}

namespace {

// Why a file operation failed, in the app's own words (Qt's own texts would mix languages).
QString fileErrorText(const QFileDevice &file) {
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QCoreApplication::translate("UserDefaults", "没有权限");
    case QFileDevice::ResourceError:
        return QCoreApplication::translate("UserDefaults", "磁盘空间或系统资源不足");
    case QFileDevice::ReadError:
        return QCoreApplication::translate("UserDefaults", "读取失败");
    case QFileDevice::WriteError:
        return QCoreApplication::translate("UserDefaults", "写入失败");
    case QFileDevice::RenameError:
        return QCoreApplication::translate("UserDefaults", "无法替换原有文件");
    case QFileDevice::OpenError:
        return QCoreApplication::translate("UserDefaults", "无法打开文件");
    default:
        return QCoreApplication::translate("UserDefaults", "未知错误");
    }
}

// A device list is a handful of levels deep; anything far deeper is not ours, and parsing or
// copying it recursively could exhaust the stack.
constexpr int MaximumNestingDepth = 64;

// Whether the JSON text opens more than maxDepth arrays or objects at once. Brackets inside
// strings do not count; the text need not be valid JSON.
bool nestsDeeperThan(const QByteArray &text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

void UserDefaults::loadIfNeeded() {
    if (loaded_)
        return;
    loaded_ = true;
    const QFileInfo info(filePath_);
    if (!info.exists() && !info.isSymLink())
        return;
    // A folder in the file's place is as unusable as a damaged file: move it aside the same way.
    if (info.isDir()) {
        setCorruptLoadError();
        return;
    }
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file is there but we may not read it: its contents are unknown, so never write
        // over it.
        fileProtected_ = true;
        loadError_ =
            Error::make(ErrorDomain, ReadFailed,
                        QCoreApplication::translate("UserDefaults", "无法读取保存的数据: %1 (%2)")
                            .arg(fileErrorText(file), filePath_));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (!nestsDeeperThan(bytes, MaximumNestingDepth)) {
        nlohmann::json parsed = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr,
                                                      /*allow_exceptions=*/false);
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
    }
    setCorruptLoadError();
}

void UserDefaults::setCorruptLoadError() {
    if (access_ == Access::ReadOnly) {
        // Only looking: the file stays as it is, for its owner to deal with.
        fileProtected_ = true;
        loadError_ = Error::make(
            ErrorDomain, CorruptFile,
            QCoreApplication::translate("UserDefaults", "保存的数据已损坏: %1").arg(filePath_));
        return;
    }
    Error moveError;
    const auto aside = moveFileAside(&moveError);
    loadError_ = Error::make(
        ErrorDomain, CorruptFile,
        aside
            ? QCoreApplication::translate("UserDefaults", "保存的数据已损坏,已移至 %1").arg(*aside)
            : QCoreApplication::translate("UserDefaults", "保存的数据已损坏: %1")
                  .arg(moveError.localizedDescription()));
}

std::optional<nlohmann::json> UserDefaults::objectForKey(const QString &key) {
    loadIfNeeded();
    const auto it = values_.find(key.toStdString());
    if (it == values_.end())
        return std::nullopt;
    return *it;
}

void UserDefaults::setObject(const QString &key, nlohmann::json value) {
    loadIfNeeded();
    values_[key.toStdString()] = std::move(value);
}

void UserDefaults::removeObjectForKey(const QString &key) {
    loadIfNeeded();
    values_.erase(key.toStdString());
}

void UserDefaults::reload() {
    loaded_ = false;
    values_ = nlohmann::json::object();
    loadError_ = {};
    fileProtected_ = false;
}

Error UserDefaults::synchronize() {
    loadIfNeeded();
    const auto fail = [this](const QString &why) {
        return Error::make(
            ErrorDomain, WriteFailed,
            QCoreApplication::translate("UserDefaults", "保存失败: %1 (%2)").arg(why, filePath_));
    };
    if (access_ == Access::ReadOnly)
        return fail(QCoreApplication::translate("UserDefaults", "只读打开,不写入"));
    if (fileProtected_)
        return fail(QCoreApplication::translate("UserDefaults", "原有文件无法读取或移走,未作改动"));
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath()))
        return fail(QCoreApplication::translate("UserDefaults", "无法创建文件夹"));
    // A read-only or full folder fails here or at commit(); either way the old file stays whole.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fileErrorText(file));
    const std::string text = values_.dump(2);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return fail(fileErrorText(file));
    if (!file.commit())
        return fail(fileErrorText(file));
    return {};
}

std::optional<QString> UserDefaults::moveFileAside(Error *error) {
    if (access_ == Access::ReadOnly) {
        if (error)
            *error =
                Error::make(ErrorDomain, WriteFailed,
                            QCoreApplication::translate("UserDefaults", "无法移走损坏的文件 %1")
                                .arg(filePath_));
        return std::nullopt;
    }
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    QString target = filePath_ + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFile::exists(target); ++n)
        target =
            filePath_ + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    values_ = nlohmann::json::object();
    loaded_ = true;
    // QDir::rename also moves a folder that sits where the file should be.
    if (!QDir().rename(filePath_, target)) {
        fileProtected_ = true;
        if (error)
            *error =
                Error::make(ErrorDomain, WriteFailed,
                            QCoreApplication::translate("UserDefaults", "无法移走损坏的文件 %1")
                                .arg(filePath_));
        return std::nullopt;
    }
    return target;
}

} // namespace splitac::platform
