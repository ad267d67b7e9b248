/*
 * Checks how HTTPRequestSerializer turns a method, URL and parameters into a URLRequest, and how
 * QueryStringPair builds and escapes query strings. Covered cases: key order, bracket forms for
 * nested maps and lists, reserved and non-ASCII characters, and whether parameters go into the URL
 * or the body by method. It also checks default and owner-set headers and timeout, a replaceable
 * query function with its error path, and the Accept-Language and User-Agent strings. Each test
 * builds its own serializer, so settings made in one never reach another.
 */
#include "net/http/HTTPRequestSerializer.h"
#include "net/http/ParameterSet.h"
#include "net/http/QueryStringPair.h"

#include <QCoreApplication>
#include <QTest>

using namespace splitac;
using net::HTTPRequestSerializer;
using net::QueryStringPair;
using url_session::URLRequest;

namespace {
// Already carries a query. A GET with empty parameters must return it byte for byte.
const QString checksumURL =
    QStringLiteral("http://127.0.0.1:8089/kelvorant/CRC16?crc=0106000000001");
}

class TestHTTPRequestSerializer : public QObject {
    Q_OBJECT
private slots:
    void queryEncoding_data() {
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QString>("query");
        // Keys come out sorted (a before b). A nested map becomes a[k] and each list item repeats
        // b[], with the brackets escaped. A space becomes %20, not +.
        QTest::newRow("nested key and array")
            << QVariant(QVariantMap{
                   {QStringLiteral("b"), QVariantList{QStringLiteral("x"), QStringLiteral("y z")}},
                   {QStringLiteral("a"), QVariantMap{{QStringLiteral("k"), 1}}}})
            << "a%5Bk%5D=1&b%5B%5D=x&b%5B%5D=y%20z";
        // Set members are sorted as strings: "10" < "a" < "b". Each one repeats the bare key with
        // no brackets.
        QTest::newRow("set sorted, no brackets")
            << QVariant(QVariantMap{
                   {QStringLiteral("s"), QVariant::fromValue(net::ParameterSet{
                                             {QStringLiteral("b"), QStringLiteral("a"), 10}})}})
            << "s=10&s=a&s=b";
        // A null value gives just the key with no '='. The double 2.5 prints as 2.5.
        QTest::newRow("null marker")
            << QVariant(QVariantMap{{QStringLiteral("flag"), QVariant::fromValue(nullptr)},
                                    {QStringLiteral("n"), 2.5}})
            << "flag&n=2.5";
        // '/' and '?' and the unreserved -._~ pass through unescaped. Every other listed
        // delimiter, brackets included, is percent-escaped.
        QTest::newRow("reserved characters")
            << QVariant(QVariantMap{
                   {QStringLiteral("q"), QStringLiteral("a:b#c[d]e@f!$&'()*+,;=/?-._~")}})
            << "q=a%3Ab%23c%5Bd%5De%40f%21%24%26%27%28%29%2A%2B%2C%3B%3D/?-._~";
        // Non-ASCII keys and values are percent-escaped as their UTF-8 bytes.
        QTest::newRow("utf-8") << QVariant(
                                      QVariantMap{{QStringLiteral("名"), QStringLiteral("空调")}})
                               << "%E5%90%8D=%E7%A9%BA%E8%B0%83";
        // Ordering by code unit puts "B" (0x42) before "a" (0x61) and "b". The value true encodes
        // as 1.
        QTest::newRow("keys sorted by code unit")
            << QVariant(QVariantMap{
                   {QStringLiteral("b"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("a"), true}})
            << "B=2&a=1&b=1";
        QTest::newRow("empty dictionary") << QVariant(QVariantMap{}) << "";
    }

    void queryEncoding() {
        QFETCH(QVariant, parameters);
        QFETCH(QString, query);
        QCOMPARE(QueryStringPair::queryStringFromParameters(parameters), query);
    }

    void escapingInSlicesMatchesEscapingAtOnce_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        const QString a49(49, u'a');
        // Places a two-unit surrogate pair at units 49 and 50, on the boundary named in the test.
        // The expected output has its four UTF-8 bytes escaped together.
        QTest::newRow("surrogate pair across unit 50")
            << a49 + QString::fromUtf8("\xF0\x9F\x98\x80") + u'b'
            << a49 + QStringLiteral("%F0%9F%98%80b");
        // A base letter with a combining mark straddles the same boundary. Only the mark is
        // escaped, as its two UTF-8 bytes.
        QTest::newRow("combining mark across unit 50")
            << a49 + QStringLiteral("e\u0301z") << a49 + QStringLiteral("e%CC%81z");
        QTest::newRow("long plain text") << QString(120, u'-') << QString(120, u'-');
        QTest::newRow("empty") << QString() << QString();
    }

