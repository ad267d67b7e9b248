#include "schedule/ui/CachedSchedules.h"

#include "schedule/ScheduleStore.h"

#include <QFile>

namespace splitac::schedule::ui {

CachedSchedules::CachedSchedules(QString filePath)
    : filePath_(std::move(filePath)) {}

const QList<ScheduleEntry> &CachedSchedules::entries() {
    if (filePath_.isEmpty())
        return entries_;
    const platform::FileStamp stamp = platform::FileStamp::of(filePath_);
    if (lastRead_ && *lastRead_ == stamp)
        return entries_;
    lastRead_ = stamp;
    // Only read, never moved aside: a file that cannot be decoded is the schedule screen's to
    // tell about (ScheduleStore::load); the list just shows no runs.
    entries_.clear();
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return entries_;
    QString why;
    if (const auto decoded = ScheduleStore::decode(file.readAll(), &why))
        entries_ = decoded->entries;
    return entries_;
}

} // namespace splitac::schedule::ui
