#pragma once

#include "control/ChecksumClient.h"
#include "control/ReplyAssembler.h"
#include "control/ReplyDecoder.h"
#include "net/async_socket/AsyncSocketDelegate.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace splitac::net {
class AsyncSocket;
}
namespace splitac::registry {
class Device;
}

namespace splitac::control {

// The connection of one open unit: connects to its gateway, polls its state, sends every order
// (through the checksum client), cuts what is read into whole replies and decodes them into the
// unit's record. It knows nothing of widgets; what the user should see comes out as signals.
//
// Beyond the bare protocol it keeps a unit that stops answering visible: a frame that gets no
// reply within the reply time-out counts as one read time-out, and three make the unit offline
// until a reply arrives again.
class ControlSession final : public QObject, public net::AsyncSocketDelegate {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultPollInterval{5000};
    static constexpr std::chrono::milliseconds DefaultReplyTimeout{3000};
    static constexpr double FirstConnectTimeout = 1.0; // seconds
    static constexpr double FrameConnectTimeout = 3.0;
    static constexpr int OfflineAfterTimeouts = 3;

    ControlSession(std::shared_ptr<registry::Device> device, net::ChecksumEndpoint endpoint,
                   QObject *parent = nullptr);
    ~ControlSession() override;
    Q_DISABLE_COPY_MOVE(ControlSession)

    const std::shared_ptr<registry::Device> &device() const { return device_; }
    ChecksumClient &checksumClient() { return checksumClient_; }

    // Shorter intervals for tests and soak runs; the app keeps the defaults.
    void setPollInterval(std::chrono::milliseconds interval);
    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }

    // Whether this unit's frames can be built at all (its EUI and station are whole hexadecimal
    // bytes); when not, every order would vanish on the way.
    bool canBuildFrames() const;

    // First connection (1 s connect time-out); polling starts when the attempt starts and is
    // stopped again if this first attempt fails.
    void connectServers();
    void setTimer();
    // The poll timer's action: the state poll.
    void getState();
    // Sends one order (poll or command) once its checksum has arrived.
    void orderOperationWithOrderTag(const QString &order);
    // Full reconnect without time-out; polling stops for good.
    void connectHost();
    // Leaves the unit: polling stops, the connection closes, and whatever arrives later changes
    // nothing.
    void close();

    bool isClosed() const { return closed_; }
    bool isPolling() const { return connectTimer_.isActive(); }
    bool isConnected() const;
    int countError() const { return countError_; }
    net::AsyncSocket *clientSocket() const { return clientSocket_.get(); }

    // Socket callbacks.
    void onSocketDidConnectToHost(net::AsyncSocket *sock, const QString &host,
                                  quint16 port) override;
    void onSocketDidReadData(net::AsyncSocket *sock, const QByteArray &data, qint64 tag) override;
    void onSocketWillDisconnectWithError(net::AsyncSocket *sock,
                                         const platform::Error &err) override;
    void onSocketDidDisconnect(net::AsyncSocket *sock) override;

signals:
    // A reply was decoded into the record; the screen shows the effects.
    void replyDecoded(const splitac::control::ReplyEffects &effects);
    // A connection could not be made ("连接服务器失败", the unit offline).
    void connectFailed();
    // connectServers found the socket connected already ("socket已经连接").
    void alreadyConnected();
    // The socket said it connected but is not ("连接失败").
    void connectReportedWithoutConnection();
    // Three frames in a row went unanswered: the unit is offline.
    void unitOffline();
    // The reconnect could not start; description is the error's text.
    void reconnectFailed(const QString &description);
    // An order failed because there is no network (one signal per order).
    void checksumServiceOffline();
    // An order's checksum request failed otherwise (the service is not running, answered with an
    // error or took too long); the order was dropped. The panel leaves this unconnected, as it
    // drops such orders silently; a command-line controller reports it.
    void checksumServiceFailed(const QString &description);
    // A frame was written (its text), for logs and tests.
    void frameSent(const QString &frameText);

private:
    // A new socket with this session as its delegate; the old one is closed.
    void replaceSocket();
    // Connects the current (disconnected) socket; false when the attempt could not start.
    bool startConnect(double timeout, platform::Error *error);
    void sendFrame(const ChecksumClient::OutgoingFrame &frame);
    void queueRead();
    void handleReply(const QByteArray &reply);
    void countReadTimeout();
    void checkReplyDeadlines();
    void armReplyTimer();
    void forgetPendingReplies();

    std::shared_ptr<registry::Device> device_;
    ChecksumClient checksumClient_;
    std::unique_ptr<net::AsyncSocket> clientSocket_;
    QTimer connectTimer_;
    std::chrono::milliseconds replyTimeout_ = DefaultReplyTimeout;
    int countError_ = 0;
    bool closed_ = false;
    // The first connection decides whether polling goes on (see connectServers).
    bool firstConnectPending_ = false;
    // The current socket has been connected (a failure before that is a failed connect).
    bool socketConnected_ = false;
    ReplyAssembler assembler_;
    // An unfinished reply is dropped when the rest does not come in time.
    QTimer fragmentTimer_;
    // When each written frame's reply is due, oldest first.
    QList<QDeadlineTimer> replyDeadlines_;
    QTimer replyTimer_;
};

} // namespace splitac::control
