#include "control/ReplyAssembler.h"

#include "modbus/ModbusCrc16.h"

namespace splitac::control {

qsizetype ReplyAssembler::replyLength(const QByteArray &head) {
    if (head.size() < 2)
        return 0;
    const auto function = quint8(head.at(1));
    switch (function) {
    case 0x03:
    case 0x04:
        // station, function, byte count, the data, two checksum bytes
        return head.size() < 3 ? 0 : 5 + qsizetype(quint8(head.at(2)));
    case 0x06:
        return 8;
    default:
        if (function & 0x80)
            return 5; // station, function, exception code, two checksum bytes
        return -1;
    }
}

bool ReplyAssembler::hasValidChecksum(const QByteArray &reply) {
    if (reply.size() < 3)
        return false;
    const auto bytes = tools::modbus::crc16FrameBytes(
        tools::modbus::crc16(reply.constData(), size_t(reply.size() - 2)));
    return quint8(reply.at(reply.size() - 2)) == bytes[0] &&
           quint8(reply.at(reply.size() - 1)) == bytes[1];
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
        if (length == 0 || pending_.size() < length)
            break;
        replies.append(pending_.left(length));
        pending_.remove(0, length);
    }
    return replies;
}

} // namespace splitac::control
