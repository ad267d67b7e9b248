#pragma once

#include "schedule/RunLog.h"
#include "schedule/ScheduleClock.h"
#include "schedule/ScheduleEntry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace splitac::schedule::ui {

// The texts of a unit's schedule list: one row per entry of the unit, in the file's order, with
// its days, time, settings, next run and the last run's outcome.
class ScheduleRows final {
    Q_DECLARE_TR_FUNCTIONS(ScheduleRows)
public:
    struct Row {
        QString id;
        QString time;     // "07:30"
        QString days;     // "工作日"
        QString settings; // "开机 · 制冷 · 24˚C"
        QString nextRun;  // "下次 周二 07:30", "已停用"
        QString lastRun;  // "上次 已执行 03-02 07:30", "尚未执行"
        bool enabled = true;
        // All of it in one sentence, for a screen reader.
        QString spoken() const;
        bool operator==(const Row &other) const = default;
    };

    // now is any instant; the texts are in the clock's zone.
    static QList<Row> rowsOf(const QList<ScheduleEntry> &entries, const UnitKey &unit,
                             const QHash<QString, RunLog::Run> &lastRuns,
                             const ScheduleClock &clock, const QDateTime &now);
};

} // namespace splitac::schedule::ui
