#pragma once

#include "schedule/ScheduleEntry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

namespace splitac::schedule::ui {

// The words a person reads for schedule entries: days, settings, when an entry runs next and how
// its last run ended. Chinese source texts; the English catalogue has the rest.
class ScheduleWords final {
    Q_DECLARE_TR_FUNCTIONS(ScheduleWords)
public:
    ScheduleWords() = delete;

    // "一" .. "日": the day toggles' text.
    static QString dayLetter(Qt::DayOfWeek day);
    // "星期一" .. "星期日": what a screen reader says for a day toggle.
    static QString dayName(Qt::DayOfWeek day);
    // "周一" .. "周日".
    static QString dayShort(Qt::DayOfWeek day);
    // "每天", "工作日", "周末", or the days in week order ("周一 周三 周五").
    static QString daysText(const Days &days);

    static QString powerText(bool on);
    static QString modeText(int code);
    static QString speedText(int code);
    static QString temperatureText(int degrees);
    // The settings in the order they are sent: "开机 · 制冷 · 24˚C · 高风速".
    static QString settingsText(const ScheduleSettings &settings);
    // The first of them, which names the entry in a list row ("开机").
    static QString mainSettingText(const ScheduleSettings &settings);

    // "07:30" when `at` is on the same local date as `now`, else "周二 07:30".
    static QString whenText(const QDateTime &at, const QDateTime &now);

    // A run's outcome as the agent recorded it: "已执行", "设备保持其他值", "无法连接",
    // "被拒绝", "已跳过"; "执行中" while it has none; an unknown word as it is.
    static QString outcomeText(const QString &outcome);

    // What keeps the form's entry from being stored, in the form's words; empty when nothing.
    static QString problemOf(const ScheduleEntry &entry);

    // The one line said when no agent runs for the configuration folder.
    static QString noAgentText();
};

} // namespace splitac::schedule::ui
