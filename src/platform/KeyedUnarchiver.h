#pragma once

#include "platform/Error.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace splitac::platform {

// Reads the fields written by KeyedArchiver. A missing key reads as absent (null text, 0); a
// value of the wrong kind is recorded as an error, so a damaged archive is never half-trusted.
class KeyedUnarchiver final {
public:
    explicit KeyedUnarchiver(nlohmann::json fields);

    bool containsValueForKey(const QString &key) const;
    QString decodeObjectForKey(const QString &key);
    qint64 decodeInt64ForKey(const QString &key);
    // The number's value truncated to 32 bits, as a 32-bit reader of a wider number gets it.
    qint32 decodeInt32ForKey(const QString &key);

    const Error &error() const { return error_; }

    // The list stored by KeyedArchiver::archivedDataWithRootObject. T provides a static
    // archiveClassName() and a constructor T(KeyedUnarchiver &). Gives nothing, with *error set,
    // when the document is not such a list.
    template <class T>
    static std::optional<QList<std::shared_ptr<T>>>
    unarchiveObjectWithData(const nlohmann::json &data, Error *error) {
        const nlohmann::json *objects = rootObjects(data, error);
        if (!objects)
            return std::nullopt;
        QList<std::shared_ptr<T>> list;
        for (const nlohmann::json &object : *objects) {
            const nlohmann::json *fields = objectFields(object, T::archiveClassName(), error);
            if (!fields)
                return std::nullopt;
            KeyedUnarchiver coder(*fields);
            auto item = std::make_shared<T>(coder);
            if (coder.error()) {
                if (error)
                    *error = coder.error();
                return std::nullopt;
            }
            list.append(std::move(item));
        }
        return list;
    }

    static const QString ErrorDomain;
    enum ErrorCode { NotAnArchive = 1, WrongClass = 2, WrongValueType = 3 };

private:
    static const nlohmann::json *rootObjects(const nlohmann::json &data, Error *error);
    static const nlohmann::json *objectFields(const nlohmann::json &object, const char *className,
                                              Error *error);
    const nlohmann::json *field(const QString &key, const char *type);

    nlohmann::json fields_;
    Error error_;
};

} // namespace splitac::platform
