#pragma once

#include <QDateTime>
#include <QMetaType>

namespace splitac::history {

// One measurement answer of a unit: outlet and return air temperature in tenths of a degree
// Celsius and the current in milliamperes, at the time it was read.
struct Measurement {
    QDateTime time;
    qint32 outletTenths = 0;
    qint32 returnTenths = 0;
    qint32 currentMilliamps = 0;

    bool operator==(const Measurement &other) const = default;
};

} // namespace splitac::history

Q_DECLARE_METATYPE(splitac::history::Measurement)
