#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Small helpers shared by the fuzz targets: the one QCoreApplication, reading the fuzzer's bytes,
// and the invariant check that stops the run with a readable message.
namespace splitac::fuzz {

// Creates the process's QCoreApplication once (for code that translates texts, asks for standard
// paths or uses the locale). Call from LLVMFuzzerInitialize.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "splitac-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    (void)app;
}

inline QByteArray bytesOf(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Reads the input from the front: single bytes and length-prefixed pieces, zero once it runs out.
class Reader final {
public:
    Reader(const uint8_t *data, size_t size)
        : data_(data)
        , size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (uint16_t(byte()) << 8)); }
    uint32_t u32() { return uint32_t(u16() | (uint32_t(u16()) << 16)); }

    // At most `max` bytes, their count taken from one byte of the input.
    QByteArray piece(size_t max = 255) {
        size_t n = byte();
        if (n > max)
            n = max;
        return take(n);
    }
    QByteArray rest() { return take(remaining()); }
    QByteArray take(size_t n) {
        if (n > remaining())
            n = remaining();
        QByteArray out(reinterpret_cast<const char *>(data_ + pos_), qsizetype(n));
        pos_ += n;
        return out;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace splitac::fuzz

// A broken invariant: print what was expected and abort, which libFuzzer reports as a crash and
// saves the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__,            \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
