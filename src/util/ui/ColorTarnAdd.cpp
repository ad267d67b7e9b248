/*
 * Builds QColors from integer components, a packed 0xRRGGBB value or hexadecimal text.
 * colorWithRGBString upper-cases the text, strips one prefix and splits the digits into three or
 * four equal groups. scanHex and component turn each group into a channel from 0 to 1.
 */
#include "util/ui/ColorTarnAdd.h"

namespace splitac::tarnadd {

namespace {

// Leading upper-case hexadecimal digits of group, as "%X" reads them; 0 when there are none.
unsigned int scanHex(QStringView group) {
    unsigned int value = 0;
    for (const QChar c : group) {
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0)
            break;
        // Groups here have at most two digits, so the value stays at or below 255.
        value = value * 16 + unsigned(digit);
    }
    return value;
}

float component(QStringView group) {
    // "FF" gives 1.0, "80" gives 128/255 ≈ 0.502, and "F" gives 15/255 ≈ 0.059.
    return float(scanHex(group)) / 255.0f;
}

} // namespace

QColor colorForRGB(int red, int green, int blue) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}

QColor colorWithRGB(quint32 rgb) {
    // 0x336699 splits into 0x33=51, 0x66=102 and 0x99=153, giving 0.2, 0.4 and 0.6.
    return QColor::fromRgbF(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                            float(rgb & 0xFF) / 255.0f, 1.0f);
}

std::optional<QColor> colorWithRGBString(const QString &text) {
    // Upper-casing first means the scanner only needs A-F, and it turns a "0x" prefix into "0X".
    const QString upper = text.trimmed().toUpper();
    QStringView digits(upper);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    else if (digits.startsWith(QLatin1String("0X")))
        digits = digits.mid(2);

    const qsizetype n = digits.size();
    // The length is counted after the prefix, so "#12345" (five digits) gives nothing.
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    // One digit per channel for 3 or 4 digits, two for 6 or 8.
    const qsizetype width = n >= 6 ? 2 : 1;
    const float red = component(digits.mid(0, width));
    const float green = component(digits.mid(width, width));
    const float blue = component(digits.mid(2 * width, width));
    // A non-hex character ends its group's value instead of failing the whole parse, so "#G00"
    // gives red 0.
    const float alpha = (n == 4 || n == 8) ? component(digits.mid(3 * width, width)) : 1.0f;
    return QColor::fromRgbF(red, green, blue, alpha);
}

} // namespace splitac::tarnadd
