/*
 * Turns an order into a frame. It asks the checksum endpoint for station + order and, on a
 * four-hex-digit answer, builds the frame text and bytes for the send step. Offline errors go to
 * the offline step; every other failure, including a malformed answer, goes to the failure step.
 * The steps are captured by value when a request is made, so a step set later does not reach
 * requests already out.
 */
#include "control/ChecksumClient.h"

#include "control/Frame.h"
#include "modbus/HexText.h"

#include <QDebug>

namespace splitac::control {

namespace {
constexpr qsizetype ChecksumDigits = 4;
} // namespace

ChecksumClient::ChecksumClient(net::ChecksumEndpoint endpoint)
    : endpoint_(std::move(endpoint)) {
    // The time-out is applied again in setEndpoint, so a replacing endpoint gets the same bound.
    endpoint_.setTimeoutInterval(RequestTimeout);
}

void ChecksumClient::setEndpoint(const net::ChecksumEndpoint &endpoint) {
    endpoint_ = endpoint;
    endpoint_.setTimeoutInterval(RequestTimeout);
}

bool ChecksumClient::isChecksum(const QByteArray &body) {
    // Size is checked first, then content. "0A1F" passes, but the same digits followed by a
    // newline fail on size.
    return body.size() == ChecksumDigits && modbus::isHexDigits(QByteArrayView(body));
}

void ChecksumClient::orderOperationWithOrderTag(const QString &eui, const QString &station,
                                                const QString &order, QObject *context) {
    const QString stationAndOrder = Frame::stationAndOrder(station, order);
    // The callbacks return without acting once context has been destroyed.
    QPointer<QObject> alive = context;
    endpoint_.get(
        stationAndOrder,
        [alive, send = send_, failure = failure_, eui, stationAndOrder](const QByteArray &body) {
            if (!alive)
                return;
            if (!isChecksum(body)) {
                // Whatever came back is no checksum: a frame built from it would be refused by
                // the gateway or not convertible at all.
                const QString shown = QString::fromUtf8(body.left(64).toPercentEncoding(" "));
                qWarning().noquote()
                    << "checksum service answered" << stationAndOrder << "with"
                    << QStringLiteral("'%1'").arg(shown) << "instead of four hexadecimal digits";
                if (failure)
                    failure(platform::Error::make(
                        ErrorDomain, InvalidAnswer,
                        QStringLiteral("the checksum service answered '%1', not four "
                                       "hexadecimal digits")
                            .arg(shown)));
                return;
            }
            // With no send step set, a valid checksum is dropped.
            if (!send)
                return;
            const QString checksum = QString::fromLatin1(body);
            send(OutgoingFrame{stationAndOrder, checksum,
                               Frame::text(eui, stationAndOrder, checksum),
                               Frame::data(eui, stationAndOrder, checksum)});
        },
        [alive, offline = offline_, failure = failure_,
         stationAndOrder](const platform::Error &error) {
            if (!alive)
                return;
            // Offline errors skip both the failure step and the debug line below.
            if (net::ChecksumEndpoint::isOffline(error)) {
                if (offline)
                    offline();
                return;
            }
            qDebug().noquote() << "checksum request for" << stationAndOrder
                               << "failed:" << error.localizedDescription();
            if (failure)
                failure(error);
        });
}

} // namespace splitac::control
