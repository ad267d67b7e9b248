// The add form's validators on arbitrary text: they never crash, and for short ASCII input they
// agree with a plain reference written on std::string.
#include "FuzzSupport.h"

#include "registry/Legal.h"

#include <string>
#include <vector>

namespace legal = splitac::registry::legal;

namespace {

bool allDigits(const std::string &s) {
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool allHex(const std::string &s) {
    for (const char c : s) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// The value of an all-digit text, with leading zeros ignored; -1 when it has more than nine
// significant digits (too big for any range the validators check).
long long digitsValue(const std::string &s) {
    const size_t first = s.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    if (s.size() - first > 9)
        return -1;
    return std::stoll(s.substr(first));
}

bool referencePort(const std::string &s) {
    if (!allDigits(s))
        return false;
    const long long value = digitsValue(s);
    return value >= 0 && value <= 65535;
}

bool referenceIP(const std::string &s) {
    std::vector<std::string> parts{std::string()};
    for (const char c : s) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4)
        return false;
    for (const std::string &part : parts) {
        if (!allDigits(part))
            return false;
        const long long value = digitsValue(part);
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = splitac::fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(input);

    const bool pure = legal::isPureNumandCharacters(text);
    const bool port = legal::isLegalPort(text);
    const bool ip = legal::isLegalIP(text);
    const bool station = legal::isLegalStation(text);
    const bool eui = legal::isLegalEUI(text);
    if (pure) {
        const qint32 value = legal::saturatedIntValue(text);
        FUZZ_CHECK(value >= 0);
    }
    // A legal port is all digits; a legal station is a legal EUI of one byte.
    FUZZ_CHECK(!port || pure);
    FUZZ_CHECK(!station || eui);

    bool ascii = size <= 64;
    for (const char c : input)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return 0;

    const std::string s = input.toStdString();
    FUZZ_CHECK(pure == allDigits(s));
    FUZZ_CHECK(port == referencePort(s));
    FUZZ_CHECK(ip == referenceIP(s));
    FUZZ_CHECK(station == (s.size() == 2 && allHex(s)));
    FUZZ_CHECK(eui == (!s.empty() && s.size() % 2 == 0 && allHex(s)));
    if (pure) {
        const long long value = digitsValue(s);
        const qint32 saturated = legal::saturatedIntValue(text);
        if (value >= 0)
            FUZZ_CHECK(saturated == value);
        else
            FUZZ_CHECK(saturated >= 1000000000); // ten or more significant digits
    }
    return 0;
}
