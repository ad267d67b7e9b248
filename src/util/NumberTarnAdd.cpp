#include "util/NumberTarnAdd.h"

#include "modbus/HexText.h"

#include <QHash>
#include <QLocale>

#include <limits>

namespace splitac::tarnadd {

namespace {

// Built once per process on first use (thread-safe static initialisation), read-only after.
const QHash<QString, QVariant> &wordTable() {
    static const QHash<QString, QVariant> table{
        {QStringLiteral("true"), QVariant(true)},   {QStringLiteral("yes"), QVariant(true)},
        {QStringLiteral("false"), QVariant(false)}, {QStringLiteral("no"), QVariant(false)},
        {QStringLiteral("nil"), QVariant()},        {QStringLiteral("null"), QVariant()},
        {QStringLiteral("<null>"), QVariant()},
    };
    return table;
}

// Skips leading white space, takes an optional 0x/0X, then hexadecimal digits of either case up to
// the first other character. An overflowing value saturates at the 32-bit maximum.
std::optional<quint32> scanHexInt(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        i += 2;
    quint64 value = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const int digit = modbus::hexDigitValue(char32_t(c));
        if (digit < 0)
            break;
        any = true;
        value = qMin<quint64>(value * 16 + quint64(digit), std::numeric_limits<quint32>::max());
    }
    if (!any)
        return std::nullopt;
    return quint32(value);
}

} // namespace

QVariant numberWithString(const QString &s) {
    const QString t = s.trimmed().toLower();
    if (t.isEmpty())
        return QVariant();
    const auto word = wordTable().constFind(t);
    if (word != wordTable().constEnd())
        return *word;
    if (t == QStringLiteral("0"))
        return QVariant(0);
    const bool negative = t.startsWith(QStringLiteral("-0x"));
    if (negative || t.startsWith(QStringLiteral("0x"))) {
        // The scanner reads no sign, so a negative text is scanned from after its "-".
        const QString untrimmed = negative ? s.trimmed().mid(1) : s;
        const auto value = scanHexInt(untrimmed);
        if (!value)
            return QVariant();
        const qint64 number = qint64(*value);
        return QVariant(negative ? -number : number);
    }
    const QLocale locale;
    bool ok = false;
    const qlonglong integer = locale.toLongLong(t, &ok);
    if (ok)
        return QVariant(integer);
    const double real = locale.toDouble(t, &ok);
    return ok ? QVariant(real) : QVariant();
}

} // namespace splitac::tarnadd
