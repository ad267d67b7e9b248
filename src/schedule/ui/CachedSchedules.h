#pragma once

#include "schedule/ScheduleEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace splitac::schedule::ui {

// The entries of a schedules file for a screen that reads them often (the unit list, at every
// reload): read again only when the file's time or size changed since.
class CachedSchedules final {
public:
    explicit CachedSchedules(QString filePath = {});

    // The file's entries now (none when there is no file or it cannot be read).
    const QList<ScheduleEntry> &entries();

private:
    QString filePath_;
    QDateTime modified_;
    qint64 size_ = -1;
    bool read_ = false;
    QList<ScheduleEntry> entries_;
};

} // namespace splitac::schedule::ui
