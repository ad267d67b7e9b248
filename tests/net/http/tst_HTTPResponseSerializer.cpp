/*
 * Checks how HTTPResponseSerializer judges a response. A failing status makes validateResponse
 * return false and fill in an error in HTTPResponseSerializationErrorDomain; the table passes 200
 * and 299 and rejects 300, 404, 500 and 503. When acceptable types are set, a content type outside
 * them does the same. The data-driven validation test runs each row through both validateResponse
 * and responseObjectForResponse and requires the same error from each, with the failing response,
 * body and URL in its user info. The remaining tests cover three cases: responses that are not
 * HTTP pass unchecked, a null body leaves the data key out, and errorWithUnderlyingError chains
 * two errors.
 */
#include "net/http/HTTPResponseSerializer.h"

#include "platform/url_session/URLError.h"

#include <QTest>

using namespace splitac;
using net::HTTPResponseSerializer;
using platform::Error;
using url_session::URLResponse;

namespace {
// Every response in this file carries this URL, so the failing-URL entry of each error can be
// compared against it.
const QUrl url(QStringLiteral("http://127.0.0.1:8089/kelvorant/CRC16?crc=1"));

// A null type adds no Content-Type header at all, which the no-type row needs; an empty but
// non-null string would still add the header.
std::optional<URLResponse> httpResponse(int status, const QString &type) {
    QList<QPair<QString, QString>> headers;
    if (!type.isNull())
        headers.append({QStringLiteral("Content-Type"), type});
    return URLResponse::http(url, status, headers);
}
} // namespace

