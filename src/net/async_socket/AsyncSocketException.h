#pragma once

#include <QString>

#include <stdexcept>

namespace splitac::net {

// Raised synchronously when the socket is misused (connect without a delegate, connect while
// connected, use from the wrong thread). Never thrown across a callback.
class AsyncSocketException final : public std::runtime_error {
public:
    explicit AsyncSocketException(const QString &reason);

    // Always "AsyncSocketException".
    static QString name();
    QString reason() const;
};

} // namespace splitac::net
