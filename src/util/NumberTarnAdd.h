#pragma once

#include <QString>
#include <QVariant>

// Lenient number parsing.
namespace splitac::tarnadd {

// A number from text: "true"/"yes"/"false"/"no" as booleans (any case, blanks around ignored),
// "nil"/"null"/"<null>" as nothing, "0x1F" and "-0x1F" as hexadecimal, otherwise a decimal number
// in the current locale. An invalid QVariant stands for "no number".
QVariant numberWithString(const QString &s);

} // namespace splitac::tarnadd
