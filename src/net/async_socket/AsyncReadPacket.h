#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace splitac::net {

// One queued read: into a buffer of its own or the caller's, of a fixed length, up to a
// terminator, or of whatever has arrived (bounded by maxLength when that is above 0).
class AsyncReadPacket final {
public:
    // Bytes asked of the stream per piece.
    static constexpr quint64 kReadChunkSize = 256;

    // callerBuffer null: the packet makes and owns its buffer (startOffset is then 0).
    AsyncReadPacket(std::shared_ptr<QByteArray> callerBuffer, quint64 startOffset,
                    quint64 maxLength, double timeout, quint64 readLength, QByteArray term,
                    qint64 tag);
    Q_DISABLE_COPY_MOVE(AsyncReadPacket)

    std::shared_ptr<QByteArray> buffer;
    quint64 startOffset = 0;
    quint64 bytesDone = 0;
    quint64 maxLength = 0;
    double timeout = -1.0;
    quint64 readLength = 0;
    QByteArray term;
    bool bufferOwner = true;
    quint64 originalBufferLength = 0;
    qint64 tag = 0;

    bool isFixedLength() const { return readLength > 0; }
    bool isToTerminator() const { return readLength == 0 && !term.isEmpty(); }

    // Piece to ask for a read-available read, or a terminator read filling from the stream.
    quint64 readLengthForNonTerm() const;
    // Bytes to take from preBuffer: up to and including the first terminator found in the tail of
    // what was read so far joined to preBuffer, else all of it; never past maxLength.
    quint64 readLengthForTermWithPreBuffer(const QByteArray &preBuffer) const;
    // Grows buffer so that ask more bytes fit after startOffset + bytesDone.
    void ensureCapacity(quint64 ask);
    // After numBytes new bytes were placed after startOffset + bytesDone: the count of those that
    // lie past the first whole terminator, or nothing when none is complete yet.
    std::optional<quint64> searchForTermAfterPreBuffering(quint64 numBytes) const;
    // Whether the bytes read so far end with the terminator.
    bool endsWithTerm() const;
    // The bytes read so far (a copy).
    QByteArray bytesRead() const;
    // Finishes the buffer and gives the data to deliver: the owned buffer itself (cut to
    // bytesDone), or the read bytes of the caller's buffer.
    QByteArray takeResult();
};

} // namespace splitac::net
