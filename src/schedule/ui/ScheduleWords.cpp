/*
 * Turns schedule data into the texts a person reads, each going through Qt's tr so that it has a
 * translation. The day helpers map a weekday to its letter, full name or short name. daysText,
 * settingsText and mainSettingText build on those helpers and on the mode, fan and temperature
 * texts; whenText and outcomeText serve the list rows; problemOf checks a form's entry before it
 * is stored. Every function is static and keeps no state.
 */
#include "schedule/ui/ScheduleWords.h"

#include "modbus/Registers.h"
#include "schedule/RunLog.h"

#include <QStringList>

namespace splitac::schedule::ui {

QString ScheduleWords::dayLetter(Qt::DayOfWeek day) {
    switch (day) {
    case Qt::Monday:
        return tr("一");
    case Qt::Tuesday:
        return tr("二");
    case Qt::Wednesday:
        return tr("三");
    case Qt::Thursday:
        return tr("四");
    case Qt::Friday:
        return tr("五");
    case Qt::Saturday:
        return tr("六");
    case Qt::Sunday:
        return tr("日");
    }
    // Reached only for a value outside Monday to Sunday, and the caller then gets an empty text;
    // the same holds for dayName and dayShort.
    return {};
}

QString ScheduleWords::dayName(Qt::DayOfWeek day) {
    switch (day) {
    case Qt::Monday:
        return tr("星期一");
    case Qt::Tuesday:
        return tr("星期二");
    case Qt::Wednesday:
        return tr("星期三");
    case Qt::Thursday:
        return tr("星期四");
    case Qt::Friday:
        return tr("星期五");
    case Qt::Saturday:
        return tr("星期六");
    case Qt::Sunday:
        return tr("星期日");
    }
    return {};
}

QString ScheduleWords::dayShort(Qt::DayOfWeek day) {
    switch (day) {
    case Qt::Monday:
        return tr("周一");
    case Qt::Tuesday:
        return tr("周二");
    case Qt::Wednesday:
        return tr("周三");
    case Qt::Thursday:
        return tr("周四");
    case Qt::Friday:
        return tr("周五");
    case Qt::Saturday:
        return tr("周六");
    case Qt::Sunday:
        return tr("周日");
    }
    return {};
}

QString ScheduleWords::daysText(const Days &days) {
    const Days weekdays{Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday};
    const Days weekend{Qt::Saturday, Qt::Sunday};
    // The checks run in this order: seven days give one word, then the exact workday and weekend
    // sets are tried. Anything else, such as Monday, Wednesday and Friday, becomes "周一 周三 周五". No
    // days at all give an empty text.
    if (days.size() == 7)
        return tr("每天");
    if (days == weekdays)
        return tr("工作日");
    if (days == weekend)
        return tr("周末");
    QStringList names;
    for (const Qt::DayOfWeek day : days) // a std::set keeps week order, Monday first
        names << dayShort(day);
    return names.join(u' ');
}

QString ScheduleWords::powerText(bool on) {
    return on ? tr("开机") : tr("关机");
}

QString ScheduleWords::modeText(int code) {
    switch (code) {
    case modbus::mode::Automatic:
        return tr("自动");
    case modbus::mode::Cooling:
        return tr("制冷");
    case modbus::mode::Drying:
        return tr("除湿");
    case modbus::mode::Heating:
        return tr("制热");
    case modbus::mode::FanOnly:
        return tr("送风");
    default:
        // Any other code is shown as its decimal number rather than being dropped; the same holds
        // in speedText.
        return QString::number(code);
    }
}

QString ScheduleWords::speedText(int code) {
    switch (code) {
    case modbus::fan::Automatic:
        return tr("自动风速");
    case modbus::fan::Low:
        return tr("低风速");
    case modbus::fan::Medium:
        return tr("中风速");
    case modbus::fan::High:
        return tr("高风速");
    default:
        return QString::number(code);
    }
}

QString ScheduleWords::temperatureText(int degrees) {
    // The list row's and the panel's way of writing a set temperature.
    return QStringLiteral("%1\u02DAC").arg(degrees);
}

QString ScheduleWords::settingsText(const ScheduleSettings &settings) {
    // Power on first and power off last, as the agent sends them.
    QStringList parts;
    // Example: power off with heating and 26 gives "制热 · 26˚C · 关机", and power on with cooling
    // gives "开机 · 制冷". Empty settings give an empty text.
    if (settings.power && *settings.power)
        parts << powerText(true);
    if (settings.mode)
        parts << modeText(*settings.mode);
    if (settings.temperature)
        parts << temperatureText(*settings.temperature);
    if (settings.speed)
        parts << speedText(*settings.speed);
    if (settings.power && !*settings.power)
        parts << powerText(false);
    return parts.join(QStringLiteral(" · "));
}

QString ScheduleWords::mainSettingText(const ScheduleSettings &settings) {
    // Unlike settingsText, power comes first here whether it is on or off, followed by mode,
    // temperature and speed.
    if (settings.power)
        return powerText(*settings.power);
    if (settings.mode)
        return modeText(*settings.mode);
    if (settings.temperature)
        return temperatureText(*settings.temperature);
    if (settings.speed)
        return speedText(*settings.speed);
    return {};
}

QString ScheduleWords::whenText(const QDateTime &at, const QDateTime &now) {
    const QString time = at.time().toString(QStringLiteral("HH:mm"));
    // The dates are compared in each argument's own zone, so callers convert both to the clock's
    // zone first. A run a week ahead shows only its weekday, the same as a run tomorrow.
    if (at.date() == now.date())
        return time;
    return dayShort(Qt::DayOfWeek(at.date().dayOfWeek())) + u' ' + time;
}

QString ScheduleWords::outcomeText(const QString &outcome) {
    if (outcome.isEmpty())
        return tr("执行中");
    if (outcome == RunLog::Done)
        return tr("已执行");
    if (outcome == RunLog::KeptOther)
        return tr("设备保持其他值");
    if (outcome == RunLog::Unreachable)
        return tr("无法连接");
    if (outcome == RunLog::Refused)
        return tr("被拒绝");
    if (outcome == RunLog::Skipped)
        return tr("已跳过");
    return outcome; // a word of a newer agent
}

QString ScheduleWords::problemOf(const ScheduleEntry &entry) {
    // The first failing check decides the message, so an entry with neither days nor settings is
    // told about the days.
    if (entry.days.empty())
        return tr("请至少选择一天");
    const ScheduleSettings &settings = entry.settings;
    if (settings.isEmpty())
        return tr("请至少选择一项设置");
    // Both bounds are allowed: Minimum and Maximum themselves pass.
    if (settings.temperature && (*settings.temperature < modbus::temperature::Minimum ||
                                 *settings.temperature > modbus::temperature::Maximum))
        return tr("设定温度应在%1至%2度之间")
            .arg(modbus::temperature::Minimum)
            .arg(modbus::temperature::Maximum);
    if (settings.mode && !modbus::mode::isKnown(*settings.mode))
        return tr("模式不正确");
    if (settings.speed && !modbus::fan::isKnown(*settings.speed))
        return tr("风速不正确");
    if (!entry.at.isValid())
        return tr("时间不正确");
    // Anything the store would still refuse, in its own words. A new entry gets its id when it
    // is stored.
    ScheduleEntry checked = entry;
    // Only the copy gets the placeholder; the caller's entry keeps its empty id, which is how save
    // still treats it as new.
    if (checked.id.isEmpty())
        checked.id = QStringLiteral("new");
    return checked.problem();
}

QString ScheduleWords::noAgentText() {
    return tr("定时需要 splitac-agent 运行:systemctl --user enable --now splitac-agent");
}

} // namespace splitac::schedule::ui
