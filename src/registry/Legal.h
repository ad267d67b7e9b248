#pragma once

#include <QString>

// Checks of what a person types into the add-device form. Pure functions on text, no widgets.
namespace splitac::registry::legal {

// True when every character is an ASCII decimal digit; true for the empty text.
bool isPureNumandCharacters(const QString &text);

// The value of an all-digit text as a 32-bit signed integer: 0 for the empty text, saturating at
// 2147483647 on overflow.
qint32 saturatedIntValue(const QString &digits);

// All digits with a value from 0 to 65535; the empty text is legal (port 0).
bool isLegalPort(const QString &text);

// Four dot-separated all-digit components, each 0 to 255. An empty component counts as 0, so
// "1..2.3" and "..." are legal.
bool isLegalIP(const QString &text);

// Exactly two hexadecimal digits: the one station byte of a frame.
bool isLegalStation(const QString &text);

// A non-empty, even number of hexadecimal digits: whole bytes of a frame.
bool isLegalEUI(const QString &text);

} // namespace splitac::registry::legal
