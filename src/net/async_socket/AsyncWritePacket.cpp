/*
 * Builds a write packet that takes the buffer by move and starts with no bytes sent.
 */
#include "net/async_socket/AsyncWritePacket.h"

namespace splitac::net {

AsyncWritePacket::AsyncWritePacket(QByteArray buffer, double timeout, qint64 tag)
    : buffer(std::move(buffer))
    , tag(tag)
    , timeout(timeout) {}

} // namespace splitac::net
