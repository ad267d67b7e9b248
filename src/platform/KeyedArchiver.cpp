/*
 * Encodes typed fields into one JSON object per item and wraps the items into a tagged list
 * document: archivedDataWithRootObject calls wrapObject once per item, then wrapRootList once.
 */
#include "platform/KeyedArchiver.h"

namespace splitac::platform {

const char *const KeyedArchiver::ArchiverName = "splitac.KeyedArchiver";

void KeyedArchiver::encodeObject(const QString &value, const QString &key) {
    // Returning early also leaves any value already stored under this key untouched.
    if (value.isNull())
        return;
    fields_[key.toStdString()] = {{"type", "text"}, {"value", value.toStdString()}};
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key) {
    // Each encode overwrites an earlier entry with the same key; the type tag is what lets the
    // unarchiver accept the value as a number.
    fields_[key.toStdString()] = {{"type", "int64"}, {"value", std::int64_t(value)}};
}

void KeyedArchiver::encodeUInt64(quint64 value, const QString &key) {
    fields_[key.toStdString()] = {{"type", "uint64"}, {"value", std::uint64_t(value)}};
}

void KeyedArchiver::encodeInt32(qint32 value, const QString &key) {
    fields_[key.toStdString()] = {{"type", "int32"}, {"value", std::int32_t(value)}};
}

nlohmann::json KeyedArchiver::wrapObject(const char *className, const nlohmann::json &fields) {
    return {{"$class", className}, {"fields", fields}};
}

nlohmann::json KeyedArchiver::wrapRootList(nlohmann::json objects) {
    return {{"$archiver", ArchiverName},
            {"$version", Version},
            {"root", {{"$class", "NSArray"}, {"objects", std::move(objects)}}}};
}

} // namespace splitac::platform
