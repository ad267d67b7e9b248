#include "control/ChecksumClient.h"

#include "control/Frame.h"

#include <QDebug>

namespace splitac::control {

ChecksumClient::ChecksumClient(net::ChecksumEndpoint endpoint)
    : endpoint_(std::move(endpoint)) {}

void ChecksumClient::orderOperationWithOrderTag(const QString &eui, const QString &station,
                                                const QString &order, QObject *context) {
    const QString stationAndOrder = Frame::stationAndOrder(station, order);
    QPointer<QObject> alive = context;
    endpoint_.get(
        stationAndOrder,
        [alive, send = send_, eui, stationAndOrder](const QByteArray &body) {
            if (!alive || !send)
                return;
            // The body is the checksum exactly as received: no trimming, no check.
            const QString checksum = QString::fromUtf8(body);
            send(OutgoingFrame{stationAndOrder, checksum,
                               Frame::text(eui, stationAndOrder, checksum),
                               Frame::data(eui, stationAndOrder, checksum)});
        },
        [alive, offline = offline_, failure = failure_,
         stationAndOrder](const platform::Error &error) {
            if (!alive)
                return;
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
