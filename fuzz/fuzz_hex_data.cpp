// Hex conversion: dataWithHexString (of a string and of narrow text) against a plain reference,
// and both round trips (bytes -> hex text -> bytes, hex text -> bytes -> hex text).
#include "FuzzSupport.h"

#include "modbus/HexText.h"

using splitac::modbus::dataWithHexString;
using splitac::modbus::hexText;

namespace {

bool isAsciiHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = splitac::fuzz::bytesOf(data, size);

    // The input as text two ways: UTF-8, and raw UTF-16 code units (reaches every QChar).
    QString texts[2] = {QString::fromUtf8(input), QString()};
    texts[1] = QString(reinterpret_cast<const QChar *>(input.constData()), input.size() / 2);
    for (const QString &text : texts) {
        bool wellFormed = text.size() % 2 == 0;
        for (const QChar c : text)
            wellFormed = wellFormed && isAsciiHexDigit(c.unicode());
        const std::optional<QByteArray> bytes = dataWithHexString(text);
        FUZZ_CHECK(bytes.has_value() == wellFormed);
        if (!bytes)
            continue;
        FUZZ_CHECK(!bytes->isNull()); // empty text gives empty data, not nothing
        FUZZ_CHECK(bytes->size() == text.size() / 2);
        FUZZ_CHECK(QString::fromLatin1(bytes->toHex()) == text.toLower());
        FUZZ_CHECK(hexText(*bytes) == text.toUpper());
    }

    // The raw input as narrow text: a byte is a digit only when it is an ASCII one.
    bool narrowWellFormed = input.size() % 2 == 0;
    for (const char c : input)
        narrowWellFormed = narrowWellFormed && isAsciiHexDigit(static_cast<unsigned char>(c));
    const std::optional<QByteArray> narrow = dataWithHexString(QByteArrayView(input));
    FUZZ_CHECK(narrow.has_value() == narrowWellFormed);
    if (narrow)
        FUZZ_CHECK(narrow->toHex() == input.toLower());

    // Any bytes survive the trip through lower- and upper-case hexadecimal text.
    const QString lower = QString::fromLatin1(input.toHex());
    const std::optional<QByteArray> fromLower = dataWithHexString(lower);
    FUZZ_CHECK(fromLower && *fromLower == input);
    const std::optional<QByteArray> fromUpper = dataWithHexString(lower.toUpper());
    FUZZ_CHECK(fromUpper && *fromUpper == input);
    FUZZ_CHECK(hexText(input) == lower.toUpper());
    return 0;
}