class TestHTTPResponseSerializer : public QObject {
    Q_OBJECT
private slots:
    // A code of 0 marks a row that must give no error, and underlying is the code of a chained
    // error, or 0 for none. restrictTypes selects whether the serializer gets the four text and
    // JSON types the app uses.
    void validation_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("restrictTypes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<qint64>("underlying");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 html") << 200 << "text/html" << QByteArray("C5CD") << true << true << 0LL
                                  << 0LL << QString();
        QTest::newRow("404") << 404 << "text/plain" << QByteArray("nope") << true << false
                             << -1011LL << 0LL << "Request failed: not found (404)";
        QTest::newRow("xml") << 200 << "application/xml" << QByteArray("<a/>") << true << false
                             << -1016LL << 0LL
                             << "Request failed: unacceptable content-type: application/xml";
        // Both checks fail here. The status error becomes the outer error and keeps the
        // content-type error (-1016) as its underlying one, so the message names the status.
        QTest::newRow("500 xml") << 500 << "application/xml" << QByteArray("<a/>") << true << false
                                 << -1011LL << -1016LL
                                 << "Request failed: internal server error (500)";
        // validateResponse still returns false here, yet code 0 makes the test require a null
        // error. The same type with a body, the xml row, does get an error.
        QTest::newRow("xml, empty body")
            << 200 << "application/xml" << QByteArray() << true << false << 0LL << 0LL << QString();
        QTest::newRow("no type, empty body")
            << 200 << QString() << QByteArray() << true << true << 0LL << 0LL << QString();
        // Without setAcceptableContentTypes any type passes, and only the status check remains, as
        // the next row shows.
        QTest::newRow("any type allowed") << 200 << "application/xml" << QByteArray("<a/>") << false
                                          << true << 0LL << 0LL << QString();
        QTest::newRow("any type, bad status")
            << 503 << "application/xml" << QByteArray("x") << false << false << -1011LL << 0LL
            << "Request failed: service unavailable (503)";
        // 299 and 300 bracket the upper edge of the accepted status range.
        QTest::newRow("299") << 299 << "text/plain" << QByteArray("x") << true << true << 0LL << 0LL
                             << QString();
        QTest::newRow("300") << 300 << "text/plain" << QByteArray("x") << true << false << -1011LL
                             << 0LL << "Request failed: multiple choices (300)";
    }

    void validation() {
        QFETCH(int, status);
        QFETCH(QString, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, restrictTypes);
        QFETCH(bool, valid);
        QFETCH(qint64, code);
        QFETCH(qint64, underlying);
        QFETCH(QString, message);

        // A fresh serializer for each row, so types restricted by one row cannot carry over into
        // the next.
        HTTPResponseSerializer serializer;
        if (restrictTypes)
            serializer.setAcceptableContentTypes(
                QSet<QString>{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                              QStringLiteral("application/json"), QStringLiteral("text/json")});
        const auto response = httpResponse(status, type);
        Error error;
        // Both entry points must agree. responseObjectForResponse returns the body unchanged
        // whether or not validation fails, and reports the same error through its own
        // out-parameter.
        QCOMPARE(serializer.validateResponse(response, &body, &error), valid);
        Error fromObject;
        QCOMPARE(serializer.responseObjectForResponse(response, body, &fromObject), body);
        QCOMPARE(fromObject, error);
        // Rows with code 0 end here, including the xml empty-body row whose validation result is
        // false.
        if (code == 0) {
            QVERIFY(error.isNull());
            return;
        }
        QCOMPARE(error.domain(), net::HTTPResponseSerializationErrorDomain);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.localizedDescription(), message);
        // The user info carries the body, the response itself and its URL, so a failure handler
        // can see what was rejected.
        QCOMPARE(error.userInfo().value(net::FailingURLResponseDataErrorKey).toByteArray(), body);
        QCOMPARE(error.userInfo().value(net::FailingURLResponseErrorKey).value<URLResponse>(),
                 *response);
        QCOMPARE(error.userInfo().value(url_session::NSURLErrorFailingURLErrorKey).toUrl(), url);
        if (underlying == 0)
            QVERIFY(!error.underlyingError());
        else
            QCOMPARE(error.underlyingError()->code(), underlying);
    }

    // A missing response and one made with URLResponse::plain skip both checks. Even
    // application/xml against a text/plain-only list passes, and the error stays null.
    void onlyHTTPResponsesAreChecked() {
        HTTPResponseSerializer serializer;
        serializer.setAcceptableContentTypes(QSet<QString>{QStringLiteral("text/plain")});
        const QByteArray body("x");
        Error error;
        QVERIFY(serializer.validateResponse(std::nullopt, &body, &error));
        QVERIFY(serializer.validateResponse(
            URLResponse::plain(url, QStringLiteral("application/xml"), 1), &body, &error));
        QVERIFY(error.isNull());
    }

    // With a null body pointer the status failure is still reported, but the data entry is left
    // out of user info rather than set to an empty array.
    void bodyEntryOnlyWithABody() {
        HTTPResponseSerializer serializer;
        Error error;
        QVERIFY(!serializer.validateResponse(httpResponse(404, QStringLiteral("text/plain")),
                                             nullptr, &error));
        QCOMPARE(error.code(), -1011);
        QVERIFY(!error.userInfo().contains(net::FailingURLResponseDataErrorKey));
    }

    // When one argument is null, errorWithUnderlyingError returns the other. Otherwise it returns
    // the outer error with the inner one attached as its underlying error.
    void chaining() {
        const Error outer = Error::make(QStringLiteral("d"), 1, QStringLiteral("outer"));
        const Error inner = Error::make(QStringLiteral("d"), 2, QStringLiteral("inner"));
        const Error other = Error::make(QStringLiteral("d"), 3, QStringLiteral("other"));
        QCOMPARE(HTTPResponseSerializer::errorWithUnderlyingError(Error(), inner), inner);
        QCOMPARE(HTTPResponseSerializer::errorWithUnderlyingError(outer, Error()), outer);
        const Error chained = HTTPResponseSerializer::errorWithUnderlyingError(outer, inner);
        QCOMPARE(chained, outer);
        QCOMPARE(*chained.underlyingError(), inner);
        // An error that already has an underlying one keeps it.
        QCOMPARE(
            *HTTPResponseSerializer::errorWithUnderlyingError(chained, other).underlyingError(),
            inner);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestHTTPResponseSerializer)
#include "tst_HTTPResponseSerializer.moc"
