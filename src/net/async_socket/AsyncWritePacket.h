#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace splitac::net {

// One queued write: the caller's bytes (shared, not copied), how many went out, tag, time-out.
class AsyncWritePacket final {
public:
    // Bytes handed to the stream per piece.
    static constexpr quint64 kWriteChunkSize = 4096;

    AsyncWritePacket(QByteArray buffer, double timeout, qint64 tag);
    Q_DISABLE_COPY_MOVE(AsyncWritePacket)

    QByteArray buffer;
    quint64 bytesDone = 0;
    qint64 tag = 0;
    double timeout = -1.0;

    quint64 length() const { return quint64(buffer.size()); }
    quint64 remaining() const { return length() - bytesDone; }
};

} // namespace splitac::net
