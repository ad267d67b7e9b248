/*
 * Builds error values, reads their description and underlying error from the user info, and
 * compares them.
 */
#include "platform/Error.h"

namespace splitac::platform {

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : domain_(std::move(domain))
    , code_(code)
    , userInfo_(std::move(userInfo)) {}

Error Error::make(const QString &domain, qint64 code, const QString &description,
                  const std::optional<Error> &underlying) {
    QVariantMap info{{NSLocalizedDescriptionKey, description}};
    // A null underlying error is not stored, so underlyingError() later returns none.
    if (underlying && !underlying->isNull())
        info.insert(NSUnderlyingErrorKey, QVariant::fromValue(*underlying));
    return Error(domain, code, info);
}

QString Error::localizedDescription() const {
    const QVariant text = userInfo_.value(NSLocalizedDescriptionKey);
    if (text.isValid())
        return text.toString();
    // The fallback text names the domain and code, for example a FileLockErrorDomain error with
    // code 2.
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)")
        .arg(domain_)
        .arg(code_);
}

std::optional<Error> Error::underlyingError() const {
    const QVariant value = userInfo_.value(NSUnderlyingErrorKey);
    if (!value.canConvert<Error>())
        return std::nullopt;
    return value.value<Error>();
}

Error Error::withUserInfo(const QString &key, const QVariant &value) const {
    Error copy = *this;
    copy.userInfo_.insert(key, value);
    return copy;
}

// Equality looks at domain, code and description only; any other user-info entries are ignored.
bool Error::operator==(const Error &other) const {
    return domain_ == other.domain_ && code_ == other.code_ &&
           localizedDescription() == other.localizedDescription();
}

} // namespace splitac::platform
