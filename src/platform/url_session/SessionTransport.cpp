#include "platform/url_session/SessionTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

namespace splitac::url_session {

SessionTransport::SessionTransport(QNetworkCookieJar &cookies, QObject *parent)
    : QObject(parent)
    , cookies_(cookies)
    , runners_(std::make_unique<QObject>()) {}

SessionTransport::~SessionTransport() {
    // Runners still here when the thread stops belong to tasks that never complete, as the
    // process is ending; they stop their replies before the manager goes.
    runners_.reset();
    manager_.reset();
}

QNetworkAccessManager &SessionTransport::accessManager() {
    if (!manager_) {
        manager_ = std::make_unique<QNetworkAccessManager>();
        manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        manager_->setAutoDeleteReplies(false);
        // The manager takes the jar as its child; it stays the network thread's, shared by every
        // session's manager, and outlives them.
        manager_->setCookieJar(&cookies_);
        cookies_.setParent(nullptr);
    }
    return *manager_;
}

} // namespace splitac::url_session
