#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours from numbers and from hexadecimal text.
namespace splitac::tarnadd {

// Opaque colour of red, green and blue 0 to 255 (values outside that range are kept as given).
QColor colorForRGB(int red, int green, int blue);
// Opaque colour from 0xRRGGBB; bits above bit 23 are ignored.
QColor colorWithRGB(quint32 rgb);
// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (or with "0x" or no prefix, any case, surrounding white
// space ignored). A single digit is not doubled: "F" means 15/255, so "#FFF" is a very dark grey.
// Nothing for any other length.
std::optional<QColor> colorWithRGBString(const QString &text);

} // namespace splitac::tarnadd
