#pragma once

#include "platform/Error.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QTcpSocket;
class QTimer;

namespace splitac::net {

class AsyncReadPacket;
class AsyncSocketDelegate;
class AsyncWritePacket;

// Event-driven TCP client with first-in first-out read and write queues, per-request time-outs and
// tags. Every operation returns at once; outcomes reach the delegate later, one at a time, from the
// event loop of the thread that owns the socket. A QTcpSocket is the connection: its connected,
// readyRead, bytesWritten, errorOccurred and disconnected signals are the stream events.
//
// The delegate is not owned (see AsyncSocketDelegate for the lifetime contract). Destroying the
// socket closes it, so onSocketDidDisconnect still reaches the delegate of a started connection.
//
// Not provided, because nothing here uses them: listening for connections (accept mode),
// connecting to a raw socket address or through a chosen local interface, TLS, and moving the
// socket to other run-loop modes.
class AsyncSocket final : public QObject {
    Q_OBJECT

public:
    explicit AsyncSocket(AsyncSocketDelegate *delegate = nullptr, qint64 userData = 0,
                         QObject *parent = nullptr);
    ~AsyncSocket() override;
    Q_DISABLE_COPY_MOVE(AsyncSocket)

    // The delegate, or null once it has gone: a delegate that is also a QObject counts as gone
    // from the moment its QObject destruction starts, whatever the order of its base classes.
    AsyncSocketDelegate *delegate() const;
    void setDelegate(AsyncSocketDelegate *delegate);
    // True when no read or write is queued or current (setDelegate does not ask).
    bool canSafelySetDelegate() const;
    qint64 userData() const { return userData_; }
    void setUserData(qint64 userData) { userData_ = userData; }
    // Has no effect here: terminator reads always read ahead and keep the rest for later reads.
    void enablePreBuffering();
    // Throws AsyncSocketException when called from a thread other than the socket's while it is
    // attached to a connection.
    void checkForThreadSafety() const;

    // Starts connecting to a host name or numeric address. timeout in seconds; negative: none.
    // True when the attempt has started (the outcome comes by callback); false with *errPtr set
    // (possibly to a null error) when it could not start. Throws AsyncSocketException without a
    // delegate or when not isDisconnected().
    bool connectToHost(const QString &host, quint16 port, double timeout,
                       platform::Error *errPtr = nullptr);
    bool connectToHost(const QString &host, quint16 port, platform::Error *errPtr = nullptr);

    // Closes at once; a started connection ends with onSocketDidDisconnect alone.
    void disconnect();
    // QObject's own disconnect overloads stay reachable beside the socket's.
    using QObject::disconnect;
    // Close once the named queues have run empty; reads and writes queued afterwards are dropped.
    void disconnectAfterReading();
    void disconnectAfterWriting();
    void disconnectAfterReadingAndWriting();
    // Bytes received and not delivered; only inside onSocketWillDisconnectWithError, else null.
    QByteArray unreadData();

    bool isConnected() const;
    bool isDisconnected() const;
    QString connectedHost() const;
    quint16 connectedPort() const;
    QString localHost() const;
    quint16 localPort() const;
    bool isIPv4() const;
    bool isIPv6() const;
    // One-line diagnostic text.
    QString description() const;

    // Reads of whatever has arrived (at least one byte), optionally into the caller's buffer at
    // offset and at most maxLength bytes (0: no maximum).
    void readDataWithTimeout(double timeout, qint64 tag);
    void readDataWithTimeout(double timeout, std::shared_ptr<QByteArray> buffer, quint64 offset,
                             qint64 tag);
    void readDataWithTimeout(double timeout, std::shared_ptr<QByteArray> buffer, quint64 offset,
                             quint64 maxLength, qint64 tag);
    // Reads of exactly length bytes.
    void readDataToLength(quint64 length, double timeout, qint64 tag);
    void readDataToLength(quint64 length, double timeout, std::shared_ptr<QByteArray> buffer,
                          quint64 offset, qint64 tag);
    // Reads up to and including the terminator term.
    void readDataToData(const QByteArray &term, double timeout, qint64 tag);
    void readDataToData(const QByteArray &term, double timeout, quint64 maxLength, qint64 tag);
    void readDataToData(const QByteArray &term, double timeout, std::shared_ptr<QByteArray> buffer,
                        quint64 offset, qint64 tag);
    void readDataToData(const QByteArray &term, double timeout, std::shared_ptr<QByteArray> buffer,
                        quint64 offset, quint64 maxLength, qint64 tag);
    void writeData(const QByteArray &data, double timeout, qint64 tag);

    // Progress of the current read (total is its fixed length, 0 for other reads): bytesDone /
    // total, 1.0 without a fixed length, NaN with no current read. Out-parameters are optional.
    float progressOfReadReturningTag(qint64 *tag, quint64 *bytesDone, quint64 *total) const;
    float progressOfWriteReturningTag(qint64 *tag, quint64 *bytesDone, quint64 *total) const;

    static QByteArray CRLFData();
    static QByteArray CRData();
    static QByteArray LFData();
    static QByteArray ZeroData();

private:
    friend class AsyncSocketDelegate;
    enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Error };

    void forgetDelegate(AsyncSocketDelegate *delegate);
    void openStream(const QString &host, quint16 port);
    void disposeStream();
    platform::Error streamError() const;

    void handleStreamOpened();
    void handleBytesAvailable();
    void handleBytesWritten();
    void handleStreamError(QAbstractSocket::SocketError error);
    void handleStreamEnd();
    void doConnectTimeout();
    void closeWithError(const platform::Error &err);
    void close();
    void emptyQueues();
    void recoverUnreadData();
    void maybeScheduleDisconnect();

    void queueRead(std::shared_ptr<AsyncReadPacket> packet);
    void scheduleDequeueRead();
    void maybeDequeueRead();
    bool hasBytesAvailable() const;
    void doBytesAvailable();
    void completeCurrentRead(const std::shared_ptr<AsyncReadPacket> &packet);
    void endCurrentRead();
    void doReadTimeout();

    void scheduleDequeueWrite();
    void maybeDequeueWrite();
    bool canAcceptBytes() const;
    void doSendBytes();
    void completeCurrentWrite(const std::shared_ptr<AsyncWritePacket> &packet);
    void endCurrentWrite();
    void doWriteTimeout();

    AsyncSocketDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateObject_; // the delegate as a QObject, when it is one
    bool delegateIsObject_ = false;
    qint64 userData_ = 0;
    quint16 flags_ = 0;

    QTcpSocket *stream_ = nullptr;
    StreamStatus streamStatus_ = StreamStatus::NotOpen;
    int streamBusy_ = 0; // > 0 while inside a call into or a signal of stream_
    bool hasNativeSocket_ = false;
    QHostAddress peerAddress_;
    quint16 peerPort_ = 0;
    QHostAddress localAddress_;
    quint16 localPort_ = 0;

    QTimer *connectTimer_ = nullptr;
    QTimer *readTimer_ = nullptr;
    QTimer *writeTimer_ = nullptr;

    std::deque<std::shared_ptr<AsyncReadPacket>> readQueue_;
    std::shared_ptr<AsyncReadPacket> currentRead_;
    QByteArray partialReadBuffer_;
    std::deque<std::shared_ptr<AsyncWritePacket>> writeQueue_;
    std::shared_ptr<AsyncWritePacket> currentWrite_;
    quint64 unconfirmedWriteBytes_ = 0; // of the current write, handed to stream_, not yet sent
};

} // namespace splitac::net
