#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace splitac::net {

// One field=value pair of a query string, and the encoding of parameter collections into
// query text. Parameters are QVariants: a QVariantMap is a dictionary, a QVariantList an array,
// a ParameterSet a set, QVariant::fromValue(nullptr) the null marker; anything else is a value
// written as its text.
class QueryStringPair final {
public:
    QueryStringPair(QVariant field, QVariant value);

    const QVariant &field() const { return field_; }
    const QVariant &value() const { return value_; }

    // "field=value" with both escaped; the field alone when the value is absent or null.
    QString urlEncodedStringValue() const;

    // The text of a parameter value: strings as they are, numbers in their shortest form,
    // true/false as 1/0.
    static QString description(const QVariant &value);
    // Escapes everything but ASCII letters, digits and "-._~/?" as UTF-8 %XX (upper-case hex).
    static QString percentEscapeQueryText(const QString &text);
    // The flattened pairs of a (possibly nested) parameter collection, in query order.
    static QList<QueryStringPair> pairsForKeyAndValue(const QVariant &key, const QVariant &value);
    // The whole query text of a parameter collection, pairs joined by "&".
    static QString queryStringFromParameters(const QVariant &parameters);

private:
    QVariant field_;
    QVariant value_;
};

} // namespace splitac::net