    void escapingInSlicesMatchesEscapingAtOnce() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(QueryStringPair::percentEscapeQueryText(text), escaped);
    }

    void getLeavesAQueryURLUntouchedAndAddsDefaultHeaders() {
        HTTPRequestSerializer serializer;
        const auto request =
            serializer.requestWithMethod(QStringLiteral("GET"), checksumURL, {}, nullptr);
        QVERIFY(request);
        QCOMPARE(request->url().toString(QUrl::FullyEncoded), checksumURL);
        QCOMPARE(request->httpMethod(), QStringLiteral("GET"));
        QVERIFY(request->httpBody().isEmpty());
        QVERIFY(request->valueForHTTPHeaderField(QStringLiteral("Content-Type")).isNull());
        QVERIFY(!request->valueForHTTPHeaderField(QStringLiteral("User-Agent")).isEmpty());
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("Accept-Language")),
                 HTTPRequestSerializer::acceptLanguageHeader(QLocale().uiLanguages()));
        // With no owner setting, the request carries URLRequest's default timeout.
        QCOMPARE(request->timeoutInterval(), URLRequest::DefaultTimeoutInterval);
    }

    void parametersJoinTheURL_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QString>("expected");
        const QVariant p = QVariantMap{{QStringLiteral("k"), QStringLiteral("v w")}};
        // Parameters join an existing query with '&'.
        QTest::newRow("existing query")
            << "GET"
            << "http://127.0.0.1/a?x=1" << p << "http://127.0.0.1/a?x=1&k=v%20w";
        QTest::newRow("no query") << "GET"
                                  << "http://127.0.0.1/a" << p << "http://127.0.0.1/a?k=v%20w";
        // The method is stored as given, yet "get" still puts the parameters in the URL like
        // "GET".
        QTest::newRow("lower-case method")
            << "get"
            << "http://127.0.0.1/a" << p << "http://127.0.0.1/a?k=v%20w";
        // Empty parameters leave the URL unchanged and add no '?', here for DELETE.
        QTest::newRow("empty parameters")
            << "DELETE"
            << "http://127.0.0.1/a" << QVariant(QVariantMap{}) << "http://127.0.0.1/a";
    }

    void parametersJoinTheURL() {
        QFETCH(QString, method);
        QFETCH(QString, url);
        QFETCH(QVariant, parameters);
        QFETCH(QString, expected);
        HTTPRequestSerializer serializer;
        const auto request = serializer.requestWithMethod(method, url, parameters, nullptr);
        QVERIFY(request);
        QCOMPARE(request->url().toString(QUrl::FullyEncoded), expected);
        QCOMPARE(request->httpMethod(), method);
        QVERIFY(request->httpBody().isEmpty());
    }

    // POST encodes parameters into the body and leaves the URL alone. Header lookup ignores case
    // ("content-type" finds the stored field).
    void otherMethodsGetAFormBody() {
        HTTPRequestSerializer serializer;
        auto request = serializer.requestWithMethod(
            QStringLiteral("POST"), QStringLiteral("http://127.0.0.1/a"),
            QVariantMap{{QStringLiteral("k"), QStringLiteral("v w")}}, nullptr);
        QCOMPARE(request->url().toString(), QStringLiteral("http://127.0.0.1/a"));
        QCOMPARE(request->httpBody(), QByteArray("k=v%20w"));
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("content-type")),
                 QStringLiteral("application/x-www-form-urlencoded"));

        // Even with no parameters, POST still gets the form Content-Type.
        request = serializer.requestWithMethod(QStringLiteral("POST"),
                                               QStringLiteral("http://127.0.0.1/a"), {}, nullptr);
        QVERIFY(request->httpBody().isEmpty());
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("Content-Type")),
                 QStringLiteral("application/x-www-form-urlencoded"));

        URLRequest own{QUrl(QStringLiteral("http://127.0.0.1/a"))};
        own.setHTTPMethod(QStringLiteral("PUT"));
        own.setValue(QStringLiteral("text/plain"), QStringLiteral("content-type"));
        own.setValue(QStringLiteral("mine"), QStringLiteral("user-agent"));
        // Serializing a caller's own request keeps its Content-Type and User-Agent instead of the
        // defaults.
        request = serializer.requestBySerializingRequest(own, {}, nullptr);
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("Content-Type")),
                 QStringLiteral("text/plain"));
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("User-Agent")),
                 QStringLiteral("mine")); // a field already on the request wins
    }

    void ownerSettingsApply() {
        HTTPRequestSerializer serializer;
        // setValue takes the value first and the field name second.
        serializer.setValue(QStringLiteral("splitac-test"), QStringLiteral("User-Agent"));
        serializer.setValue(QStringLiteral("1"), QStringLiteral("X-Extra"));
        serializer.setTimeoutInterval(3.5);
        serializer.setAuthorizationHeaderFieldWithUsername(QStringLiteral("user"),
                                                           QStringLiteral("pass"));
        const auto request =
            serializer.requestWithMethod(QStringLiteral("GET"), checksumURL, {}, nullptr);
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("User-Agent")),
                 QStringLiteral("splitac-test"));
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("X-Extra")), QStringLiteral("1"));
        // The Basic scheme value built from the username and password.
        QCOMPARE(request->valueForHTTPHeaderField(QStringLiteral("Authorization")),
                 QStringLiteral("Basic dXNlcjpwYXNz"));
        QCOMPARE(request->timeoutInterval(), 3.5);
        // Clearing auth and setting a null value both remove their fields from later requests,
        // while the timeout setting persists.
        serializer.clearAuthorizationHeader();
        serializer.setValue(QString(), QStringLiteral("X-Extra"));
        const auto later =
            serializer.requestWithMethod(QStringLiteral("GET"), checksumURL, {}, nullptr);
        QVERIFY(later->valueForHTTPHeaderField(QStringLiteral("Authorization")).isNull());
        QVERIFY(later->valueForHTTPHeaderField(QStringLiteral("X-Extra")).isNull());
        QCOMPARE(later->timeoutInterval(), 3.5);
    }

    void ownerQueryFunctionErrorReachesCaller() {
        HTTPRequestSerializer serializer;
        const platform::Error refusal =
            platform::Error::make(QStringLiteral("owner"), 3, QStringLiteral("refused"));
        // Replaces the default query encoding. Writing into the error out-parameter makes
        // requestWithMethod return null and hand that error to the caller.
        serializer.setQueryStringSerializationWithBlock(
            [&](const URLRequest &, const QVariant &, platform::Error *error) {
                *error = refusal;
                return QString();
            });
        platform::Error error;
        QVERIFY(!serializer.requestWithMethod(QStringLiteral("GET"), checksumURL,
                                              QVariantMap{{QStringLiteral("a"), 1}}, &error));
        QCOMPARE(error, refusal);

        // A block that returns a string has that string used verbatim as the query.
        serializer.setQueryStringSerializationWithBlock(
            [](const URLRequest &, const QVariant &, platform::Error *) {
                return QStringLiteral("custom=1");
            });
        const auto request = serializer.requestWithMethod(
            QStringLiteral("GET"), QStringLiteral("http://127.0.0.1/a"),
            QVariantMap{{QStringLiteral("a"), 1}}, nullptr);
        QCOMPARE(request->url().toString(), QStringLiteral("http://127.0.0.1/a?custom=1"));
    }

    void unparsableURLGivesARequestWithoutURL() {
        HTTPRequestSerializer serializer;
        // The space makes the URL unparsable. A request is still returned, but its URL is invalid.
        const auto request = serializer.requestWithMethod(
            QStringLiteral("GET"), QStringLiteral("http://127.0.0.1/a b"), {}, nullptr);
        QVERIFY(request);
        QVERIFY(!request->url().isValid());
    }

    void acceptLanguage_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("header");
        // Each language gets q one step of 0.1 below the previous one. Of eight languages only six
        // appear, ending at q=0.5, and an empty list gives an empty header.
        QTest::newRow("one") << QStringList{QStringLiteral("zh-Hans-CN")} << "zh-Hans-CN;q=1";
        QTest::newRow("eight") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}
                               << "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5";
        QTest::newRow("none") << QStringList{} << "";
    }

    void acceptLanguage() {
        QFETCH(QStringList, languages);
        QFETCH(QString, header);
        QCOMPARE(HTTPRequestSerializer::acceptLanguageHeader(languages), header);
    }

    void userAgent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("userAgent");
        // The name is reduced to ASCII: accents are dropped, ß becomes ss and Han characters
        // become space-separated syllables. The scale 2.0 prints with two decimals.
        QTest::newRow("ascii") << "splitac"
                               << "splitac/1.0 (debian; iOS 12; Scale/2.00)";
        QTest::newRow("accents") << "Café Größe"
                                 << "Cafe Grosse/1.0 (debian; iOS 12; Scale/2.00)";
        QTest::newRow("han") << "空调"
                             << "kong diao/1.0 (debian; iOS 12; Scale/2.00)";
    }

    void userAgent() {
        QFETCH(QString, name);
        QFETCH(QString, userAgent);
        QCOMPARE(HTTPRequestSerializer::userAgentHeader(name, QStringLiteral("1.0"),
                                                        QStringLiteral("debian"),
                                                        QStringLiteral("12"), 2.0),
                 userAgent);
    }
};

QTEST_GUILESS_MAIN(TestHTTPRequestSerializer)
#include "tst_HTTPRequestSerializer.moc"
