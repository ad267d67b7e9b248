/*
 * Provides an asynchronous TCP client on top of QTcpSocket that reports everything to an
 * AsyncSocketDelegate. Reads and writes wait in two queues, and at most one of each is active.
 * They are started by deferred calls (DeferredCalls, named so they can be cancelled), advanced by
 * QTcpSocket's readyRead and bytesWritten signals, and bounded by single-shot timers. Bytes read
 * past a terminator are kept in partialReadBuffer_, which later reads use before the stream. Every
 * ending goes through closeWithError or close, and then onSocketDidDisconnect. Any delegate call
 * may destroy the socket, so each one is followed by a QPointer check before any member is
 * touched.
 */
#include "net/async_socket/AsyncSocket.h"

#include "net/async_socket/AsyncReadPacket.h"
#include "net/async_socket/AsyncSocketDelegate.h"
#include "net/async_socket/AsyncSocketError.h"
#include "net/async_socket/AsyncSocketException.h"
#include "net/async_socket/AsyncWritePacket.h"
#include "platform/ConsoleLog.h"
#include "platform/DeferredCalls.h"

#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <limits>

namespace splitac::net {

using platform::ConsoleLog;
using platform::DeferredCalls;
using platform::Error;

namespace {

// Bits of flags_. close() clears every bit except kPreBufferingEnabled.
enum Flag : quint16 {
    kPreBufferingEnabled = 0x0001,
    kConnectionStarted = 0x0002,
    kReadStreamOpened = 0x0004,
    kWriteStreamOpened = 0x0008,
    kForbidReadsWrites = 0x0040,
    kDisconnectAfterReads = 0x0080,
    kDisconnectAfterWrites = 0x0100,
    kClosingWithError = 0x0200,
    kDequeueReadScheduled = 0x0400,
    kDequeueWriteScheduled = 0x0800,
    kSocketCanAcceptBytes = 0x1000,
    kSocketHasBytesAvailable = 0x2000,
};

// Names under which deferred calls are posted, so close() and emptyQueues() can cancel a pending
// call of one kind.
const QString kOpenCall = QStringLiteral("openStream");
const QString kDequeueReadCall = QStringLiteral("maybeDequeueRead");
const QString kDequeueWriteCall = QStringLiteral("maybeDequeueWrite");
const QString kDisconnectCall = QStringLiteral("disconnect");

// Rounds up to whole milliseconds and clamps at INT_MAX. Example: 0.0015 s gives 2 ms. Callers
// pass only non-negative values.
int timerInterval(double seconds) {
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                         : int(ms);
}

QString addressText(const QHostAddress &address) {
    // Plain numeric text, without an IPv6 scope.
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain.toString();
}

QTimer *makeTimer(QObject *parent) {
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    return timer;
}

// Counts a nested call into (or a signal of) the stream, so that closing meanwhile defers
// deleting the QTcpSocket until it has returned. Survives the socket being destroyed inside.
class StreamBusyScope final {
public:
    // The counter is a member of the socket, so the destructor touches it only if the socket still
    // exists. Otherwise the reference would dangle.
    StreamBusyScope(AsyncSocket *socket, int &counter)
        : socket_(socket)
        , counter_(counter) {
        ++counter_;
    }
    ~StreamBusyScope() {
        if (socket_)
            --counter_;
    }
    Q_DISABLE_COPY_MOVE(StreamBusyScope)

private:
    QPointer<AsyncSocket> socket_;
    int &counter_;
};

} // namespace

AsyncSocket::AsyncSocket(AsyncSocketDelegate *delegate, qint64 userData, QObject *parent)
    : QObject(parent)
    , userData_(userData)
    , flags_(kPreBufferingEnabled)
    , connectTimer_(makeTimer(this))
    , readTimer_(makeTimer(this))
    , writeTimer_(makeTimer(this)) {
    partialReadBuffer_.reserve(256);
    connect(connectTimer_, &QTimer::timeout, this, &AsyncSocket::doConnectTimeout);
    connect(readTimer_, &QTimer::timeout, this, &AsyncSocket::doReadTimeout);
    connect(writeTimer_, &QTimer::timeout, this, &AsyncSocket::doWriteTimeout);
    setDelegate(delegate);
}

// Closing first ends the stream and the queues. cancelAll then drops any deferred call that still
// captures this, and clearing the delegate removes this socket from the delegate's sockets_ list.
AsyncSocket::~AsyncSocket() {
    close();
    DeferredCalls::cancelAll(this);
    setDelegate(nullptr);
}

void AsyncSocket::setDelegate(AsyncSocketDelegate *delegate) {
    if (delegate == delegate_)
        return;
    // Keeps the old and new delegates' sockets_ lists in step with delegate_.
    if (delegate_)
        std::erase(delegate_->sockets_, this);
    delegate_ = delegate;
    // A delegate that is a QObject is also tracked by QPointer, so delegate() can see that it has
    // been destroyed.
    delegateObject_ = dynamic_cast<QObject *>(delegate);
    delegateIsObject_ = !delegateObject_.isNull();
    if (delegate_)
        delegate_->sockets_.push_back(this);
}

AsyncSocketDelegate *AsyncSocket::delegate() const {
    // A QObject delegate that has been destroyed reads as null. A non-QObject delegate is returned
    // as stored, with no such check.
    return delegateIsObject_ && delegateObject_.isNull() ? nullptr : delegate_;
}

void AsyncSocket::forgetDelegate(AsyncSocketDelegate *delegate) {
    if (delegate_ == delegate)
        setDelegate(nullptr);
}

bool AsyncSocket::canSafelySetDelegate() const {
    // True only when no read or write is queued or in progress.
    return readQueue_.empty() && writeQueue_.empty() && !currentRead_ && !currentWrite_;
}

void AsyncSocket::enablePreBuffering() {
    flags_ |= kPreBufferingEnabled;
}

void AsyncSocket::checkForThreadSafety() const {
    // Checked only while a stream exists; before connecting, any thread passes.
    if (stream_ && QThread::currentThread() != thread())
        throw AsyncSocketException(
            QStringLiteral("Attempting to access AsyncSocket instance from incorrect thread."));
}

// ----- Connecting ------------------------------------------------------------------------------

bool AsyncSocket::connectToHost(const QString &host, quint16 port, platform::Error *errPtr) {
    return connectToHost(host, port, -1.0, errPtr);
}

// Throws unless a delegate is set and the socket is fully disconnected. Returns false with
// CanceledError if the delegate vetoes the connection. Otherwise returns true at once, and the
// outcome arrives later through the delegate.
bool AsyncSocket::connectToHost(const QString &host, quint16 port, double timeout,
                                platform::Error *errPtr) {
    if (!delegate())
        throw AsyncSocketException(
            QStringLiteral("Attempting to connect without a delegate. Set a delegate first."));
    if (!isDisconnected())
        throw AsyncSocketException(QStringLiteral(
            "Attempting to connect while connected or accepting connections. Disconnect first."));

    // Reads or writes queued before connecting are dropped here. They could not run anyway,
    // because dequeuing needs a stream.
    emptyQueues();

    stream_ = new QTcpSocket(this);
    streamStatus_ = StreamStatus::NotOpen;
    // Signals are handled directly, as they happen, like stream events; closing from inside one
    // defers deleting the QTcpSocket (see disposeStream).
    connect(stream_, &QTcpSocket::connected, this, &AsyncSocket::handleStreamOpened);
    connect(stream_, &QTcpSocket::readyRead, this, &AsyncSocket::handleBytesAvailable);
    connect(stream_, &QTcpSocket::bytesWritten, this, &AsyncSocket::handleBytesWritten);
    connect(stream_, &QTcpSocket::errorOccurred, this, &AsyncSocket::handleStreamError);
    connect(stream_, &QTcpSocket::disconnected, this, &AsyncSocket::handleStreamEnd);

    QPointer<AsyncSocket> self(this);
    // The stream already exists, so a veto must close it. kConnectionStarted is not yet set, so
    // this close() does not call onSocketDidDisconnect.
    if (delegate() && !delegate()->onSocketWillConnect(this)) {
        if (!self)
            return false;
        close();
        if (errPtr)
            *errPtr = makeAsyncSocketError(AsyncSocketError::CanceledError);
        return false;
    }
    if (!self)
        return false;

    // QTcpSocket may finish a loopback connect (or fail it) inside its connectToHost; opening on
    // the next turn keeps every outcome after this call has returned.
    streamStatus_ = StreamStatus::Opening;
    DeferredCalls::perform(
        this, 0, [this, host, port] { openStream(host, port); }, kOpenCall);

    // A negative timeout means no limit. The timer starts now, so the deferred open counts toward
    // the timeout.
    if (timeout >= 0)
        connectTimer_->start(timerInterval(timeout));

    flags_ |= kConnectionStarted;
    if (errPtr)
        *errPtr = Error();
    return true;
}

void AsyncSocket::openStream(const QString &host, quint16 port) {
    // The stream is gone if the socket was closed before this deferred call ran.
    if (!stream_)
        return;
    // connectToHost may emit signals synchronously whose handlers close the socket; the busy count
    // keeps the QTcpSocket alive until the call returns.
    StreamBusyScope busy(this, streamBusy_);
    stream_->connectToHost(host, port);
}

void AsyncSocket::handleStreamOpened() {
    StreamBusyScope busy(this, streamBusy_);
    QPointer<AsyncSocket> self(this);
    // A QTcpSocket has one connection for both directions, so both halves open together.
    flags_ |= kReadStreamOpened | kWriteStreamOpened;
    streamStatus_ = StreamStatus::Open;

    // Open check: the connection needs a descriptor and a peer of a known family.
    Error err;
    bool ok = false;
    if (stream_->socketDescriptor() == -1) {
        err = streamError();
    } else if (stream_->peerAddress().isNull()) {
        ConsoleLog::log(QStringLiteral("AsyncSocket couldn't determine IP version of socket"));
        err = makeAsyncSocketError(AsyncSocketError::CFSocketError);
    } else {
        // Cached so the query methods can answer without the stream. They answer only while
        // hasNativeSocket_ is set, and close() clears them.
        peerAddress_ = stream_->peerAddress();
        peerPort_ = stream_->peerPort();
        localAddress_ = stream_->localAddress();
        localPort_ = stream_->localPort();
        hasNativeSocket_ = true;
        ok = true;
    }
    if (!ok) {
        ConsoleLog::log(
            QString::asprintf("AsyncSocket %p couldn't get socket from streams, ", this) %
            err.localizedDescription() % QStringLiteral(". Disconnecting."));
        closeWithError(err);
        return;
    }

    connectTimer_->stop();
    // The delegate may queue reads and writes, close the socket, or destroy it here; the checks
    // below cover each case.
    if (delegate())
        delegate()->onSocketDidConnectToHost(this, connectedHost(), connectedPort());
    if (!self)
        return;
    // Reads and writes queued from inside the callback start at once.
    maybeDequeueRead();
    if (!self)
        return;
    maybeDequeueWrite();
    if (!self || !stream_)
        return;
    // An open connection with nothing waiting to go out can take bytes.
    if (stream_->bytesToWrite() == 0) {
        flags_ |= kSocketCanAcceptBytes;
        doSendBytes();
    }
}

void AsyncSocket::handleBytesAvailable() {
    StreamBusyScope busy(this, streamBusy_);
    // Read by hasBytesAvailable; it is cleared just before each read from the stream.
    flags_ |= kSocketHasBytesAvailable;
    doBytesAvailable();
}

void AsyncSocket::handleBytesWritten() {
    StreamBusyScope busy(this, streamBusy_);
    // The write half "can accept bytes" once Qt has handed everything it held to the kernel.
    if (stream_ && stream_->bytesToWrite() == 0) {
        flags_ |= kSocketCanAcceptBytes;
        doSendBytes();
    }
}

void AsyncSocket::handleStreamError(QAbstractSocket::SocketError error) {
    StreamBusyScope busy(this, streamBusy_);
    if (!stream_)
        return;
    // A peer closing the connection is treated as an ordinary end, not an error. The status is not
    // set to Error, so the delegate is given the empty Error from streamError().
    if (error == QAbstractSocket::RemoteHostClosedError) {
        handleStreamEnd();
        return;
    }
    // Set before calling streamError(), which reports the QTcpSocket's error only in this state.
    streamStatus_ = StreamStatus::Error;
    closeWithError(streamError());
}

void AsyncSocket::handleStreamEnd() {
    StreamBusyScope busy(this, streamBusy_);
    if (!stream_)
        return;
    // An earlier Error status is kept, so the final report still carries the stream's error.
    if (streamStatus_ != StreamStatus::Error)
        streamStatus_ = StreamStatus::AtEnd;
    closeWithError(streamError());
}

Error AsyncSocket::streamError() const {
    // An empty Error means the stream ended without a recorded failure.
    if (!stream_ || streamStatus_ != StreamStatus::Error)
        return {};
    return errorFromStreamError(
        streamErrorFromSocketError(stream_->error(), stream_->errorString()));
}

void AsyncSocket::doConnectTimeout() {
    closeWithError(makeAsyncSocketError(AsyncSocketError::ConnectTimeoutError));
}

// ----- Ending ----------------------------------------------------------------------------------

void AsyncSocket::closeWithError(const Error &err) {
    // Stays set while onSocketWillDisconnectWithError runs, so unreadData() works inside that
    // callback. close() then clears it.
    flags_ |= kClosingWithError;
    if (flags_ & kConnectionStarted) {
        // Must run before emptyQueues(), which drops the current read together with the bytes it
        // holds.
        recoverUnreadData();
        emptyQueues();
        if (delegate()) {
            QPointer<AsyncSocket> self(this);
            delegate()->onSocketWillDisconnectWithError(this, err);
            if (!self)
                return;
        }
    }
    close();
}

void AsyncSocket::recoverUnreadData() {
    if (currentRead_ && currentRead_->bytesDone > 0)
        partialReadBuffer_.prepend(currentRead_->bytesRead());
}

// The order matters. Queues and pending calls go first so nothing restarts. The stream is disposed
// before the addresses are cleared. flags_ is read into started before it is reset, and the
// delegate is told last, because it may destroy this socket.
void AsyncSocket::close() {
    emptyQueues();
    partialReadBuffer_.clear();
    DeferredCalls::cancel(this, kDisconnectCall);
    DeferredCalls::cancel(this, kOpenCall);
    connectTimer_->stop();
    disposeStream();
    hasNativeSocket_ = false;
    peerAddress_.clear();
    peerPort_ = 0;
    localAddress_.clear();
    localPort_ = 0;

    const bool started = flags_ & kConnectionStarted;
    flags_ &= kPreBufferingEnabled;
    if (started && delegate())
        delegate()->onSocketDidDisconnect(this); // the very last act: it may destroy this socket
}

void AsyncSocket::disposeStream() {
    if (!stream_)
        return;
    QTcpSocket *stream = stream_;
    // Cleared before abort(), so any handler entered during the teardown finds no stream and
    // returns.
    stream_ = nullptr;
    streamStatus_ = StreamStatus::NotOpen;
    // Cut off first, so the disconnected and errorOccurred signals that abort() may emit never
    // reach this object.
    QObject::disconnect(stream, nullptr, this, nullptr);
    stream->abort();
    if (streamBusy_ > 0) {
        // Still inside one of its calls or signals: let it return first.
        stream->setParent(nullptr);
        stream->deleteLater();
    } else {
        delete stream;
    }
}

void AsyncSocket::emptyQueues() {
    // endCurrentRead and endCurrentWrite also stop the read and write timers.
    if (currentRead_)
        endCurrentRead();
    if (currentWrite_)
        endCurrentWrite();
    readQueue_.clear();
    writeQueue_.clear();
    DeferredCalls::cancel(this, kDequeueReadCall);
    DeferredCalls::cancel(this, kDequeueWriteCall);
    // Clearing these flags lets the next queued read or write schedule its dequeue again.
    flags_ &= ~(kDequeueReadScheduled | kDequeueWriteScheduled);
}

void AsyncSocket::disconnect() {
    // Immediate: queued reads and writes are dropped without being performed.
    close();
}

void AsyncSocket::disconnectAfterReading() {
    // From now on, new reads and writes are dropped (see queueRead and writeData). The disconnect
    // waits for what is already queued.
    flags_ |= kForbidReadsWrites | kDisconnectAfterReads;
    maybeScheduleDisconnect();
}

void AsyncSocket::disconnectAfterWriting() {
    flags_ |= kForbidReadsWrites | kDisconnectAfterWrites;
    maybeScheduleDisconnect();
}

void AsyncSocket::disconnectAfterReadingAndWriting() {
    flags_ |= kForbidReadsWrites | kDisconnectAfterReads | kDisconnectAfterWrites;
    maybeScheduleDisconnect();
}

void AsyncSocket::maybeScheduleDisconnect() {
    // With both flags set, both queues must drain. The disconnect is deferred to the next turn; if
    // the queues are not empty yet, maybeDequeueRead or maybeDequeueWrite disconnects once they
    // drain.
    const bool readsDone = readQueue_.empty() && !currentRead_;
    const bool writesDone = writeQueue_.empty() && !currentWrite_;
    bool shouldDisconnect = false;
    if (flags_ & kDisconnectAfterReads)
        shouldDisconnect = readsDone && (!(flags_ & kDisconnectAfterWrites) || writesDone);
    else if (flags_ & kDisconnectAfterWrites)
        shouldDisconnect = writesDone;
    if (shouldDisconnect)
        DeferredCalls::perform(
            this, 0, [this] { disconnect(); }, kDisconnectCall);
}

QByteArray AsyncSocket::unreadData() {
    // Gives data only during closeWithError while the stream still exists, that is, from inside
    // onSocketWillDisconnectWithError. At any other time it returns an empty array.
    if (!(flags_ & kClosingWithError) || !stream_)
        return {};
    partialReadBuffer_ += stream_->readAll();
    return partialReadBuffer_;
}

// ----- Queries ---------------------------------------------------------------------------------

bool AsyncSocket::isConnected() const {
    if (!stream_)
        return false;
    // A connection that failed after it had opened still counts until it is closed; one that
    // never opened does not.
    return streamStatus_ == StreamStatus::Open ||
           (streamStatus_ == StreamStatus::Error && (flags_ & kReadStreamOpened) &&
            (flags_ & kWriteStreamOpened));
}

bool AsyncSocket::isDisconnected() const {
    // A socket that is still opening has a stream, so it is neither disconnected nor connected
    // yet.
    return !hasNativeSocket_ && !stream_;
}

QString AsyncSocket::connectedHost() const {
    return hasNativeSocket_ ? addressText(peerAddress_) : QString();
}

quint16 AsyncSocket::connectedPort() const {
    return hasNativeSocket_ ? peerPort_ : 0;
}

QString AsyncSocket::localHost() const {
    return hasNativeSocket_ ? addressText(localAddress_) : QString();
}

quint16 AsyncSocket::localPort() const {
    return hasNativeSocket_ ? localPort_ : 0;
}

bool AsyncSocket::isIPv4() const {
    return hasNativeSocket_ && peerAddress_.protocol() == QAbstractSocket::IPv4Protocol;
}

bool AsyncSocket::isIPv6() const {
    // Any peer protocol other than IPv4 counts as IPv6 here.
    return hasNativeSocket_ && peerAddress_.protocol() != QAbstractSocket::IPv4Protocol;
}

QString AsyncSocket::description() const {
    const auto statusText = [this] {
        switch (streamStatus_) {
        case StreamStatus::NotOpen:
            return stream_ ? QStringLiteral("not open") : QStringLiteral("nil");
        case StreamStatus::Opening:
            return QStringLiteral("opening");
        case StreamStatus::Open:
            return QStringLiteral("open");
        case StreamStatus::AtEnd:
            return QStringLiteral("at end");
        case StreamStatus::Error:
            return QStringLiteral("error");
        }
        return QString();
    };
    QString text = QString::asprintf("<AsyncSocket %p", this);
    if (hasNativeSocket_) {
        text += QStringLiteral(" local %1:%2 remote %3:%4")
                    .arg(localHost())
                    .arg(localPort())
                    .arg(connectedHost())
                    .arg(connectedPort());
    }
    text += QStringLiteral(" has queued %1 reads and %2 writes, ")
                .arg(readQueue_.size())
                .arg(writeQueue_.size());
    if (currentRead_) {
        text += QStringLiteral("currently read %1 bytes").arg(currentRead_->bytesDone);
        if (currentRead_->isFixedLength())
            text += QStringLiteral(" of %1").arg(currentRead_->readLength);
        text += QStringLiteral(", ");
    } else {
        text += QStringLiteral("no current read, ");
    }
    if (currentWrite_) {
        text += QStringLiteral("currently written %1 of %2 bytes, ")
                    .arg(currentWrite_->bytesDone)
                    .arg(currentWrite_->length());
    } else {
        text += QStringLiteral("no current write, ");
    }
    const QString status = statusText();
    // Both halves report the same status, because one QTcpSocket serves both directions.
    text += QStringLiteral("read stream %1, write stream %1").arg(status);
    if ((flags_ & kDisconnectAfterReads) && (flags_ & kDisconnectAfterWrites))
        text += QStringLiteral(", will disconnect after reads & writes");
    else if (flags_ & kDisconnectAfterReads)
        text += QStringLiteral(", will disconnect after reads");
    else if (flags_ & kDisconnectAfterWrites)
        text += QStringLiteral(", will disconnect after writes");
    if (!isConnected())
        text += QStringLiteral(", not connected");
    return text + QLatin1Char('>');
}

QByteArray AsyncSocket::CRLFData() {
    return QByteArrayLiteral("\r\n");
}
QByteArray AsyncSocket::CRData() {
    return QByteArrayLiteral("\r");
}
QByteArray AsyncSocket::LFData() {
    return QByteArrayLiteral("\n");
}
QByteArray AsyncSocket::ZeroData() {
    return QByteArray(1, '\0');
}

// ----- Reading ---------------------------------------------------------------------------------

void AsyncSocket::readDataWithTimeout(double timeout, qint64 tag) {
    readDataWithTimeout(timeout, nullptr, 0, 0, tag);
}

void AsyncSocket::readDataWithTimeout(double timeout, std::shared_ptr<QByteArray> buffer,
                                      quint64 offset, qint64 tag) {
    readDataWithTimeout(timeout, std::move(buffer), offset, 0, tag);
}

void AsyncSocket::readDataWithTimeout(double timeout, std::shared_ptr<QByteArray> buffer,
                                      quint64 offset, quint64 maxLength, qint64 tag) {
    // An offset past the caller's buffer, or any nonzero offset with no buffer, drops the request
    // without error. A maxLength of 0 means no limit.
    if (offset > quint64(buffer ? buffer->size() : 0))
        return;
    queueRead(std::make_shared<AsyncReadPacket>(std::move(buffer), offset, maxLength, timeout, 0,
                                                QByteArray(), tag));
}

void AsyncSocket::readDataToLength(quint64 length, double timeout, qint64 tag) {
    readDataToLength(length, timeout, nullptr, 0, tag);
}

void AsyncSocket::readDataToLength(quint64 length, double timeout,
                                   std::shared_ptr<QByteArray> buffer, quint64 offset, qint64 tag) {
    // A zero-length read is dropped; reads of whatever has arrived use readDataWithTimeout
    // instead.
    if (length == 0 || offset > quint64(buffer ? buffer->size() : 0))
        return;
    queueRead(std::make_shared<AsyncReadPacket>(std::move(buffer), offset, 0, timeout, length,
                                                QByteArray(), tag));
}

void AsyncSocket::readDataToData(const QByteArray &term, double timeout, qint64 tag) {
    readDataToData(term, timeout, nullptr, 0, 0, tag);
}

void AsyncSocket::readDataToData(const QByteArray &term, double timeout, quint64 maxLength,
                                 qint64 tag) {
    readDataToData(term, timeout, nullptr, 0, maxLength, tag);
}

void AsyncSocket::readDataToData(const QByteArray &term, double timeout,
                                 std::shared_ptr<QByteArray> buffer, quint64 offset, qint64 tag) {
    readDataToData(term, timeout, std::move(buffer), offset, 0, tag);
}

void AsyncSocket::readDataToData(const QByteArray &term, double timeout,
                                 std::shared_ptr<QByteArray> buffer, quint64 offset,
                                 quint64 maxLength, qint64 tag) {
    if (term.isEmpty())
        return;
    if (offset > quint64(buffer ? buffer->size() : 0))
        return;
    // Dropped as well, because a read capped below the terminator's length could never contain the
    // terminator.
    if (maxLength > 0 && maxLength < quint64(term.size()))
        return;
    queueRead(std::make_shared<AsyncReadPacket>(std::move(buffer), offset, maxLength, timeout, 0,
                                                term, tag));
}

void AsyncSocket::queueRead(std::shared_ptr<AsyncReadPacket> packet) {
    // Dropped after any disconnectAfter… call.
    if (flags_ & kForbidReadsWrites)
        return;
    readQueue_.push_back(std::move(packet));
    scheduleDequeueRead();
}

void AsyncSocket::scheduleDequeueRead() {
    // Several reads queued in one turn share a single deferred dequeue.
    if (flags_ & kDequeueReadScheduled)
        return;
    flags_ |= kDequeueReadScheduled;
    DeferredCalls::perform(
        this, 0, [this] { maybeDequeueRead(); }, kDequeueReadCall);
}

void AsyncSocket::maybeDequeueRead() {
    // Cleared first, so a read queued from inside the delegate callbacks below can schedule
    // another dequeue.
    flags_ &= ~kDequeueReadScheduled;
    if (currentRead_ || !stream_)
        return;
    if (!readQueue_.empty()) {
        currentRead_ = std::move(readQueue_.front());
        readQueue_.pop_front();
        // The timeout counts from when this read becomes current, not from when it was queued.
        if (currentRead_->timeout >= 0)
            readTimer_->start(timerInterval(currentRead_->timeout));
        // Data that is already buffered or pre-buffered is consumed at once, without waiting for
        // another readyRead.
        doBytesAvailable();
    } else if (flags_ & kDisconnectAfterReads) {
        if (!(flags_ & kDisconnectAfterWrites) || (writeQueue_.empty() && !currentWrite_))
            disconnect();
    }
}

bool AsyncSocket::hasBytesAvailable() const {
    return (flags_ & kSocketHasBytesAvailable) || !partialReadBuffer_.isEmpty() ||
           (stream_ && stream_->bytesAvailable() > 0);
}

void AsyncSocket::doBytesAvailable() {
    if (!currentRead_ || !stream_)
        return;
    const std::shared_ptr<AsyncReadPacket> packet = currentRead_;
    bool done = false;
    bool streamFailed = false;
    bool maxedOut = false;
    quint64 totalRead = 0;

    // Each pass takes from partialReadBuffer_ first and from the stream only when that is empty,
    // so bytes stay in arrival order.
    while (hasBytesAvailable()) {
        const bool fromPartial = !partialReadBuffer_.isEmpty();
        quint64 ask = 0;
        // A fixed-length read asks for exactly what is missing. A terminator read taking from the
        // pre-buffer stops at the terminator. Every other case, including a terminator read from
        // the stream, asks for a chunk.
        if (packet->isFixedLength())
            ask = packet->readLength - packet->bytesDone;
        else if (packet->isToTerminator() && fromPartial)
            ask = packet->readLengthForTermWithPreBuffer(partialReadBuffer_);
        else
            ask = packet->readLengthForNonTerm();
        if (ask == 0)
            break;

        packet->ensureCapacity(ask);
        char *target = packet->buffer->data() + packet->startOffset + packet->bytesDone;
        qint64 count = 0;
        if (fromPartial) {
            count = std::min<qint64>(qint64(ask), partialReadBuffer_.size());
            std::memcpy(target, partialReadBuffer_.constData(), size_t(count));
            partialReadBuffer_.remove(0, count);
        } else {
            // Cleared before reading; the next readyRead sets it again.
            flags_ &= ~kSocketHasBytesAvailable;
            count = stream_->read(target, qint64(ask));
        }
        if (count < 0) {
            streamFailed = true;
            break;
        }

        quint64 got = quint64(count);
        // A piece from the pre-buffer already stops at the terminator, so only stream pieces need
        // this search. Example: term "\n" and 10 bytes "abc\ndefgh" (9 shown, plus one more byte)
        // give overflow 6. The 4 bytes up to the terminator are kept, and the other 6 move to
        // partialReadBuffer_ for the next read.
        if (packet->isToTerminator() && !fromPartial) {
            // Pre-buffering: keep whatever came after the terminator for later reads.
            if (const auto overflow = packet->searchForTermAfterPreBuffering(got)) {
                const quint64 kept = got - *overflow;
                partialReadBuffer_.append(packet->buffer->constData() + packet->startOffset +
                                              packet->bytesDone + kept,
                                          qsizetype(*overflow));
                got = kept;
                done = true;
            }
        }
        packet->bytesDone += got;
        totalRead += got;

        if (packet->isFixedLength()) {
            done = packet->bytesDone == packet->readLength;
        } else if (packet->isToTerminator()) {
            if (fromPartial)
                done = packet->endsWithTerm();
            // No terminator within maxLength ends the connection with ReadMaxedOutError once the
            // loop exits. readLengthForNonTerm caps each ask, so bytesDone reaches exactly
            // maxLength.
            if (!done && packet->maxLength > 0 && packet->bytesDone >= packet->maxLength) {
                maxedOut = true;
                break;
            }
        } else {
            done = packet->maxLength > 0 && packet->bytesDone >= packet->maxLength;
        }
        if (done)
            break;
    }

    // A read of whatever has arrived completes with one burst, never empty.
    if (!packet->isFixedLength() && !packet->isToTerminator() && packet->bytesDone > 0)
        done = true;

    QPointer<AsyncSocket> self(this);
    if (done) {
        // The delegate may queue the next read, close the socket, or destroy it inside; the next
        // read is scheduled only if the socket survives and the stream did not fail.
        completeCurrentRead(packet);
        if (!self)
            return;
        if (!streamFailed)
            scheduleDequeueRead();
    } else if (totalRead > 0 && delegate()) {
        delegate()->onSocketDidReadPartialDataOfLength(this, totalRead, packet->tag);
        if (!self)
            return;
    }

    // Failures are handled after the delegate has received what was read, so data read before a
    // failure is still delivered.
    if (streamFailed) {
        streamStatus_ = StreamStatus::Error;
        closeWithError(streamError());
    } else if (maxedOut) {
        closeWithError(makeAsyncSocketError(AsyncSocketError::ReadMaxedOutError));
    }
}

void AsyncSocket::completeCurrentRead(const std::shared_ptr<AsyncReadPacket> &packet) {
    // Taken before the callback, so the delegate gets the final data even if it changes the
    // caller's buffer.
    const QByteArray data = packet->takeResult();
    if (delegate()) {
        QPointer<AsyncSocket> self(this);
        delegate()->onSocketDidReadData(this, data, packet->tag);
        if (!self)
            return;
    }
    // The callback may already have ended this read, for instance by closing, or replaced it. Only
    // the packet that was completed is ended here.
    if (currentRead_ == packet)
        endCurrentRead();
}

void AsyncSocket::endCurrentRead() {
    readTimer_->stop();
    currentRead_.reset();
}

void AsyncSocket::doReadTimeout() {
    if (!currentRead_)
        return;
    const std::shared_ptr<AsyncReadPacket> packet = currentRead_;
    double extension = 0.0;
    if (delegate()) {
        QPointer<AsyncSocket> self(this);
        extension = delegate()->onSocketShouldTimeoutReadWithTag(this, packet->tag, packet->timeout,
                                                                 packet->bytesDone);
        if (!self || currentRead_ != packet)
            return;
    }
    // The timer restarts with only the extension, while packet->timeout accumulates the total.
    // Example: a timeout of 5 s extended by 2 s runs the timer for 2000 ms and reports 7 s on the
    // next call. A delegate, or a return value of 0 or less, that gives no extension ends the
    // connection.
    if (extension > 0.0) {
        packet->timeout += extension;
        readTimer_->start(timerInterval(extension));
    } else {
        closeWithError(makeAsyncSocketError(AsyncSocketError::ReadTimeoutError));
    }
}

float AsyncSocket::progressOfReadReturningTag(qint64 *tag, quint64 *bytesDone,
                                              quint64 *total) const {
    if (!currentRead_) {
        if (tag)
            *tag = 0;
        if (bytesDone)
            *bytesDone = 0;
        if (total)
            *total = 0;
        // NaN signals that no read is current. Reads without a fixed length report 1.0 with a
        // total of 0.
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (tag)
        *tag = currentRead_->tag;
    if (bytesDone)
        *bytesDone = currentRead_->bytesDone;
    if (total)
        *total = currentRead_->readLength;
    if (currentRead_->readLength == 0)
        return 1.0f;
    return float(double(currentRead_->bytesDone) / double(currentRead_->readLength));
}

// ----- Writing ---------------------------------------------------------------------------------

void AsyncSocket::writeData(const QByteArray &data, double timeout, qint64 tag) {
    // Empty data and writes after a disconnectAfter… call are dropped silently.
    if (data.isEmpty() || (flags_ & kForbidReadsWrites))
        return;
    writeQueue_.push_back(std::make_shared<AsyncWritePacket>(data, timeout, tag));
    scheduleDequeueWrite();
}

void AsyncSocket::scheduleDequeueWrite() {
    if (flags_ & kDequeueWriteScheduled)
        return;
    flags_ |= kDequeueWriteScheduled;
    DeferredCalls::perform(
        this, 0, [this] { maybeDequeueWrite(); }, kDequeueWriteCall);
}

void AsyncSocket::maybeDequeueWrite() {
    flags_ &= ~kDequeueWriteScheduled;
    if (currentWrite_ || !stream_)
        return;
    if (!writeQueue_.empty()) {
        currentWrite_ = std::move(writeQueue_.front());
        writeQueue_.pop_front();
        // Stale unconfirmed bytes from an earlier write must not be credited to this one.
        unconfirmedWriteBytes_ = 0;
        if (currentWrite_->timeout >= 0)
            writeTimer_->start(timerInterval(currentWrite_->timeout));
        doSendBytes();
    } else if (flags_ & kDisconnectAfterWrites) {
        if (!(flags_ & kDisconnectAfterReads) || (readQueue_.empty() && !currentRead_))
            disconnect();
    }
}

bool AsyncSocket::canAcceptBytes() const {
    if (flags_ & kSocketCanAcceptBytes)
        return true;
    // Besides the flag, the stream's own state is checked, so a fresh write can start while the
    // connection is idle.
    return stream_ && streamStatus_ == StreamStatus::Open &&
           stream_->state() == QAbstractSocket::ConnectedState && stream_->bytesToWrite() == 0;
}

void AsyncSocket::doSendBytes() {
    if (!currentWrite_ || !stream_)
        return;
    const std::shared_ptr<AsyncWritePacket> packet = currentWrite_;
    QPointer<AsyncSocket> self(this);
    quint64 totalWritten = 0;

    // Works in two steps. A piece is written into QTcpSocket's buffer and held as unconfirmed. On
    // the next pass, after bytesWritten sets the flag, it is credited, and the last piece
    // completes the write. The loop usually exits right after a write, because the stream then has
    // bytes to write.
    while (canAcceptBytes()) {
        flags_ &= ~kSocketCanAcceptBytes;
        if (unconfirmedWriteBytes_ > 0) {
            // Qt has handed the last piece to the kernel: now it counts as written.
            packet->bytesDone += unconfirmedWriteBytes_;
            totalWritten += unconfirmedWriteBytes_;
            unconfirmedWriteBytes_ = 0;
            if (packet->bytesDone == packet->length()) {
                completeCurrentWrite(packet);
                // The next write is scheduled only if the delegate callback left the socket alive.
                if (self)
                    scheduleDequeueWrite();
                return;
            }
            continue;
        }
        const quint64 piece = std::min(packet->remaining(), AsyncWritePacket::kWriteChunkSize);
        const qint64 written =
            stream_->write(packet->buffer.constData() + packet->bytesDone, qint64(piece));
        if (written < 0) {
            streamStatus_ = StreamStatus::Error;
            closeWithError(streamError());
            return;
        }
        // The piece sits in QTcpSocket's buffer until the next bytesWritten.
        unconfirmedWriteBytes_ = quint64(written);
    }

    // Reports only bytes credited in this pass. A write that completed returns above and is
    // reported through onSocketDidWriteDataWithTag instead.
    if (totalWritten > 0 && delegate())
        delegate()->onSocketDidWritePartialDataOfLength(this, totalWritten, packet->tag);
}

void AsyncSocket::completeCurrentWrite(const std::shared_ptr<AsyncWritePacket> &packet) {
    if (delegate()) {
        QPointer<AsyncSocket> self(this);
        delegate()->onSocketDidWriteDataWithTag(this, packet->tag);
        if (!self)
            return;
    }
    // The callback may have closed the socket or replaced the current write, so only this packet
    // is ended.
    if (currentWrite_ == packet)
        endCurrentWrite();
}

void AsyncSocket::endCurrentWrite() {
    writeTimer_->stop();
    currentWrite_.reset();
    unconfirmedWriteBytes_ = 0;
}

void AsyncSocket::doWriteTimeout() {
    if (!currentWrite_)
        return;
    const std::shared_ptr<AsyncWritePacket> packet = currentWrite_;
    double extension = 0.0;
    if (delegate()) {
        QPointer<AsyncSocket> self(this);
        extension = delegate()->onSocketShouldTimeoutWriteWithTag(
            this, packet->tag, packet->timeout, packet->bytesDone);
        if (!self || currentWrite_ != packet)
            return;
    }
    // Same extension rule as reads: the timer runs for the extension alone, and packet->timeout
    // accumulates the total.
    if (extension > 0.0) {
        packet->timeout += extension;
        writeTimer_->start(timerInterval(extension));
    } else {
        closeWithError(makeAsyncSocketError(AsyncSocketError::WriteTimeoutError));
    }
}

float AsyncSocket::progressOfWriteReturningTag(qint64 *tag, quint64 *bytesDone,
                                               quint64 *total) const {
    if (tag)
        *tag = currentWrite_ ? currentWrite_->tag : 0;
    if (bytesDone)
        *bytesDone = currentWrite_ ? currentWrite_->bytesDone : 0;
    if (total)
        *total = currentWrite_ ? currentWrite_->length() : 0;
    if (!currentWrite_)
        return std::numeric_limits<float>::quiet_NaN();
    // Empty writes are never queued, so length() is not zero here.
    return float(double(currentWrite_->bytesDone) / double(currentWrite_->length()));
}

} // namespace splitac::net
