#pragma once

#include <QFont>

// Bold and bold-italic variants of a font.
namespace splitac::tarnadd {

// The same family and size, bold and upright.
QFont fontWithBold(const QFont &font);
// The same family and size, bold and italic.
QFont fontWithBoldItalic(const QFont &font);

} // namespace splitac::tarnadd
