#include "util/DateExtension.h"

namespace splitac::extension {

bool isThisYear(const QDateTime &moment, const QDateTime &now) {
    return moment.toLocalTime().date().year() == now.toLocalTime().date().year();
}

bool isToday(const QDateTime &moment, const QDateTime &now) {
    return moment.toLocalTime().date() == now.toLocalTime().date();
}

bool isYesterday(const QDateTime &moment, const QDateTime &now) {
    // One calendar day between the two local dates (0 years, 0 months, 1 day).
    return moment.toLocalTime().date().addDays(1) == now.toLocalTime().date();
}

} // namespace splitac::extension
