#pragma once

#include "net/http/ChecksumEndpoint.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace splitac::control {

// Gets the checksum of each order from the checksum service and hands over the finished frame:
// every order, poll or command, leaves through here. One request per order (all through the
// endpoint's one session manager), bounded by a 3-s time-out; an answer counts only when it is
// exactly four hexadecimal digits. Exactly one step runs per order: send, offline or failure.
// Nothing is retried here.
class ChecksumClient final {
public:
    // How long one checksum request may take before it fails as timed out.
    static constexpr double RequestTimeout = 3.0; // seconds

    static inline const QString ErrorDomain = QStringLiteral("ChecksumClientErrorDomain");
    enum ErrorCode {
        InvalidAnswer = 1, // the body is not exactly four hexadecimal digits
    };

    // One frame ready to be written: its text and the bytes it spells (nothing when the EUI or
    // station are not whole hexadecimal bytes).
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
    void setEndpoint(const net::ChecksumEndpoint &endpoint);
    // Receives each frame once its checksum has arrived.
    void setSendStep(SendStep step) { send_ = std::move(step); }
    // Runs for each order that failed because no network is up.
    void setOfflineStep(OfflineStep step) { offline_ = std::move(step); }
    // Runs for each order whose checksum request failed otherwise: the service not running, an
    // error status, a time-out, or an answer that is no checksum (ErrorDomain, InvalidAnswer).
    void setFailureStep(FailureStep step) { failure_ = std::move(step); }

    // Whether body is a checksum answer: exactly four hexadecimal digits, nothing around them.
    static bool isChecksum(const QByteArray &body);

    // Asks for the checksum of station + order and, on the answer, builds the frame
    // "FD1108" + eui + station + order + checksum. The EUI and station are taken now; the steps
    // run later only while context lives.
    void orderOperationWithOrderTag(const QString &eui, const QString &station,
                                    const QString &order, QObject *context);

private:
    net::ChecksumEndpoint endpoint_;
    SendStep send_;
    OfflineStep offline_;
    FailureStep failure_;
};

} // namespace splitac::control
