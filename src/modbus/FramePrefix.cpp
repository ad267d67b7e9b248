/*
 * Supplies the fixed three-byte gateway frame prefix, both as bytes and as hexadecimal text.
 */
#include "modbus/FramePrefix.h"

#include "modbus/HexText.h"

namespace splitac::modbus {

QByteArray framePrefix() {
    return QByteArrayLiteral("\xFD\x11\x08");
}

QString framePrefixText() {
    return hexText(framePrefix());
}

} // namespace splitac::modbus
