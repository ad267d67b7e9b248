#pragma once

#include <QByteArray>
#include <QString>

// MD5 digests as lower-case hexadecimal text.
namespace splitac::hash {

// MD5 of the UTF-8 bytes of s up to (not including) the first zero byte.
QString md5String(const QString &s);
// "%02x" of each of the first count bytes; "" for a count of 0 or less. A count beyond the
// bytes given stops at their end.
QString stringFromBytes(const QByteArray &bytes, qint32 count);
// md5String of s followed by the fixed salt.
QString shayanString(const QString &s);
QString doubleMD5(const QString &s);
// The MD5 text of s rotated left by two characters.
QString MD5Reorder(const QString &s);

inline constexpr char ShayanSalt[] = "516";

} // namespace splitac::hash
