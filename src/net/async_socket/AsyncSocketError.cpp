/*
 * Converts three kinds of failure into platform::Error values or their (domain, code) form. The
 * socket's own codes get a fixed English text in AsyncSocketErrorDomain. A (domain, code) stream
 * error becomes an error named by its domain, with system text where the POSIX or resolver library
 * supplies one. A QTcpSocket error enum is first mapped onto such a pair, mostly POSIX errno
 * values. The pair that streamErrorFromSocketError returns is exactly the input
 * errorFromStreamError takes, so an orderly close yields (0, 0) and then a null error.
 */
#include "net/async_socket/AsyncSocketError.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace splitac::net {

using platform::Error;

// NoError returns a null error before any text is set; a code outside the listed cases leaves text
// empty and still yields an error with that code.
Error makeAsyncSocketError(AsyncSocketError code) {
    QString text;
    switch (code) {
    case AsyncSocketError::CFSocketError:
        text = QStringLiteral("General CFSocket error");
        break;
    case AsyncSocketError::NoError:
        return {};
    case AsyncSocketError::CanceledError:
        text = QStringLiteral("Connection canceled");
        break;
    case AsyncSocketError::ConnectTimeoutError:
        text = QStringLiteral("Attempt to connect to host timed out");
        break;
    case AsyncSocketError::ReadMaxedOutError:
        text = QStringLiteral("Read operation reached set maximum length");
        break;
    case AsyncSocketError::ReadTimeoutError:
        text = QStringLiteral("Read operation timed out");
        break;
    case AsyncSocketError::WriteTimeoutError:
        text = QStringLiteral("Write operation timed out");
        break;
    }
    return Error::make(AsyncSocketErrorDomain, qint64(code), text);
}

Error errorFromStreamError(StreamError streamError) {
    // Only (0, 0) is null: a pair such as (0, 5) reaches the None case and becomes an
    // unlisted-domain error with code 5.
    if (streamError.domain == 0 && streamError.code == 0)
        return {};
    const qint64 code = streamError.code;
    switch (StreamErrorDomain(streamError.domain)) {
    case StreamErrorDomain::POSIX:
        // The system's own text for the code ("Connection refused"), so a message built from
        // the description names the cause.
        return Error::make(NSPOSIXErrorDomain, code,
                           QString::fromLocal8Bit(std::strerror(int(code))));
    case StreamErrorDomain::OSStatus:
        return Error(NSOSStatusErrorDomain, code);
    case StreamErrorDomain::Mach:
        return Error(NSMachErrorDomain, code);
    case StreamErrorDomain::NetDB:
        // The resolver's own message for the code; HostNotFoundError, mapped to EAI_NONAME below,
        // arrives here.
        return Error::make(NetDBErrorDomain, code,
                           QString::fromLatin1(gai_strerror(int(streamError.code))));
    case StreamErrorDomain::NetServices:
        return Error(QStringLiteral("kCFStreamErrorDomainNetServices"), code);
    case StreamErrorDomain::SOCKS:
        return Error(QStringLiteral("kCFStreamErrorDomainSOCKS"), code);
    case StreamErrorDomain::SystemConfiguration:
        return Error(QStringLiteral("kCFStreamErrorDomainSystemConfiguration"), code);
    case StreamErrorDomain::SSL:
        return Error(QStringLiteral("kCFStreamErrorDomainSSL"), code);
    case StreamErrorDomain::None:
        break;
    }
    // Reached for None with a nonzero code and for any domain value not listed, such as the -1
    // that streamErrorFromSocketError returns for UnknownSocketError.
    return Error(QStringLiteral("CFStreamError (unlisted domain)"), code);
}

StreamError streamErrorFromSocketError(QAbstractSocket::SocketError error,
                                       const QString &errorString) {
    constexpr int posix = int(StreamErrorDomain::POSIX);
    switch (error) {
    // (0, 0), which errorFromStreamError turns into a null error, so the peer's close carries no
    // error.
    case QAbstractSocket::RemoteHostClosedError:
        return {};
    case QAbstractSocket::ConnectionRefusedError:
        return {posix, ECONNREFUSED};
    case QAbstractSocket::HostNotFoundError:
        // Qt folds every failed lookup into this one error; "no such name" is by far the most
        // common cause.
        return {int(StreamErrorDomain::NetDB), EAI_NONAME};
    case QAbstractSocket::SocketAccessError:
        return {posix, EACCES};
    case QAbstractSocket::SocketResourceError:
        return {posix, EMFILE};
    case QAbstractSocket::SocketTimeoutError:
        return {posix, ETIMEDOUT};
    case QAbstractSocket::DatagramTooLargeError:
        return {posix, EMSGSIZE};
    case QAbstractSocket::NetworkError:
        // Qt's message text decides between the two unreachable cases, case-insensitively, with
        // the network check first; any other text gives EIO.
        if (errorString.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive))
            return {posix, ENETUNREACH};
        if (errorString.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive))
            return {posix, EHOSTUNREACH};
        return {posix, EIO};
    case QAbstractSocket::AddressInUseError:
        return {posix, EADDRINUSE};
    case QAbstractSocket::SocketAddressNotAvailableError:
        return {posix, EADDRNOTAVAIL};
    case QAbstractSocket::UnsupportedSocketOperationError:
        return {posix, EOPNOTSUPP};
    case QAbstractSocket::UnfinishedSocketOperationError:
        return {posix, EINPROGRESS};
    case QAbstractSocket::TemporaryError:
        return {posix, EAGAIN};
    case QAbstractSocket::OperationError:
        return {posix, EINVAL};
    // These keep Qt's enum value as the code, not a SOCKS or SSL protocol number, so the domain
    // says only which family failed.
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return {int(StreamErrorDomain::SOCKS), qint32(error)};
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return {int(StreamErrorDomain::SSL), qint32(error)};
    case QAbstractSocket::UnknownSocketError:
        break;
    }
    // Outside every listed domain; keep Qt's number so the cause can still be traced.
    return {-1, qint32(error)};
}

} // namespace splitac::net
