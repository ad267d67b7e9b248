#pragma once

#include <QDateTime>

// Calendar-day tests of a moment, in the local time zone.
namespace splitac::extension {

bool isThisYear(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTime());
bool isToday(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTime());
bool isYesterday(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTime());

} // namespace splitac::extension
