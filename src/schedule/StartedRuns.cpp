/*
 * Keeps each started occurrence as an entry id paired with its local date's Julian day number, in
 * an ordered set.
 */
#include "schedule/StartedRuns.h"

namespace splitac::schedule {

void StartedRuns::insert(const QString &entryId, QDate localDate) {
    runs_.emplace(entryId, localDate.toJulianDay());
}

bool StartedRuns::contains(const QString &entryId, QDate localDate) const {
    return runs_.count({entryId, localDate.toJulianDay()}) > 0;
}

} // namespace splitac::schedule
