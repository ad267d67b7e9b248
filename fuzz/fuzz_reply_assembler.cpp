// Reply reassembly: the input is cut into reads (sizes taken from the input itself) and fed to one
// ReplyAssembler. It never loses or invents bytes (the replies handed out plus the fragment it
// holds are exactly the bytes fed, in order), every reply of a known function has that function's
// own length, and a fragment is never longer than the reply it starts.
#include "FuzzSupport.h"

#include "control/ReplyAssembler.h"

using splitac::control::ReplyAssembler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    // The first byte sets how many bytes at most each read takes (1 to 64).
    const size_t maxRead = (in.byte() % 64) + 1;

    ReplyAssembler assembler;
    QByteArray fed;
    QByteArray handedOut;
    while (!in.atEnd()) {
        const size_t readSize = (in.byte() % maxRead) + 1;
        const QByteArray read = in.take(readSize);
        fed += read;
        const QList<QByteArray> replies = assembler.append(read);
        for (const QByteArray &reply : replies) {
            FUZZ_CHECK(!reply.isEmpty());
            const qsizetype length = ReplyAssembler::replyLength(reply);
            // A reply of a known function is cut at its own length; anything else is handed over
            // as it came (and is at least two bytes, or its function could not have been told).
            FUZZ_CHECK(length == reply.size() || length == -1);
            handedOut += reply;
        }
        FUZZ_CHECK(assembler.fragmentSize() >= 0);
        FUZZ_CHECK(assembler.hasFragment() == (assembler.fragmentSize() > 0));
        FUZZ_CHECK(handedOut.size() + assembler.fragmentSize() == fed.size());
        FUZZ_CHECK(fed.startsWith(handedOut));
        if (assembler.hasFragment()) {
            const QByteArray fragment = fed.mid(handedOut.size());
            const qsizetype length = ReplyAssembler::replyLength(fragment);
            // The fragment waits only for bytes its own length still needs.
            FUZZ_CHECK(length == 0 || (length > 0 && fragment.size() < length));
        }
    }

    // Dropping the fragment leaves a fresh assembler: a whole reply fed next comes out alone.
    assembler.discardFragment();
    FUZZ_CHECK(!assembler.hasFragment());
    const QByteArray echo("\x01\x06\x00\x00\x00\x01\x48\x0A", 8);
    const QList<QByteArray> after = assembler.append(echo);
    FUZZ_CHECK(after.size() == 1 && after.first() == echo && !assembler.hasFragment());
    return 0;
}
