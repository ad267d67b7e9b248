// quill::int16WithString on arbitrary text: it never crashes and agrees with a reference that
// keeps only the digits 0-9 and a-f and reads the last eight of them with strtoul (the 32-bit
// value wraps, so earlier digits are shifted out).
#include "FuzzSupport.h"

#include "util/Quill.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = splitac::fuzz::bytesOf(data, size);
    const QString texts[2] = {
        QString::fromUtf8(input),
        QString(reinterpret_cast<const QChar *>(input.constData()), input.size() / 2)};
    for (const QString &text : texts) {
        std::string digits;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))
                digits += char(u);
        }
        if (digits.size() > 8)
            digits.erase(0, digits.size() - 8);
        const quint32 expected = digits.empty() ? 0u : quint32(std::stoul(digits, nullptr, 16));
        FUZZ_CHECK(splitac::quill::int16WithString(text) == qint32(expected));
    }
    return 0;
}
