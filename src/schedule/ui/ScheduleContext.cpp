/*
 * Derives the schedules file, the run log and the configuration folder from the device-list path,
 * and answers the test's clock when one is set, otherwise the system clock in UTC.
 */
#include "schedule/ui/ScheduleContext.h"

#include "schedule/RunLog.h"
#include "schedule/ScheduleStore.h"

#include <QFileInfo>

namespace splitac::schedule::ui {

// The time zone and the clock keep their defaults.
ScheduleContext ScheduleContext::beside(const QString &deviceListFilePath) {
    ScheduleContext context;
    context.deviceListFilePath = deviceListFilePath;
    return context;
}

QString ScheduleContext::schedulesFilePath() const {
    return ScheduleStore::filePathBeside(deviceListFilePath);
}

QString ScheduleContext::runLogFilePath() const {
    return RunLog::filePathBeside(deviceListFilePath);
}

QString ScheduleContext::configFolder() const {
    return QFileInfo(deviceListFilePath).absolutePath();
}

QDateTime ScheduleContext::currentTime() const {
    return now ? now() : QDateTime::currentDateTimeUtc();
}

} // namespace splitac::schedule::ui
