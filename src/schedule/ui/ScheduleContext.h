#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace splitac::schedule::ui {

// Where one configuration folder keeps its schedules and the agent's runs (beside the device
// list), and the clock the screens tell next runs by: the system's local time unless a test
// gives its own zone and "now".
struct ScheduleContext {
    QString deviceListFilePath;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    std::function<QDateTime()> now; // empty: the system clock

    // The folder of this device list, in the system's local time.
    static ScheduleContext beside(const QString &deviceListFilePath);

    bool isValid() const { return !deviceListFilePath.isEmpty(); }
    QString schedulesFilePath() const;
    QString runLogFilePath() const;
    QString configFolder() const;
    QDateTime currentTime() const;
};

} // namespace splitac::schedule::ui
