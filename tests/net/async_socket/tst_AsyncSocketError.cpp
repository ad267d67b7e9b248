// The socket's error values: its own codes and texts, and how stream errors are converted.
#include "net/async_socket/AsyncSocketError.h"
#include "net/async_socket/AsyncSocketException.h"

#include <QTest>

#include <cerrno>
#include <netdb.h>

using namespace splitac::net;
using splitac::platform::Error;

// Table-driven checks of the error helpers; in ownErrors the row names are the numeric codes the
// enum values must have.
class TestAsyncSocketError : public QObject {
    Q_OBJECT

private slots:
    void ownErrors_data() {
        QTest::addColumn<AsyncSocketError>("code");
        QTest::addColumn<QString>("text");
        // Each row pins an enum value's text; the connect tests compare against the same strings.
        QTest::newRow("-1") << AsyncSocketError::CFSocketError << "General CFSocket error";
        QTest::newRow("1") << AsyncSocketError::CanceledError << "Connection canceled";
        QTest::newRow("2") << AsyncSocketError::ConnectTimeoutError
                           << "Attempt to connect to host timed out";
        QTest::newRow("3") << AsyncSocketError::ReadMaxedOutError
                           << "Read operation reached set maximum length";
        QTest::newRow("4") << AsyncSocketError::ReadTimeoutError << "Read operation timed out";
        QTest::newRow("5") << AsyncSocketError::WriteTimeoutError << "Write operation timed out";
    }
    void ownErrors() {
        QFETCH(AsyncSocketError, code);
        QFETCH(QString, text);
        const Error err = makeAsyncSocketError(code);
        QCOMPARE(err.domain(), QStringLiteral("AsyncSocketErrorDomain"));
        // The code is the enum's numeric value, so each row name doubles as the expected code.
        QCOMPARE(err.code(), qint64(code));
        QCOMPARE(err.userInfo().value(splitac::platform::NSLocalizedDescriptionKey).toString(),
                 text);
    }

    void streamErrorConversion_data() {
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorDomain");
        QTest::addColumn<QString>("description");
        // The empty QString is the expected description for domains where the conversion supplies
        // no text.
        const auto none = QString();
        // POSIX rows expect the C library's message for that errno.
        QTest::newRow("posix: the system's text")
            << int(StreamErrorDomain::POSIX) << ECONNREFUSED << "NSPOSIXErrorDomain"
            << QStringLiteral("Connection refused");
        QTest::newRow("posix: timed out")
            << int(StreamErrorDomain::POSIX) << ETIMEDOUT << "NSPOSIXErrorDomain"
            << QStringLiteral("Connection timed out");
        QTest::newRow("status") << int(StreamErrorDomain::OSStatus) << -9 << "NSOSStatusErrorDomain"
                                << none;
        QTest::newRow("mach") << int(StreamErrorDomain::Mach) << 3 << "NSMachErrorDomain" << none;
        // The NetDB text comes from gai_strerror, the same text that name lookup failures report.
        QTest::newRow("netdb") << int(StreamErrorDomain::NetDB) << EAI_AGAIN
                               << "kCFStreamErrorDomainNetDB"
                               << QString::fromLatin1(gai_strerror(EAI_AGAIN));
        QTest::newRow("net services") << int(StreamErrorDomain::NetServices) << 1
                                      << "kCFStreamErrorDomainNetServices" << none;
        QTest::newRow("socks") << int(StreamErrorDomain::SOCKS) << 2 << "kCFStreamErrorDomainSOCKS"
                               << none;
        QTest::newRow("system configuration") << int(StreamErrorDomain::SystemConfiguration) << 4
                                              << "kCFStreamErrorDomainSystemConfiguration" << none;
        QTest::newRow("ssl") << int(StreamErrorDomain::SSL) << -98 << "kCFStreamErrorDomainSSL"
                             << none;
        // Domain 77 matches no StreamErrorDomain value; it still converts, with a fallback domain
        // string and the code kept.
        QTest::newRow("unlisted") << 77 << 5 << "CFStreamError (unlisted domain)" << none;
    }
    void streamErrorConversion() {
        QFETCH(int, domain);
        QFETCH(int, code);
        QFETCH(QString, errorDomain);
        QFETCH(QString, description);
        // The code is kept unchanged in every row; only the domain string and the description
        // differ.
        const Error err = errorFromStreamError({domain, code});
        QCOMPARE(err.domain(), errorDomain);
        QCOMPARE(err.code(), qint64(code));
        QCOMPARE(err.userInfo().value(splitac::platform::NSLocalizedDescriptionKey).toString(),
                 description);
    }

    void noStreamErrorIsNull() {
        // A default StreamError converts to a null Error.
        QVERIFY(errorFromStreamError({}).isNull());
        // A domain with code 0 is still an error.
        QVERIFY(!errorFromStreamError({int(StreamErrorDomain::POSIX), 0}).isNull());
    }

    void socketErrorMapping_data() {
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        const int posix = int(StreamErrorDomain::POSIX);
        // An orderly peer close maps to domain 0, code 0, the same as no error, which is why a
        // peer close reports willDisconnect:null.
        QTest::newRow("peer closed (end of stream)")
            << QAbstractSocket::RemoteHostClosedError << "" << 0 << 0;
        QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << "" << posix
                                 << ECONNREFUSED;
        // A lookup failure maps into the NetDB domain with EAI_NONAME.
        QTest::newRow("lookup") << QAbstractSocket::HostNotFoundError << "Host not found"
                                << int(StreamErrorDomain::NetDB) << EAI_NONAME;
        // The text picks the code where one Qt error covers several causes: "Network unreachable"
        // gives ENETUNREACH, and "Host unreachable" gives EHOSTUNREACH.
        QTest::newRow("network unreachable")
            << QAbstractSocket::NetworkError << "Network unreachable" << posix << ENETUNREACH;
        QTest::newRow("host unreachable")
            << QAbstractSocket::NetworkError << "Host unreachable" << posix << EHOSTUNREACH;
        QTest::newRow("timed out")
            << QAbstractSocket::SocketTimeoutError << "" << posix << ETIMEDOUT;
        // Unmapped errors get -1 in both fields.
        QTest::newRow("unknown") << QAbstractSocket::UnknownSocketError << "" << -1 << -1;
    }
    void socketErrorMapping() {
        QFETCH(QAbstractSocket::SocketError, error);
        QFETCH(QString, text);
        QFETCH(int, domain);
        QFETCH(int, code);
        // Only the mapped domain and code are compared; the text matters only through the code it
        // selects.
        const StreamError mapped = streamErrorFromSocketError(error, text);
        QCOMPARE(mapped.domain, domain);
        QCOMPARE(mapped.code, code);
    }

    void exceptionCarriesNameAndText() {
        const QString text = QStringLiteral("Attempting to access AsyncSocket instance from "
                                            "incorrect thread.");
        const AsyncSocketException e(text);
        // name() is static, so it is the same for every instance, while what() carries the reason
        // as UTF-8.
        QCOMPARE(AsyncSocketException::name(), QStringLiteral("AsyncSocketException"));
        QCOMPARE(e.reason(), text);
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }
};

QTEST_GUILESS_MAIN(TestAsyncSocketError)
#include "tst_AsyncSocketError.moc"
