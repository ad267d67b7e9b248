#include "util/ui/FontTarnAdd.h"

namespace splitac::tarnadd {

// The traits replace the font's own ones, as a descriptor with new symbolic traits does.
QFont fontWithBold(const QFont &font) {
    QFont result(font);
    result.setBold(true);
    result.setItalic(false);
    return result;
}

QFont fontWithBoldItalic(const QFont &font) {
    QFont result(font);
    result.setBold(true);
    result.setItalic(true);
    return result;
}

} // namespace splitac::tarnadd
