#pragma once

#include "control/ChecksumClient.h"
#include "control/OrderQueue.h"
#include "control/ReplyAssembler.h"
#include "control/ReplyDecoder.h"
#include "control/UnconfirmedCommands.h"
#include "net/async_socket/AsyncSocketDelegate.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QStringList>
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
// Orders reach the unit one at a time in the order they were given: one checksum request is in
// flight at once (OrderQueue), each frame joins the socket's write queue when its checksum has
// come, and a frame given while the connection is being set up waits in that queue. A user's
// command is wanted for its lifetime (UnconfirmedCommands): a command that could not be written
// goes out with the next poll, one the unit was shown not to hold after its write is written
// again (at most twice), and one still not confirmed when its lifetime ends is dropped and told
// (commandEnded), never sent later. Once a command has ended, what the unit holds is left alone.
//
// Beyond the bare protocol it keeps a unit that stops answering visible: a frame that gets no
// reply within the reply time-out, or a poll whose checksum cannot be had, counts as one
// unanswered frame, and three in a row make the unit offline until a reply arrives again. Polling
// goes on while the gateway cannot be reached, so the unit shows again as soon as it answers.
class ControlSession final : public QObject, public net::AsyncSocketDelegate {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultPollInterval{5000};
    static constexpr std::chrono::milliseconds DefaultReplyTimeout{3000};
    static constexpr double FirstConnectTimeout = 1.0; // seconds
    static constexpr double FrameConnectTimeout = 3.0;
    static constexpr int OfflineAfterTimeouts = 3;
    // How long a tapped command is wanted: past it, it is dropped and told, never sent later.
    static constexpr std::chrono::milliseconds CommandLifetime{30'000};

    // Why a user's command was not sent.
    enum class NotSentReason {
        ServiceUnreachable, // the checksum service did not answer (down, refused, timed out)
        InvalidAnswer,      // it answered with something that is no checksum
    };
    Q_ENUM(NotSentReason)

    ControlSession(std::shared_ptr<registry::Device> device, net::ChecksumEndpoint endpoint,
                   QObject *parent = nullptr);
    ~ControlSession() override;
    Q_DISABLE_COPY_MOVE(ControlSession)

    const std::shared_ptr<registry::Device> &device() const { return device_; }
    ChecksumClient &checksumClient() { return checksumClient_; }

    // Shorter intervals for tests and soak runs; the app keeps the defaults.
    void setPollInterval(std::chrono::milliseconds interval);
    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }
    // The lifetime of the commands given without one of their own.
    void setCommandLifetime(std::chrono::milliseconds lifetime) { commandLifetime_ = lifetime; }
    std::chrono::milliseconds commandLifetime() const { return commandLifetime_; }

    // Whether this unit's frames can be built at all (its EUI and station are whole hexadecimal
    // bytes); when not, every order would vanish on the way.
    bool canBuildFrames() const;
    // Whether the stored port is a TCP port (1 to 65535); a hand-edited file may hold anything.
    bool hasValidPort() const;

    // First connection (1 s connect time-out); polling starts with it and goes on whether or not
    // the gateway can be reached (each poll tries to connect again).
    void connectServers();
    void setTimer();
    // The poll timer's action: commands that could not be written yet go out, then the state
    // poll (unless one is still waiting) and, when asked for, the measurement poll.
    void getState();
    // Whether each poll also asks for the measurements (while someone looks at them).
    void setPollsMeasurements(bool polls) { pollsMeasurements_ = polls; }
    bool pollsMeasurements() const { return pollsMeasurements_; }
    // Queues one order (poll or command); it is sent once its checksum has arrived and every
    // order given before it has been sent. A command is wanted for `lifetime` (the session's
    // command lifetime when not given).
    void orderOperationWithOrderTag(const QString &order,
                                    std::optional<std::chrono::milliseconds> lifetime = {});
    // Full reconnect without time-out; polling stops for good.
    void connectHost();
    // Leaves the unit: polling stops, waiting orders are dropped, the connection closes, and
    // whatever arrives later changes nothing.
    void close();

    bool isClosed() const { return closed_; }
    bool isPolling() const { return connectTimer_.isActive(); }
    bool isConnected() const;
    int countError() const { return countError_; }
    net::AsyncSocket *clientSocket() const { return clientSocket_.get(); }
    // Orders waiting for their checksum (the one being asked for included).
    qsizetype waitingOrders() const {
        return orders_.queuedCount() + (orders_.hasInFlight() ? 1 : 0);
    }
    // Commands the unit has not confirmed yet, in the order given.
    QStringList unconfirmedCommands() const { return unconfirmed_.orders(); }
    // The longest time a command that has not been written yet still waits for a connection
    // (0: none waits).
    qint64 unsentCommandLifetimeMs() const { return unconfirmed_.longestUnsentLifetimeMs(); }

