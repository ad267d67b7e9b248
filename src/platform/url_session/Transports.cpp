#include "platform/url_session/Transports.h"

#include "platform/url_session/AccessManagerTransfer.h"
#include "platform/url_session/HTTPConnectionPool.h"
#include "platform/url_session/PlainHTTPTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

namespace splitac::url_session {

Transports::Transports()
    : cookies_(std::make_unique<QNetworkCookieJar>())
    , runners_(std::make_unique<QObject>())
    , connections_(std::make_unique<HTTPConnectionPool>()) {}

Transports::~Transports() {
    // Tasks still running when the process ends never complete; their transfers stop first, then
    // the manager, which uses the jar.
    runners_.reset();
    accessManager_.reset();
    connections_.reset();
    cookies_.reset();
}

QNetworkAccessManager &Transports::accessManager() {
    if (!accessManager_) {
        accessManager_ = std::make_unique<QNetworkAccessManager>();
        accessManager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        accessManager_->setAutoDeleteReplies(false);
        // The manager takes the jar as its child; it stays this object's, shared with the plain
        // transfers, and outlives the manager.
        accessManager_->setCookieJar(cookies_.get());
        cookies_->setParent(nullptr);
    }
    return *accessManager_;
}

std::unique_ptr<Transfer> Transports::transferFor(TransferRequest request, TransferEvents events) {
    if (PlainHTTPTransfer::handles(request))
        return std::make_unique<PlainHTTPTransfer>(*connections_, *cookies_, std::move(request),
                                                   std::move(events));
    return std::make_unique<AccessManagerTransfer>(accessManager(), std::move(request),
                                                   std::move(events));
}

} // namespace splitac::url_session
