/*
 * Checks form text without widgets: the digit test and the saturating conversion feed the port and
 * IP checks, while the station and EUI checks rest on the hex-digit test.
 */
#include "registry/Legal.h"

#include "modbus/HexText.h"

#include <QStringList>

#include <limits>

namespace splitac::registry::legal {

bool isPureNumandCharacters(const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

qint32 saturatedIntValue(const QString &digits) {
    constexpr qint64 max = std::numeric_limits<qint32>::max();
    qint64 value = 0;
    for (const QChar c : digits) {
        // The value is checked after each digit, so the 64-bit sum cannot overflow: for
        // "99999999999" the tenth digit already passes 2147483647, and that value is returned.
        value = value * 10 + (c.unicode() - u'0');
        if (value > max)
            return qint32(max);
    }
    return qint32(value);
}

bool isLegalPort(const QString &text) {
    if (!isPureNumandCharacters(text))
        return false;
    const qint32 value = saturatedIntValue(text);
    return value >= 0 && value < 65536;
}

bool isLegalIP(const QString &text) {
    const QStringList components = text.split(u'.');
    for (const QString &component : components) {
        if (!isPureNumandCharacters(component))
            return false;
    }
    // The digit check runs before the count, so "1.2.3" fails here and "a.b" fails in the loop
    // above.
    if (components.size() != 4)
        return false;
    for (const QString &component : components) {
        const qint32 value = saturatedIntValue(component);
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

bool isLegalStation(const QString &text) {
    return text.size() == 2 && modbus::isHexDigits(text);
}

bool isLegalEUI(const QString &text) {
    return !text.isEmpty() && text.size() % 2 == 0 && modbus::isHexDigits(text);
}

} // namespace splitac::registry::legal
