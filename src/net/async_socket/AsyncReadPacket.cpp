/*
 * Does the arithmetic for one queued read while AsyncSocket's read loop fills it. The loop asks
 * one of the readLength… methods how many bytes to take next, calls ensureCapacity, copies the
 * bytes to startOffset + bytesDone, and then advances bytesDone itself. The terminator helpers
 * look back at most term.size() - 1 bytes already read, so a terminator split across two pieces is
 * still found. takeResult is called once, when the read completes, and sets the buffer's final
 * length.
 */
#include "net/async_socket/AsyncReadPacket.h"

#include <algorithm>
#include <cstring>

namespace splitac::net {

AsyncReadPacket::AsyncReadPacket(std::shared_ptr<QByteArray> callerBuffer, quint64 startOffset,
                                 quint64 maxLength, double timeout, quint64 readLength,
                                 QByteArray term, qint64 tag)
    : buffer(std::move(callerBuffer))
    , startOffset(startOffset)
    , maxLength(maxLength)
    , timeout(timeout)
    , readLength(readLength)
    , term(std::move(term))
    , bufferOwner(!buffer)
    , tag(tag) {
    // A null caller buffer makes the packet the owner; any startOffset passed in is ignored and
    // becomes 0.
    if (bufferOwner) {
        buffer = std::make_shared<QByteArray>();
        this->startOffset = 0;
    } else {
        // Recorded so that later code can tell whether the caller's buffer has been grown by
        // ensureCapacity.
        originalBufferLength = quint64(buffer->size());
    }
    this->term.detach(); // a private copy: the caller may change its bytes afterwards
}

quint64 AsyncReadPacket::readLengthForNonTerm() const {
    // Assumes bytesDone never exceeds a nonzero maxLength, so the subtraction below cannot wrap.
    quint64 ask = kReadChunkSize;
    if (maxLength > 0)
        ask = std::min(ask, maxLength - bytesDone);
    // While the caller's buffer keeps its length, fill its free room first.
    if (!bufferOwner && quint64(buffer->size()) == originalBufferLength) {
        // Example: a caller buffer of 100 bytes with startOffset 40 and nothing read yet gives
        // room 60, so 60 is asked instead of 256. Once the buffer has been grown, its size no
        // longer matches originalBufferLength and this limit stops applying.
        const quint64 used = startOffset + bytesDone;
        const quint64 room = originalBufferLength > used ? originalBufferLength - used : 0;
        if (room > 0)
            ask = std::min(ask, room);
    }
    return ask;
}

quint64 AsyncReadPacket::readLengthForTermWithPreBuffer(const QByteArray &preBuffer) const {
    const quint64 termLength = quint64(term.size());
    // Only valid for a non-empty term; with an empty one, termLength - 1 would wrap. Example: term
    // "\r\n", the last byte read is '\r', and preBuffer is "\nabc". The tail is 1 byte, joined is
    // "\r\nabc", the term is found at 0, and take = 0 + 2 - 1 = 1, so only the "\n" is taken.
    const quint64 tailLength = std::min(bytesDone, termLength - 1);
    QByteArray joined =
        buffer->mid(qsizetype(startOffset + bytesDone - tailLength), qsizetype(tailLength));
    joined += preBuffer;
    const qsizetype found = joined.indexOf(term);
    quint64 take =
        found >= 0 ? quint64(found) + termLength - tailLength : quint64(preBuffer.size());
    if (maxLength > 0)
        take = std::min(take, maxLength - bytesDone);
    return take;
}

void AsyncReadPacket::ensureCapacity(quint64 ask) {
    // Only grows the buffer, never shrinks it; the bytes added are whatever resize fills in, until
    // they are overwritten.
    const quint64 needed = startOffset + bytesDone + ask;
    if (quint64(buffer->size()) < needed)
        buffer->resize(qsizetype(needed));
}

std::optional<quint64> AsyncReadPacket::searchForTermAfterPreBuffering(quint64 numBytes) const {
    const quint64 termLength = quint64(term.size());
    const quint64 back = std::min(bytesDone, termLength - 1);
    const char *begin = buffer->constData() + startOffset + bytesDone - back;
    const char *end = buffer->constData() + startOffset + bytesDone + numBytes;
    // Example: term "\n", nothing read before, and 10 new bytes "abc\ndefgh" (9 shown, plus one
    // more byte). The search finds the term at 3 and returns 10 - 4 = 6 bytes past it.
    const char *found = std::search(begin, end, term.constBegin(), term.constEnd());
    if (found == end)
        return std::nullopt;
    return quint64(end - (found + termLength));
}

bool AsyncReadPacket::endsWithTerm() const {
    const quint64 termLength = quint64(term.size());
    if (termLength == 0 || bytesDone < termLength)
        return false;
    return std::memcmp(buffer->constData() + startOffset + bytesDone - termLength, term.constData(),
                       termLength) == 0;
}

QByteArray AsyncReadPacket::bytesRead() const {
    return buffer->mid(qsizetype(startOffset), qsizetype(bytesDone));
}

QByteArray AsyncReadPacket::takeResult() {
    // For an owned buffer, cutting to bytesDone drops the unused room left by ensureCapacity.
    if (bufferOwner) {
        buffer->resize(qsizetype(bytesDone));
        return *buffer;
    }
    // A caller buffer grown past its original length is trimmed back, but never below that length
    // or below the end of the data read.
    if (quint64(buffer->size()) > originalBufferLength)
        buffer->resize(qsizetype(std::max(originalBufferLength, startOffset + bytesDone)));
    return bytesRead();
}

} // namespace splitac::net
