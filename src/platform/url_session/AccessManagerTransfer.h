#pragma once

#include "platform/url_session/Transfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

namespace splitac::url_session {

// A transfer through Qt's network access manager: the transport for what the session does not
// speak itself (TLS, credentials in the URL, answers only from a cache).
class AccessManagerTransfer final : public QObject, public Transfer {
    Q_OBJECT
public:
    AccessManagerTransfer(QNetworkAccessManager &manager, TransferRequest request,
                          TransferEvents events);
    ~AccessManagerTransfer() override;

    void start() override;
    void abort() override;

private:
    void onReadyRead();
    void onFinished();
    void reportResponse();

    QNetworkAccessManager &manager_;
    const TransferRequest request_;
    const TransferEvents events_;
    QPointer<QNetworkReply> reply_;
    bool responseReported_ = false;
};

} // namespace splitac::url_session
