#pragma once

#include "platform/FileStamp.h"
#include "schedule/ScheduleEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace splitac::schedule::ui {

// The entries of a schedules file for a screen that reads them often (the unit list, at every
// reload): read again only when the file's stamp changed since.
class CachedSchedules final {
public:
    explicit CachedSchedules(QString filePath = {});

    // The file's entries now (none when there is no file or it cannot be read).
    const QList<ScheduleEntry> &entries();

private:
    QString filePath_;
    std::optional<platform::FileStamp> lastRead_;
    QList<ScheduleEntry> entries_;
};

} // namespace splitac::schedule::ui
