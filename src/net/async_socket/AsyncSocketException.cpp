/*
 * Wraps a QString reason in a std::runtime_error, converting it to the standard string that what()
 * returns and back again.
 */
#include "net/async_socket/AsyncSocketException.h"

namespace splitac::net {

AsyncSocketException::AsyncSocketException(const QString &reason)
    : std::runtime_error(reason.toStdString()) {}

QString AsyncSocketException::name() {
    return QStringLiteral("AsyncSocketException");
}

QString AsyncSocketException::reason() const {
    return QString::fromStdString(what());
}

} // namespace splitac::net
