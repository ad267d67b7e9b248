#pragma once

#include <QByteArray>
#include <QList>

namespace splitac::control {

// Cuts the bytes read from one connection into whole Modbus RTU replies by their own length:
// functions 03 and 04 carry 5 + their byte count, 06 is 8 bytes, an exception (0x80 | function)
// 5. Two replies in one read come out as two; a reply split across reads comes out once, whole.
// Bytes of any other function are handed over as they are (the caller closes the connection).
class ReplyAssembler final {
public:
    // Adds what one read returned; answers the replies now complete, in order.
    QList<QByteArray> append(const QByteArray &bytes);

    // Bytes of a reply that has not arrived whole yet.
    bool hasFragment() const { return !pending_.isEmpty(); }
    qsizetype fragmentSize() const { return pending_.size(); }
    // Drops an unfinished reply (it will never be completed).
    void discardFragment() { pending_.clear(); }

    // The length of the reply that starts with these bytes; 0 while too few bytes have come to
    // tell, -1 for a function that has no known length.
    static qsizetype replyLength(const QByteArray &head);

private:
    QByteArray pending_;
};

} // namespace splitac::control
