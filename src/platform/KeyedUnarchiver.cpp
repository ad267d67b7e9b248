/*
 * Checks and reads documents written by KeyedArchiver. rootObjects checks the outer list envelope,
 * objectFields checks each element's class tag, and a KeyedUnarchiver built on those fields
 * answers per-key decode calls through field(), which checks each entry's type tag. A failed
 * decode returns a null or zero result and keeps only the first error, which
 * unarchiveObjectWithData inspects after constructing each item.
 */
#include "platform/KeyedUnarchiver.h"

#include "platform/KeyedArchiver.h"

namespace splitac::platform {

const QString KeyedUnarchiver::ErrorDomain = QStringLiteral("KeyedUnarchiverErrorDomain");

namespace {

// The text at key of a JSON object, or "" when there is none (never throws on foreign data).
std::string textAt(const nlohmann::json &object, const char *key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    // A key whose value is present but not a string also yields the empty string instead of
    // throwing.
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// These are the three kinds KeyedArchiver writes for integers; any of them satisfies a request for
// a "number".
bool isNumberType(const std::string &type) {
    return type == "int64" || type == "uint64" || type == "int32";
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(nlohmann::json fields)
    : fields_(std::move(fields)) {}

bool KeyedUnarchiver::containsValueForKey(const QString &key) const {
    return fields_.is_object() && fields_.contains(key.toStdString());
}

// An absent key gives null with no error. Otherwise the entry needs a string type tag and a value:
// "number" accepts any integer tag with an integer value, and every other type needs an exact tag
// with a string value.
const nlohmann::json *KeyedUnarchiver::field(const QString &key, const char *type) {
    const auto it = fields_.find(key.toStdString());
    if (it == fields_.end())
        return nullptr;
    const nlohmann::json &entry = *it;
    const bool wellFormed = entry.is_object() && entry.contains("type") &&
                            entry["type"].is_string() && entry.contains("value");
    if (wellFormed) {
        const std::string stored = entry["type"].get<std::string>();
        const nlohmann::json &value = entry["value"];
        const bool wantNumber = std::string(type) == "number";
        if (wantNumber && isNumberType(stored) && value.is_number_integer())
            return &value;
        if (!wantNumber && stored == type && value.is_string())
            return &value;
    }
    // Only the first mismatch is kept, so the error names the earliest bad key; later decodes
    // still return their defaults.
    if (!error_)
        error_ =
            Error::make(ErrorDomain, WrongValueType,
                        QStringLiteral("The value for key \"%1\" has the wrong type.").arg(key));
    return nullptr;
}

QString KeyedUnarchiver::decodeObjectForKey(const QString &key) {
    const nlohmann::json *value = field(key, "text");
    return value ? QString::fromStdString(value->get<std::string>()) : QString();
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString &key) {
    const nlohmann::json *value = field(key, "number");
    if (!value)
        return 0;
    // An unsigned value above the int64 range wraps: 2^64-1 reads as -1.
    if (value->is_number_unsigned())
        return qint64(value->get<std::uint64_t>());
    return value->get<std::int64_t>();
}

qint32 KeyedUnarchiver::decodeInt32ForKey(const QString &key) {
    const nlohmann::json *value = field(key, "number");
    if (!value)
        return 0;
    // Keeps the low 32 bits: 4294967297 (2^32+1) gives 1, and -1 stays -1.
    if (value->is_number_unsigned())
        return qint32(quint32(value->get<std::uint64_t>()));
    return qint32(quint32(quint64(value->get<std::int64_t>())));
}

const nlohmann::json *KeyedUnarchiver::rootObjects(const nlohmann::json &data, Error *error) {
    // The envelope must match what wrapRootList writes: the archiver name, a root tagged NSArray,
    // and an objects array.
    const bool ok = data.is_object() && textAt(data, "$archiver") == KeyedArchiver::ArchiverName &&
                    data.contains("root") && data["root"].is_object() &&
                    textAt(data["root"], "$class") == "NSArray" &&
                    data["root"].contains("objects") && data["root"]["objects"].is_array();
    if (ok)
        return &data["root"]["objects"];
    if (error)
        *error = Error::make(ErrorDomain, NotAnArchive,
                             QStringLiteral("The data is not a keyed archive of a list."));
    return nullptr;
}

const nlohmann::json *KeyedUnarchiver::objectFields(const nlohmann::json &object,
                                                    const char *className, Error *error) {
    if (object.is_object() && textAt(object, "$class") == className && object.contains("fields") &&
        object["fields"].is_object())
        return &object["fields"];
    if (error)
        *error = Error::make(ErrorDomain, WrongClass,
                             QStringLiteral("The archive holds an object that is not a %1.")
                                 .arg(QString::fromLatin1(className)));
    return nullptr;
}

} // namespace splitac::platform
