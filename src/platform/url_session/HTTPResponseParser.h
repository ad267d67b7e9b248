#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace splitac::url_session {

// Reads one HTTP/1.x response from the bytes of a connection as they arrive: the status line and
// header fields, then the body, framed by "Transfer-Encoding: chunked", by "Content-Length" or by
// the end of the connection. Interim (1xx) responses are skipped. Bytes that follow the response
// are left alone (no pipelining). Anything it cannot read is a failure with a reason, never a
// guess: a response that ends early, a broken chunk, two different lengths, an oversized head.
class HTTPResponseParser final {
public:
    // headRequest: the answer to a HEAD request, which has no body whatever its fields say.
    explicit HTTPResponseParser(bool headRequest = false);

    struct Head {
        int statusCode = 0;
        int minorVersion = 1; // HTTP/1.<minor>
        QList<QPair<QByteArray, QByteArray>> fields;
        // The value of the first field of that name (compared without case), or null.
        QByteArray value(QByteArrayView name) const;
    };

    // Takes the next bytes of the connection and answers how many of them belong to this response
    // (all of them until it is complete). Decoded body bytes are added to what takeBody() hands
    // out.
    qsizetype feed(QByteArrayView data);
    // The connection has ended: a body delimited by the end is now complete; a response that was
    // still missing bytes fails.
    void connectionClosed();

    bool hasHead() const { return state_ != State::StatusLine && state_ != State::Fields; }
    const Head &head() const { return head_; }
    // The body bytes decoded since the last call.
    QByteArray takeBody();

    bool isComplete() const { return state_ == State::Done; }
    bool hasFailed() const { return state_ == State::Failed; }
    const QString &failure() const { return failure_; }
    // Whether the connection can carry another request after this complete response: its length
    // was known and neither side asked to close.
    bool keepsConnection() const;
    // Whether any byte of a response has arrived.
    bool hasStarted() const { return started_; }

    // Largest status line plus header fields accepted, in bytes.
    static constexpr qsizetype MaxHeadSize = 64 * 1024;

private:
    enum class State {
        StatusLine,
        Fields,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Done,
        Failed
    };
    enum class Framing { None, Length, Chunked, UntilClose };

    // Takes one line (without its CR LF) from data at *at, collecting across calls; false while
    // the line is not complete.
    bool takeLine(QByteArrayView data, qsizetype *at, QByteArray *line);
    bool readStatusLine(const QByteArray &line);
    bool readField(const QByteArray &line);
    // The head is complete: decides the body's framing.
    void headDone();
    void fail(const QString &reason);

    const bool headRequest_;
    State state_ = State::StatusLine;
    Framing framing_ = Framing::None;
    Head head_;
    QByteArray partialLine_;
    qsizetype headSize_ = 0;
    qint64 remaining_ = 0; // body or chunk bytes still to come
    QByteArray body_;
    QString failure_;
    bool started_ = false;
};

} // namespace splitac::url_session
