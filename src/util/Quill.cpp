/*
 * Free-standing string helpers over QString, QRegularExpression and QUrl, with no shared state.
 * Range helpers give a null QString for an invalid range and "" for a valid empty one. The part,
 * prefix and suffix tests are false for an empty pattern. The validators match the whole string
 * against an anchored regular expression compiled on each call.
 */
#include "util/Quill.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace splitac::quill {

namespace {

bool wholeMatch(const QString &s, const QString &pattern) {
    // anchoredPattern requires the whole string to match, not just a part of it.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(s).hasMatch();
}

template <class Pred> bool allOf(const QString &s, Pred pred) {
    return std::all_of(s.cbegin(), s.cend(), pred);
}

} // namespace

QString getSubstringIndex(const QString &s, qint64 index, qint64 length) {
    // The sum is taken unsigned so it cannot overflow. On "abc": index 1, length 2 gives "bc";
    // index 3, length 0 gives ""; index 2, length 2 gives null.
    if (index < 0 || length < 0 || quint64(index) + quint64(length) > quint64(s.size()))
        return QString();
    const QString part = s.mid(qsizetype(index), qsizetype(length));
    return part.isNull() ? QStringLiteral("") : part; // a found empty range is "", not nothing
}

qint32 int16WithString(const QString &s) {
    quint32 value = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // Subtracting 87 ('a' minus 10) makes 'a' count as 10: "1f" gives 31, while "1F" gives 1
        // because 'F' is skipped.
        if (u >= u'0' && u <= u'9')
            value = value * 16u + quint32(u - u'0');
        else if (u >= u'a' && u <= u'f')
            value = value * 16u + quint32(u - 87);
    }
    return qint32(value);
}

bool isBlank(const QString &s) {
    return s.trimmed().isEmpty();
}

bool isValid(const QString &s) {
    // The literal text "(null)" counts as a missing string.
    return !s.isNull() && !isBlank(s) && s != QStringLiteral("(null)");
}

QString removeWhiteSpacesFromString(const QString &s) {
    return s.trimmed();
}

quint64 countNumberOfWords(const QString &s) {
    // A run of white space counts as one gap and empty parts are skipped, so "  a  b " gives 2 and
    // "" gives 0.
    return quint64(s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

bool containsString(const QString &s, const QString &part) {
    // An empty part is never reported, unlike QString::contains, which finds the empty string in
    // every string.
    return !part.isEmpty() && s.contains(part, Qt::CaseSensitive);
}

bool isBeginsWith(const QString &s, const QString &prefix) {
    return !prefix.isEmpty() && s.startsWith(prefix);
}

bool isEndssWith(const QString &s, const QString &suffix) {
    return !suffix.isEmpty() && s.endsWith(suffix);
}

QString replaceCharcter(const QString &s, const QString &from, const QString &to) {
    if (from.isEmpty())
        return s; // nothing to find; QString::replace would insert between every character
    return QString(s).replace(from, to);
}

QString getSubstringFrom(const QString &s, qint64 from, qint64 to) {
    // to is inclusive, must be greater than from and must lie inside s: "abcdef" with 1, 3 gives
    // "bcd", and from equal to to gives null.
    if (from < 0 || !(to > from) || !(to < s.size()))
        return QString();
    return s.mid(qsizetype(from), qsizetype(to - from + 1));
}

QString addString(const QString &s, const QString &tail) {
    return tail.isEmpty() ? s : s + tail;
}

QString removeSubString(const QString &s, const QString &part) {
    if (!containsString(s, part))
        return s;
    QString result = s;
    // Only the first occurrence is removed.
    return result.remove(result.indexOf(part), part.size());
}

bool containsOnlyLetters(const QString &s) {
    // An empty string passes every containsOnly test, since all_of over no characters is true.
    return allOf(s, [](QChar c) { return c.isLetter(); });
}

bool containsOnlyNumbers(const QString &s) {
    return allOf(s, [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
}

bool containsOnlyNumbersAndLetters(const QString &s) {
    // Marks are accepted, so a letter followed by a combining accent still passes.
    return allOf(s, [](QChar c) { return c.isLetterOrNumber() || c.isMark(); });
}

bool isInThisarray(const QString &s, const QStringList &array) {
    return array.contains(s);
}

QString getStringFromArray(const QStringList &array) {
    return array.join(QLatin1Char(' '));
}

QStringList getArray(const QString &s) {
    // Empty parts are kept: "a  b" gives "a", "", "b", and "" gives one empty element.
    return s.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

QString getMyApplicationVersion() {
    return QStringLiteral("%1.%2").arg(QStringLiteral(SPLITAC_SHORT_VERSION),
                                       QStringLiteral(SPLITAC_BUILD_NUMBER));
}

QString getMyApplicationName() {
    const QString name = QCoreApplication::applicationName();
    // An empty application name gives a null string rather than "".
    return name.isEmpty() ? QString() : name;
}

QString getUTF8String(const QString &s) {
    // Characters that may stand in a URL as they are; everything else becomes %XX of its UTF-8.
    static const QByteArray legal = QByteArrayLiteral("!*'();:@&=+$,/?#[]");
    // QUrl::toPercentEncoding also leaves letters, digits and -._~ as they are. A space becomes
    // %20, and "é" becomes its two UTF-8 bytes, %C3%A9.
    return QString::fromLatin1(QUrl::toPercentEncoding(s, legal));
}

QByteArray convertToData(const QString &s) {
    return s.toUtf8();
}

QString getStringFromData(const QByteArray &data) {
    // Decodes one whole buffer without state. An invalid UTF-8 sequence sets hasError and gives
    // null, while empty data gives "".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return QString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool isValidEmail(const QString &s) {
    return wholeMatch(s, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
}

bool isVAlidPhoneNumber(const QString &s) {
    return wholeMatch(s,
                      QStringLiteral("^0?(13[0-9]|15[012356789]|17[678]|18[0-9]|14[57])[0-9]{8}"));
}

bool isValidUrl(const QString &s) {
    // Letters as the scheme, then "://", then any number of non-space characters, possibly none.
    return wholeMatch(s, QStringLiteral("[a-zA-Z]+://\\S*"));
}

} // namespace splitac::quill
