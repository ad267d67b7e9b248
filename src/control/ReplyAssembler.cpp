/*
 * Bytes not yet consumed are kept in one buffer. After each read, as many replies are cut from its
 * front as the lengths in their own headers allow.
 */
#include "control/ReplyAssembler.h"

#include "modbus/Functions.h"

namespace splitac::control {

qsizetype ReplyAssembler::replyLength(const QByteArray &head) {
    if (head.size() < 2)
        return 0;
    const auto function = quint8(head.at(1));
    switch (function) {
    case modbus::function::ReadHoldingRegisters:
    case modbus::function::ReadInputRegisters:
        // The byte count is the third byte, so a read reply needs three bytes before its length is
        // known; a count of 10 gives the overhead plus 10.
        return head.size() < 3 ? 0 : modbus::ReadReplyOverhead + qsizetype(quint8(head.at(2)));
    case modbus::function::WriteSingleRegister:
        return modbus::RequestLength; // the echo of the request
    default:
        if (function & modbus::function::ExceptionFlag)
            return modbus::ExceptionReplyLength;
        return -1;
    }
}

QList<QByteArray> ReplyAssembler::append(const QByteArray &bytes) {
    pending_.append(bytes);
    QList<QByteArray> replies;
    while (!pending_.isEmpty()) {
        const qsizetype length = replyLength(pending_);
        if (length < 0) {
            // Nothing here can be cut; hand it over whole.
            replies.append(pending_);
            pending_.clear();
            break;
        }
        // A length of 0 means the header itself is still incomplete, so the bytes wait for the
        // next read.
        if (length == 0 || pending_.size() < length)
            break;
        replies.append(pending_.left(length));
        pending_.remove(0, length);
    }
    return replies;
}

} // namespace splitac::control
