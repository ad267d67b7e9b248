#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace splitac::platform {

// User-info key of the human-readable text of an error.
inline const QString NSLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
// User-info key of the error that caused this one (a QVariant holding an Error).
inline const QString NSUnderlyingErrorKey = QStringLiteral("NSUnderlyingError");

// An error as a value: a domain, a signed code and a user-info map. A default-constructed Error
// is the null error ("no error").
class Error final {
public:
    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    // The common case: domain, code, description and optionally the error that caused it.
    static Error make(const QString &domain, qint64 code, const QString &description,
                      const std::optional<Error> &underlying = std::nullopt);

    bool isNull() const { return domain_.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    const QString &domain() const { return domain_; }
    qint64 code() const { return code_; }
    const QVariantMap &userInfo() const { return userInfo_; }

    // The NSLocalizedDescriptionKey entry, or a generic text naming domain and code.
    QString localizedDescription() const;
    std::optional<Error> underlyingError() const;

    // A copy with one more user-info entry.
    Error withUserInfo(const QString &key, const QVariant &value) const;

    bool operator==(const Error &other) const;

private:
    QString domain_;
    qint64 code_ = 0;
    QVariantMap userInfo_;
};

} // namespace splitac::platform

Q_DECLARE_METATYPE(splitac::platform::Error)
