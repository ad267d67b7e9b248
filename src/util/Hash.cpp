/*
 * Computes MD5 digests of strings as lower-case hex text. md5String feeds UTF-8 bytes to
 * QCryptographicHash, and stringFromBytes turns the 16-byte digest into 32 hex characters. The
 * remaining helpers are compositions of md5String.
 */
#include "util/Hash.h"

#include <QCryptographicHash>

namespace splitac::hash {

QString md5String(const QString &s) {
    QByteArray bytes = s.toUtf8();
    // Bytes from the first zero byte on are dropped, so "a" followed by U+0000 and "b" hashes the
    // same as "a".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return stringFromBytes(QCryptographicHash::hash(bytes, QCryptographicHash::Md5), 16);
}

QString stringFromBytes(const QByteArray &bytes, qint32 count) {
    if (count <= 0)
        return QStringLiteral("");
    return QString::fromLatin1(bytes.left(count).toHex());
}

QString shayanString(const QString &s) {
    return md5String(s + QLatin1String(ShayanSalt));
}

QString doubleMD5(const QString &s) {
    // The inner digest's hex text is hashed again as text.
    return md5String(md5String(s));
}

QString MD5Reorder(const QString &s) {
    const QString h = md5String(s);
    // For example, h = "ab12..." becomes "12...ab".
    return h.mid(2) + h.left(2);
}

} // namespace splitac::hash
