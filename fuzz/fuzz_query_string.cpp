// The query encoder: a parameter tree built from the input (dictionaries, arrays, sets, texts,
// numbers, booleans, null markers, byte arrays) encoded by QueryStringPair and by the request
// serializer. The text holds only unreserved characters, "/?", "=", "&" and well-formed upper-case
// %XX escapes; escaping round-trips to the text's UTF-8; there is one "&"-separated part per
// pair; a GET request carries the text as its URL's query and a POST request as its body.
#include "FuzzSupport.h"

#include "net/http/HTTPRequestSerializer.h"
#include "net/http/ParameterSet.h"
#include "net/http/QueryStringPair.h"

#include <cstring>

using splitac::net::HTTPRequestSerializer;
using splitac::net::ParameterSet;
using splitac::net::QueryStringPair;

namespace {

// Made once in LLVMFuzzerInitialize and shared by every input.
std::shared_ptr<HTTPRequestSerializer> serializer;

// Takes a piece of at most 40 bytes, then a selector byte. An even selector decodes the piece as
// UTF-8. An odd one reads it as UTF-16 code units, dropping an odd trailing byte (bytes.size() /
// 2).
QString textFrom(splitac::fuzz::Reader &in) {
    const QByteArray bytes = in.piece(40);
    if (in.byte() % 2 == 0)
        return QString::fromUtf8(bytes);
    // Raw UTF-16 code units, lone surrogates included.
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// The kind is the byte modulo 10 while depth is below 4 and modulo 7 from then on. So from depth 4
// only leaf kinds 0 to 6 appear and recursion stops. Every text value and every dictionary key is
// appended to texts for the escaping checks further down.
QVariant valueFrom(splitac::fuzz::Reader &in, int depth, QList<QString> &texts) {
    const int kind = in.byte() % (depth < 4 ? 10 : 7);
    switch (kind) {
    case 0:
    case 1: {
        const QString text = textFrom(in);
        texts.append(text);
        return text;
    }
    case 2:
        return QVariant(qint32(in.u32()));
    case 3: {
        // The low and high 32-bit words are joined and their bits copied into a double, so NaNs,
        // infinities and subnormals all occur.
        const quint64 bits = quint64(in.u32()) | (quint64(in.u32()) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant(value);
    }
    case 4:
        return QVariant(in.byte() % 2 == 0);
    case 5:
        return QVariant::fromValue(nullptr);
    case 6:
        return QVariant(in.piece(20));
    case 7: {
        QVariantMap map;
        // Each container takes 0 to 3 entries. A repeated key overwrites the earlier value in the
        // map but still adds another entry to texts.
        for (int n = in.byte() % 4; n > 0; --n) {
            const QString key = textFrom(in);
            texts.append(key);
            map.insert(key, valueFrom(in, depth + 1, texts));
        }
        return map;
    }
    case 8: {
        QVariantList list;
        for (int n = in.byte() % 4; n > 0; --n)
            list.append(valueFrom(in, depth + 1, texts));
        return list;
    }
    default: {
        ParameterSet set;
        for (int n = in.byte() % 4; n > 0; --n)
            set.members.append(valueFrom(in, depth + 1, texts));
        return QVariant::fromValue(set);
    }
    }
}

// Only upper-case hex digits count, so an escape such as "%2f" fails the check.
bool isHexUpper(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Only what percentEscapeQueryText leaves as it is, the separators, and %XX escapes.
bool isEncodedQuery(const QString &query) {
    // Each character that is not plain must be '%' followed by two upper-case hex digits, which
    // are then skipped. The test i + 2 >= size rejects a '%' with fewer than two characters after
    // it. For example, "a%2F" passes and "a%2" fails.
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_' ||
                           u == u'~' || u == u'/' || u == u'?' || u == u'=' || u == u'&';
        if (plain)
            continue;
        if (u != u'%' || i + 2 >= query.size() || !isHexUpper(query.at(i + 1)) ||
            !isHexUpper(query.at(i + 2)))
            return false;
        i += 2;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    splitac::fuzz::ensureApplication();
    serializer = HTTPRequestSerializer::serializer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    QList<QString> texts;
    const QVariant parameters = valueFrom(in, 0, texts);

    // Each text is checked alone. Its escaped form holds no '=' or '&', so it cannot be taken for
    // a separator, and percent-decoding the escaped form gives back the text's UTF-8 bytes.
    for (const QString &text : texts) {
        const QString escaped = QueryStringPair::percentEscapeQueryText(text);
        FUZZ_CHECK(isEncodedQuery(escaped));
        FUZZ_CHECK(!escaped.contains(u'=') && !escaped.contains(u'&'));
        FUZZ_CHECK(QByteArray::fromPercentEncoding(escaped.toLatin1()) == text.toUtf8());
    }

    const QString query = QueryStringPair::queryStringFromParameters(parameters);
    FUZZ_CHECK(isEncodedQuery(query));
    // The whole tree is flattened under a null key. A non-empty query must have exactly one
    // '&'-separated part per pair.
    const QList<QueryStringPair> pairs =
        QueryStringPair::pairsForKeyAndValue(QVariant(), parameters);
    // Splitting an empty string yields one part, so the no-pair case is checked separately.
    if (pairs.isEmpty())
        FUZZ_CHECK(query.isEmpty());
    else
        FUZZ_CHECK(query.split(u'&').size() == pairs.size());

    // No request is ever sent; only how requests are built is checked.
    const QString url = QStringLiteral("http://127.0.0.1:8089/crc");
    splitac::platform::Error error;
    // The same error object is reused for the POST call, and both checks require it to stay null.
    const auto get = serializer->requestWithMethod(QStringLiteral("GET"), url, parameters, &error);
    FUZZ_CHECK(get && error.isNull());
    FUZZ_CHECK(get->url().isValid());
    if (query.isEmpty())
        FUZZ_CHECK(!get->url().hasQuery());
    else
        FUZZ_CHECK(get->url().query(QUrl::FullyEncoded) == query);

    const auto post =
        serializer->requestWithMethod(QStringLiteral("POST"), url, parameters, &error);
    FUZZ_CHECK(post && error.isNull());
    // POST carries the query as its UTF-8 body and leaves the URL without a query.
    FUZZ_CHECK(post->httpBody() == query.toUtf8());
    FUZZ_CHECK(!post->url().hasQuery());
    return 0;
}
