/*
 * Flattens nested QVariant parameters into field/value pairs and renders them as percent-escaped
 * query text. queryStringFromParameters starts pairsForKeyAndValue with no key; that recursion
 * brackets dictionary keys, appends [] for arrays and sorts set members, and each leaf pair is
 * then written by urlEncodedStringValue, using description for the text and percentEscapeQueryText
 * for the escaping.
 */
#include "net/http/QueryStringPair.h"

#include "net/http/ParameterSet.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace splitac::net {

namespace {

// An invalid QVariant and a QVariant holding nullptr both count as null, so such a pair is written
// as its field alone.
bool isNullMarker(const QVariant &value) {
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// Members ordered by their text, compared by UTF-16 code unit (not by locale).
QVariantList sortedByDescription(QVariantList values) {
    // stable_sort keeps members with equal text in their given order; description is recomputed on
    // every comparison.
    std::stable_sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) {
        return QueryStringPair::description(a) < QueryStringPair::description(b);
    });
    return values;
}

} // namespace

QueryStringPair::QueryStringPair(QVariant field, QVariant value)
    : field_(std::move(field))
    , value_(std::move(value)) {}

QString QueryStringPair::urlEncodedStringValue() const {
    // Field "flag" with value nullptr gives "flag", while value 3 gives "flag=3".
    if (isNullMarker(value_))
        return percentEscapeQueryText(description(field_));
    return percentEscapeQueryText(description(field_)) + u'=' +
           percentEscapeQueryText(description(value_));
}

QString QueryStringPair::description(const QVariant &value) {
    switch (value.metaType().id()) {
    // Bools are handled here because toString would give "true" or "false" rather than 1 or 0.
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        // FloatingPointShortest gives the shortest text that reads back as the same double, so 0.5
        // is written "0.5", not with trailing zeros.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        // Byte arrays are read as UTF-8 text before escaping.
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString QueryStringPair::percentEscapeQueryText(const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("");
    // Escaped in slices of about 50 UTF-16 units, each widened to whole grapheme clusters so that
    // no slice splits a surrogate pair or a character from its combining marks.
    constexpr qsizetype sliceLength = 50;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    QString escaped;
    qsizetype index = 0;
    while (index < text.size()) {
        qsizetype end = std::min(index + sliceLength, text.size());
        boundaries.setPosition(end);
        // If the 50th unit falls inside a cluster the slice grows to the next boundary; a -1 from
        // toNextBoundary takes the rest of the text.
        if (!boundaries.isAtBoundary()) {
            const qsizetype next = boundaries.toNextBoundary();
            end = next < 0 ? text.size() : next;
        }
        const QByteArray utf8 = QStringView(text).sliced(index, end - index).toUtf8();
        // toPercentEncoding keeps unreserved ASCII and the excluded "/" and "?"; its output is
        // pure ASCII, so fromLatin1 reads it exactly.
        escaped += QString::fromLatin1(utf8.toPercentEncoding("/?"));
        index = end;
    }
    return escaped;
}

QList<QueryStringPair> QueryStringPair::pairsForKeyAndValue(const QVariant &key,
                                                            const QVariant &value) {
    QList<QueryStringPair> pairs;
    // Only the top-level call passes an invalid key, so a top-level dictionary uses its own keys
    // unbracketed.
    const bool hasKey = key.isValid();
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap dictionary = value.toMap();
        // QMap keeps its keys sorted by code unit already.
        for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
            // Key "user" with {"name": "a"} gives the nested key "user[name]", which is then
            // escaped as user%5Bname%5D.
            const QVariant nestedKey =
                hasKey ? QVariant(QStringLiteral("%1[%2]").arg(description(key), it.key()))
                       : QVariant(it.key());
            pairs += pairsForKeyAndValue(nestedKey, it.value());
        }
    } else if (value.metaType() == QMetaType::fromType<QVariantList>() ||
               value.metaType() == QMetaType::fromType<QStringList>()) {
        const QVariantList array = value.toList();
        // Every array element gets the same key: key "ids" with [1, 2] yields ids[]=1 and ids[]=2.
        const QVariant nestedKey = QStringLiteral("%1[]").arg(description(key));
        for (const QVariant &element : array)
            pairs += pairsForKeyAndValue(nestedKey, element);
    } else if (value.metaType() == QMetaType::fromType<ParameterSet>()) {
        // Set members reuse the set's key without brackets: key "t" with the set {b, a} gives
        // t=a&t=b.
        const QVariantList members = sortedByDescription(value.value<ParameterSet>().members);
        for (const QVariant &member : members)
            pairs += pairsForKeyAndValue(key, member);
    } else {
        pairs.append(QueryStringPair(key, value));
    }
    return pairs;
}

QString QueryStringPair::queryStringFromParameters(const QVariant &parameters) {
    QStringList parts;
    const QList<QueryStringPair> pairs = pairsForKeyAndValue(QVariant(), parameters);
    for (const QueryStringPair &pair : pairs)
        parts.append(pair.urlEncodedStringValue());
    // An empty dictionary produces no pairs and so an empty string.
    return parts.join(u'&');
}

} // namespace splitac::net
