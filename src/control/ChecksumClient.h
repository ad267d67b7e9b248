#pragma once

#include "net/http/ChecksumEndpoint.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace splitac::control {

// Gets the checksum of each order from the checksum service and hands over the finished frame:
// every order, poll or command, leaves through here. One request (with its own session manager)
// per order; nothing is retried.
class ChecksumClient final {
public:
    // One frame ready to be written: its text and the bytes it spells (nothing when the text is
    // not whole hexadecimal bytes, for example a checksum answer with a blank in it).
    struct OutgoingFrame {
        QString stationAndOrder;
        QString checksum;
        QString text;
        std::optional<QByteArray> data;
    };
    using SendStep = std::function<void(const OutgoingFrame &frame)>;
    using OfflineStep = std::function<void()>;
    using FailureStep = std::function<void(const platform::Error &error)>;

    explicit ChecksumClient(net::ChecksumEndpoint endpoint = {});

    const net::ChecksumEndpoint &endpoint() const { return endpoint_; }
    void setEndpoint(const net::ChecksumEndpoint &endpoint) { endpoint_ = endpoint; }
    // Receives each frame once its checksum has arrived.
    void setSendStep(SendStep step) { send_ = std::move(step); }
    // Runs for each order that failed because no network is up (the caller tells the user).
    void setOfflineStep(OfflineStep step) { offline_ = std::move(step); }
    // Runs for each order whose checksum request failed otherwise (service not running, an error
    // status, a time-out). Unset by default: the order is then dropped with only a debug line.
    void setFailureStep(FailureStep step) { failure_ = std::move(step); }

    // Asks for the checksum of station + order and, on the answer, builds the frame
    // "FD1108" + eui + station + order + checksum. The EUI and station are taken now; the steps
    // run later only while context lives. Every other failure drops the order (and runs the
    // failure step when one is set).
    void orderOperationWithOrderTag(const QString &eui, const QString &station,
                                    const QString &order, QObject *context);

private:
    net::ChecksumEndpoint endpoint_;
    SendStep send_;
    OfflineStep offline_;
    FailureStep failure_;
};

} // namespace splitac::control
