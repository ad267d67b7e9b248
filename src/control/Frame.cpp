/*
 * Builds an order frame's text by plain concatenation and leaves every check on digits and length
 * to the modbus hex conversion. An odd-length or non-hexadecimal part therefore surfaces only as
 * an empty optional from data().
 */
#include "control/Frame.h"

#include "modbus/FramePrefix.h"
#include "modbus/HexText.h"

namespace splitac::control {

QString Frame::stationAndOrder(const QString &station, const QString &order) {
    return station + order;
}

QString Frame::text(const QString &eui, const QString &stationAndOrder, const QString &checksum) {
    return modbus::framePrefixText() + eui + stationAndOrder + checksum;
}

std::optional<QByteArray> Frame::data(const QString &eui, const QString &stationAndOrder,
                                      const QString &checksum) {
    return modbus::dataWithHexString(text(eui, stationAndOrder, checksum));
}

} // namespace splitac::control
