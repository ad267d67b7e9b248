#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Hexadecimal text to bytes, as every frame is converted before it is written to a gateway.
namespace splitac::control::change {

// The bytes that `text` spells, two hexadecimal digits (either case) per byte. Nothing for an odd
// number of characters or any character that is not an ASCII hexadecimal digit (bytes already
// converted are dropped); empty data, not nothing, for an empty text.
std::optional<QByteArray> dataWithHexString(QStringView text);

} // namespace splitac::control::change
