#pragma once

#include "platform/Error.h"

#include <QAbstractSocket>
#include <QString>

namespace splitac::net {

// Domain of the socket's own errors.
inline const QString AsyncSocketErrorDomain = QStringLiteral("AsyncSocketErrorDomain");
// Domains of converted stream errors.
inline const QString NSPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
inline const QString NSOSStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");
inline const QString NSMachErrorDomain = QStringLiteral("NSMachErrorDomain");
inline const QString NetDBErrorDomain = QStringLiteral("kCFStreamErrorDomainNetDB");

// Codes of AsyncSocketErrorDomain.
enum class AsyncSocketError : qint64 {
    CFSocketError = -1,
    NoError = 0,
    CanceledError = 1,
    ConnectTimeoutError = 2,
    ReadMaxedOutError = 3,
    ReadTimeoutError = 4,
    WriteTimeoutError = 5,
};

// The error of AsyncSocketErrorDomain with this code and its fixed English text.
platform::Error makeAsyncSocketError(AsyncSocketError code);

// Where a stream error comes from; the numbers are ours, only the conversion below gives them
// meaning.
enum class StreamErrorDomain : int {
    None = 0,
    POSIX = 1,
    OSStatus = 2,
    SSL = 3,
    SOCKS = 5,
    NetServices = 10,
    Mach = 11,
    NetDB = 12,
    SystemConfiguration = 17,
};

// A stream's last error as (domain, code); (None, 0) when there is none.
struct StreamError {
    int domain = 0;
    qint32 code = 0;
};

// Converts a stream error into an error value with the same code; null for (0, 0). Name-lookup
// failures carry the resolver's text.
platform::Error errorFromStreamError(StreamError streamError);

// What a QTcpSocket error means as a stream error. The peer's orderly close is end of stream,
// which is no error at all.
StreamError streamErrorFromSocketError(QAbstractSocket::SocketError error,
                                       const QString &errorString);

} // namespace splitac::net
