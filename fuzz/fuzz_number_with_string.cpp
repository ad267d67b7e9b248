// tarnadd::numberWithString on arbitrary text (C locale): it never crashes, and for short ASCII
// text it agrees with a reference for the words, hexadecimal ("0x1F", "-0x1F", saturating at the
// 32-bit maximum) and plain decimal integers.
#include "FuzzSupport.h"

#include "util/NumberTarnAdd.h"

#include <QLocale>

#include <cctype>
#include <string>

namespace {

// Strips leading and trailing whitespace, then lower-cases; each byte goes through unsigned char
// so bytes above 0x7F never reach isspace or tolower as negative values. For example, " 0X1F\n"
// becomes "0x1f".
std::string trimmedLower(const std::string &s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    std::string t = s.substr(begin, end - begin);
    for (char &c : t)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Accepts an optional '-' followed by one to 18 digits. The 18-digit cap keeps every accepted text
// inside long long, so std::stoll below cannot throw. Both "" and a lone "-" are rejected.
bool isDecimalInteger(const std::string &t) {
    const size_t start = (!t.empty() && t[0] == '-') ? 1 : 0;
    if (t.size() == start || t.size() - start > 18)
        return false;
    for (size_t i = start; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Fixes the default locale once for the process, so every input is checked under the same
    // locale whatever the machine's settings.
    QLocale::setDefault(QLocale::c());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = splitac::fuzz::bytesOf(data, size);
    const QVariant number = splitac::tarnadd::numberWithString(QString::fromUtf8(input));
    if (number.isValid()) {
        const int type = number.metaType().id();
        // This type check covers every input, including those the reference below skips.
        FUZZ_CHECK(type == QMetaType::Bool || type == QMetaType::Int ||
                   type == QMetaType::LongLong || type == QMetaType::Double);
    }

    // The reference only judges inputs of at most 40 bytes in which every byte is 1 to 0x7F. NUL
    // bytes and non-ASCII inputs stop after the type check.
    bool ascii = size <= 40;
    for (const char c : input)
        ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return 0;

    const std::string t = trimmedLower(input.toStdString());
    if (t.empty() || t == "nil" || t == "null" || t == "<null>") {
        FUZZ_CHECK(!number.isValid());
    } else if (t == "true" || t == "yes" || t == "false" || t == "no") {
        FUZZ_CHECK(number.metaType().id() == QMetaType::Bool);
        FUZZ_CHECK(number.toBool() == (t == "true" || t == "yes"));
    } else if (t.rfind("0x", 0) == 0 || t.rfind("-0x", 0) == 0) {
        const bool negative = t[0] == '-';
        const size_t start = negative ? 3 : 2;
        size_t end = start;
        // The hex digits end at the first non-hex character, and anything after it is ignored. For
        // example, "0x1fzz" is expected to give 31.
        while (end < t.size() && std::isxdigit(static_cast<unsigned char>(t[end])))
            ++end;
        if (end == start) {
            FUZZ_CHECK(!number.isValid());
        } else {
            unsigned long long value = 0;
            for (size_t i = start; i < end; ++i) {
                // The value is clamped after each digit, so once it reaches 0xFFFFFFFF it stays
                // there. For example, "0x100000000" expects 4294967295 and "-0x100000000" expects
                // -4294967295.
                value = value * 16 + std::stoull(t.substr(i, 1), nullptr, 16);
                if (value > 0xFFFFFFFFull)
                    value = 0xFFFFFFFFull;
            }
            const long long expected =
                negative ? -static_cast<long long>(value) : static_cast<long long>(value);
            FUZZ_CHECK(number.isValid() && number.toLongLong() == expected);
        }
    } else if (isDecimalInteger(t)) {
        // A decimal integer may come back as Int or LongLong, but never as Double.
        FUZZ_CHECK(number.isValid() && number.metaType().id() != QMetaType::Double);
        FUZZ_CHECK(number.toLongLong() == std::stoll(t));
    }
    return 0;
}
