/*
 * Parses an HTTP/1 response incrementally as a state machine. feed() consumes as much of each
 * piece as the current state allows and returns how many bytes it used, moving from the status
 * line through the header fields to a body framed by a length, by chunks or by the connection
 * closing, and then to Done. A line split across pieces waits in partialLine_ for its newline, and
 * body bytes collect until takeBody() empties them. Any malformed input moves the parser to Failed
 * with a reason, after which feed() consumes nothing more.
 */
#include "platform/url_session/HTTPResponseParser.h"

#include <algorithm>

namespace splitac::url_session {

namespace {

// A chunk-size line is a few hex digits and perhaps an extension; anything longer is not one.
constexpr qsizetype MaxChunkLine = 1024;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The comma-separated tokens of a field value, trimmed and in lower case.
QList<QByteArray> tokens(const QByteArray &value) {
    QList<QByteArray> result;
    for (const QByteArray &part : value.split(','))
        result.append(part.trimmed().toLower());
    return result;
}

} // namespace

// Returns the first matching field; when there is none it returns a null array, which headDone
// tells apart from an empty value with isNull().
QByteArray HTTPResponseParser::Head::value(QByteArrayView name) const {
    for (const auto &[field, value] : fields) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HTTPResponseParser::HTTPResponseParser(bool headRequest)
    : headRequest_(headRequest) {}

QByteArray HTTPResponseParser::takeBody() {
    return std::exchange(body_, QByteArray());
}

bool HTTPResponseParser::takeLine(QByteArrayView data, qsizetype *at, QByteArray *line) {
    // Without a newline, the rest of the piece is held and false is returned, so the caller's
    // state waits for more data.
    const qsizetype end = data.indexOf('\n', *at);
    const qsizetype stop = end < 0 ? data.size() : end;
    const qsizetype taken = stop - *at;
    const bool inHead =
        state_ == State::StatusLine || state_ == State::Fields || state_ == State::Trailer;
    if (inHead) {
        // The newline counts too; the total runs across pieces and across the trailer, and it is
        // reset only when an interim response ends.
        headSize_ += taken + (end < 0 ? 0 : 1);
        if (headSize_ > MaxHeadSize) {
            fail(QStringLiteral("the response's header fields are larger than %1 bytes")
                     .arg(MaxHeadSize));
            return false;
        }
    } else if (partialLine_.size() + taken > MaxChunkLine) {
        fail(QStringLiteral("a chunk size line is too long"));
        return false;
    }
    partialLine_.append(data.sliced(*at, taken));
    *at = end < 0 ? data.size() : end + 1;
    if (end < 0)
        return false;
    *line = std::exchange(partialLine_, QByteArray());
    // A line ending in a bare newline is accepted as well as one ending in CRLF.
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

qsizetype HTTPResponseParser::feed(QByteArrayView data) {
    if (!data.isEmpty())
        started_ = true;
    qsizetype at = 0;
    QByteArray line;
    // Stops at Done or Failed even with bytes left; the returned count leaves the unused bytes to
    // the caller.
    while (at < data.size() && state_ != State::Done && state_ != State::Failed) {
        switch (state_) {
        case State::StatusLine:
            if (takeLine(data, &at, &line) && readStatusLine(line))
                state_ = State::Fields;
            break;
        case State::Fields:
            if (!takeLine(data, &at, &line))
                break;
            if (line.isEmpty())
                headDone();
            else
                readField(line);
            break;
        case State::Body:
        case State::ChunkData: {
            const qsizetype available = data.size() - at;
            // Until close, every byte is body; otherwise at most remaining_. For example, with 5
            // bytes left and a 12-byte piece, 5 are taken and 7 stay for the next state.
            const qsizetype taken = framing_ == Framing::UntilClose
                                        ? available
                                        : qsizetype(std::min<qint64>(remaining_, available));
            body_.append(data.sliced(at, taken));
            at += taken;
            if (framing_ == Framing::UntilClose)
                break;
            remaining_ -= taken;
            if (remaining_ == 0)
                state_ = state_ == State::Body ? State::Done : State::ChunkEnd;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(data, &at, &line))
                break;
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            bool ok = false;
            // At most 15 hex digits (60 bits) always fit in a qint64; longer sizes are refused.
            // The sign checks refuse forms like "+1a" that the conversion could accept.
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0 || digits.startsWith('-') || digits.startsWith('+')) {
                fail(QStringLiteral("a chunk size is not a hexadecimal number"));
                break;
            }
            remaining_ = size;
            state_ = size == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkEnd:
            if (!takeLine(data, &at, &line))
                break;
            if (line.isEmpty())
                state_ = State::ChunkSize;
            else
                fail(QStringLiteral("a chunk is longer than its size"));
            break;
        case State::Trailer:
            // Trailer fields are read past; nothing of this system uses them.
            if (takeLine(data, &at, &line) && line.isEmpty())
                state_ = State::Done;
            break;
        case State::Done:
        case State::Failed:
            break;
        }
    }
    return at;
}

bool HTTPResponseParser::readStatusLine(const QByteArray &line) {
    // "HTTP/1.1 200 OK": the version, a space, three digits, then an optional reason.
    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line[7]) &&
                        line[8] == ' ' && isDigit(line[9]) && isDigit(line[10]) &&
                        isDigit(line[11]) && (line.size() == 12 || line[12] == ' ');
    if (!shaped) {
        fail(QStringLiteral("the response does not start with an HTTP/1 status line"));
        return false;
    }
    head_ = Head{};
    head_.minorVersion = line[7] - '0';
    head_.statusCode = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    // Three digits also allow 000 to 099, which are no status code.
    if (head_.statusCode < 100) {
        fail(QStringLiteral("the response's status code %1 is not one").arg(head_.statusCode));
        return false;
    }
    return true;
}

bool HTTPResponseParser::readField(const QByteArray &line) {
    // A continuation with no field before it falls through and fails the name check, because its
    // name would start with whitespace.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !head_.fields.isEmpty()) {
        // A folded continuation of the field before (obsolete, still sent by some servers).
        head_.fields.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
    // A name with whitespace around it, as in "Host : x", is refused rather than trimmed.
    if (name.isEmpty() || name != name.trimmed()) {
        fail(QStringLiteral("a header field of the response has no name"));
        return false;
    }
    head_.fields.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

void HTTPResponseParser::headDone() {
    const int status = head_.statusCode;
    if (status == 101) {
        fail(QStringLiteral("the server switched protocols"));
        return;
    }
    if (status < 200) {
        // An interim response (100 Continue and the like): the real one follows.
        headSize_ = 0;
        state_ = State::StatusLine;
        return;
    }
    // These responses carry no body, whatever their length fields say.
    if (headRequest_ || status == 204 || status == 304) {
        framing_ = Framing::None;
        state_ = State::Done;
        return;
    }
    const QByteArray transferEncoding = head_.value("Transfer-Encoding");
    if (!transferEncoding.isNull()) {
        // Chunked when it is the last coding; with another last coding only the end of the
        // connection tells where the body ends.
        const bool chunked = tokens(transferEncoding).constLast() == "chunked";
        framing_ = chunked ? Framing::Chunked : Framing::UntilClose;
        state_ = chunked ? State::ChunkSize : State::Body;
        return;
    }
    qint64 length = -1;
    // Every Content-Length field, and every comma-separated value in one, must agree: "5, 5" gives
    // 5, while "5, 6" fails. Up to 18 digits always fit in a qint64.
    for (const auto &[name, value] : std::as_const(head_.fields)) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &token : tokens(value)) {
            bool ok = !token.isEmpty() && std::all_of(token.begin(), token.end(), isDigit);
            const qint64 candidate = ok && token.size() <= 18 ? token.toLongLong(&ok) : -1;
            if (!ok || candidate < 0) {
                fail(QStringLiteral("the response's Content-Length is not a number"));
                return;
            }
            if (length >= 0 && candidate != length) {
                fail(QStringLiteral("the response gives two different lengths"));
                return;
            }
            length = candidate;
        }
    }
    if (length < 0) {
        framing_ = Framing::UntilClose;
        state_ = State::Body;
        return;
    }
    framing_ = Framing::Length;
    remaining_ = length;
    state_ = length == 0 ? State::Done : State::Body;
}

void HTTPResponseParser::connectionClosed() {
    if (state_ == State::Done || state_ == State::Failed)
        return;
    // An until-close body has no end marker, so the close is its end.
    if (state_ == State::Body && framing_ == Framing::UntilClose) {
        state_ = State::Done;
        return;
    }
    fail(started_ ? QStringLiteral("the connection closed before the response was complete")
                  : QStringLiteral("the connection closed before any response"));
}

bool HTTPResponseParser::keepsConnection() const {
    // An until-close body has used up the connection, and a response that is not Done leaves the
    // stream at an unknown position.
    if (state_ != State::Done || framing_ == Framing::UntilClose)
        return false;
    const QList<QByteArray> connection = tokens(head_.value("Connection"));
    if (connection.contains("close"))
        return false;
    // HTTP/1.1 keeps the connection unless the server says close; HTTP/1.0 keeps it only with
    // keep-alive.
    return head_.minorVersion >= 1 || connection.contains("keep-alive");
}

void HTTPResponseParser::fail(const QString &reason) {
    state_ = State::Failed;
    failure_ = reason;
}

} // namespace splitac::url_session
