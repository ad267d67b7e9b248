#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text helpers. A null QString stands for "no string" where a helper may answer nothing.
namespace splitac::quill {

// The length characters of s from index, or a null string when the range does not lie wholly
// inside s (never a partial substring). Negative arguments give a null string.
QString getSubstringIndex(const QString &s, qint64 index, qint64 length);
// Hexadecimal digits 0-9 and lower-case a-f read most significant first; every other character
// (upper-case letters included) is skipped; 32-bit arithmetic that wraps.
qint32 int16WithString(const QString &s);

bool isBlank(const QString &s);
bool isValid(const QString &s);
QString removeWhiteSpacesFromString(const QString &s);
quint64 countNumberOfWords(const QString &s);
bool containsString(const QString &s, const QString &part);
bool isBeginsWith(const QString &s, const QString &prefix);
bool isEndssWith(const QString &s, const QString &suffix);
QString replaceCharcter(const QString &s, const QString &from, const QString &to);
QString getSubstringFrom(const QString &s, qint64 from, qint64 to);
QString addString(const QString &s, const QString &tail);
QString removeSubString(const QString &s, const QString &part);
bool containsOnlyLetters(const QString &s);
bool containsOnlyNumbers(const QString &s);
bool containsOnlyNumbersAndLetters(const QString &s);
bool isInThisarray(const QString &s, const QStringList &array);
QString getStringFromArray(const QStringList &array);
QStringList getArray(const QString &s);
QString getMyApplicationVersion();
QString getMyApplicationName();
QString getUTF8String(const QString &s);
QByteArray convertToData(const QString &s);
QString getStringFromData(const QByteArray &data);
bool isValidEmail(const QString &s);
bool isVAlidPhoneNumber(const QString &s);
bool isValidUrl(const QString &s);

} // namespace splitac::quill