    // Socket callbacks.
    void onSocketDidConnectToHost(net::AsyncSocket *sock, const QString &host,
                                  quint16 port) override;
    void onSocketDidReadData(net::AsyncSocket *sock, const QByteArray &data, qint64 tag) override;
    void onSocketDidWriteDataWithTag(net::AsyncSocket *sock, qint64 tag) override;
    void onSocketWillDisconnectWithError(net::AsyncSocket *sock,
                                         const platform::Error &err) override;
    void onSocketDidDisconnect(net::AsyncSocket *sock) override;

signals:
    // A reply was decoded into the record; the screen shows the effects.
    void replyDecoded(const splitac::control::ReplyEffects &effects);
    // The connection to the gateway is up.
    void connected();
    // A connection could not be made ("连接服务器失败", the unit offline). Frames that were
    // waiting for it were not sent.
    void connectFailed();
    // connectServers found the socket connected already ("socket已经连接").
    void alreadyConnected();
    // The socket said it connected but is not ("连接失败").
    void connectReportedWithoutConnection();
    // Three frames in a row went unanswered: the unit is offline.
    void unitOffline();
    // The reconnect could not start; description is the error's text.
    void reconnectFailed(const QString &description);
    // An order failed because there is no network.
    void checksumServiceOffline();
    // An order's checksum request failed otherwise (the service is not running, answered with an
    // error or with no checksum, or took too long); description says how.
    void checksumServiceFailed(const QString &description);
    // A user's command could not be sent because its checksum could not be had (not for the
    // offline case, which checksumServiceOffline tells). It stays wanted for the rest of its
    // lifetime and goes out with the next poll.
    void commandNotSent(const QString &order, splitac::control::ControlSession::NotSentReason why);
    // The unit answered a command with a Modbus exception: it will not take it, and it is not
    // sent again. replyText is the answer as hexadecimal text.
    void commandRefused(const QString &order, const QString &replyText);
    // A command ended without the unit holding what it asked: its lifetime ended, the unit
    // answered with a value of its own, or its writes did not take. It is not sent again.
    void commandEnded(const splitac::control::CommandEnd &end);
    // A frame was handed to the network (its text), for logs and tests.
    void frameSent(const QString &frameText);

private:
    // A frame given to the current socket, in the order given; its reply is due once written.
    struct SentFrame {
        OrderQueue::Entry entry;
        QString text;
        bool written = false;
        QDeadlineTimer replyDue;
    };

    // A new socket with this session as its delegate; the old one is closed.
    void replaceSocket();
    // Connects the current (disconnected) socket; false when the attempt could not start.
    bool startConnect(double timeout, platform::Error *error);
    void enqueue(const QString &order, OrderQueue::Origin origin,
                 QDeadlineTimer lifetime = QDeadlineTimer(QDeadlineTimer::Forever));
    // Queues the commands that are to be written now and are not on their way already.
    void sendWantedCommands();
    // Drops the commands whose lifetime is over and tells each one.
    void expireCommands();
    void armLifetimeTimer();
    void tellEnded(const QList<CommandEnd> &ended);
    // Asks for the next order's checksum when none is being asked for.
    void askNextChecksum();
    void onChecksum(const ChecksumClient::OutgoingFrame &frame);
    void onChecksumFailed(bool offline, const platform::Error &error);
    void sendFrame(const OrderQueue::Entry &entry, const ChecksumClient::OutgoingFrame &frame);
    bool isOutstanding(const QString &order) const;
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
    std::chrono::milliseconds commandLifetime_ = CommandLifetime;
    int countError_ = 0;
    bool closed_ = false;
    bool pollsMeasurements_ = false;
    // The current socket has been connected (a failure before that is a failed connect).
    bool socketConnected_ = false;
    OrderQueue orders_;
    UnconfirmedCommands unconfirmed_;
    ReplyAssembler assembler_;
    // An unfinished reply is dropped when the rest does not come in time.
    QTimer fragmentTimer_;
    // Frames given to the current socket and not answered yet, oldest first.
    QList<SentFrame> sent_;
    QTimer replyTimer_;
    // Fires when the next command's lifetime ends.
    QTimer lifetimeTimer_;
};

} // namespace splitac::control
