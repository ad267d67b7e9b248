// tarnadd::colorWithRGBString on arbitrary text: it never crashes, every colour it gives is valid
// with components from 0 to 1, and for ASCII text it answers a colour exactly for 3, 4, 6 or 8
// digits after an optional "#" or "0x", with the values those digits spell when all are hex.
#include "FuzzSupport.h"

#include "util/ui/ColorTarnAdd.h"

#include <cctype>
#include <cmath>
#include <string>

namespace {

bool near(float actual, float expected) {
    return std::fabs(actual - expected) < 1e-4f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = splitac::fuzz::bytesOf(data, size);
    const std::optional<QColor> colour =
        splitac::tarnadd::colorWithRGBString(QString::fromUtf8(input));
    if (colour) {
        FUZZ_CHECK(colour->isValid());
        for (const float component :
             {colour->redF(), colour->greenF(), colour->blueF(), colour->alphaF()})
            FUZZ_CHECK(component >= 0.0f && component <= 1.0f);
    }

    bool ascii = size <= 40;
    for (const char c : input)
        ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return 0;

    std::string t = input.toStdString();
    size_t begin = 0;
    size_t end = t.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(t[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(t[end - 1])))
        --end;
    t = t.substr(begin, end - begin);
    for (char &c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (t.rfind('#', 0) == 0)
        t.erase(0, 1);
    else if (t.rfind("0X", 0) == 0)
        t.erase(0, 2);

    const size_t n = t.size();
    const bool lengthOk = n == 3 || n == 4 || n == 6 || n == 8;
    FUZZ_CHECK(colour.has_value() == lengthOk);
    bool allHex = true;
    for (const char c : t)
        allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));
    if (!lengthOk || !allHex)
        return 0;
    const size_t width = n >= 6 ? 2 : 1;
    const auto component = [&](size_t i) {
        return float(std::stoul(t.substr(i * width, width), nullptr, 16)) / 255.0f;
    };
    FUZZ_CHECK(near(colour->redF(), component(0)));
    FUZZ_CHECK(near(colour->greenF(), component(1)));
    FUZZ_CHECK(near(colour->blueF(), component(2)));
    FUZZ_CHECK(near(colour->alphaF(), (n == 4 || n == 8) ? component(3) : 1.0f));
    return 0;
}
