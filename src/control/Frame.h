#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace splitac::control {

// The frame that carries one order to a unit: the frame prefix "FD1108" + EUI + station + order +
// checksum, as text and as the bytes written to the gateway. Nothing is validated or padded here:
// an EUI with an odd number of digits makes a text that converts to no bytes at all.
class Frame final {
public:
    Frame() = delete;

    // The text whose checksum is asked for and which follows the EUI in the frame.
    static QString stationAndOrder(const QString &station, const QString &order);

    // "FD1108" + eui + stationAndOrder + checksum, each used exactly as given.
    static QString text(const QString &eui, const QString &stationAndOrder,
                        const QString &checksum);

    // The bytes of text(); nothing when that text has an odd length or a non-hexadecimal
    // character.
    static std::optional<QByteArray> data(const QString &eui, const QString &stationAndOrder,
                                          const QString &checksum);
};

} // namespace splitac::control
