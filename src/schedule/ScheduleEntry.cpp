/*
 * Converts between day names and Qt::DayOfWeek values, parses the day lists and "HH:MM" times that
 * entries are written with, and checks an entry before it is stored or run. Day names are looked
 * up by position in one table, and parseDays builds sets from that lookup.
 */
#include "schedule/ScheduleEntry.h"

#include <QRegularExpression>

#include <array>

namespace splitac::schedule {

namespace {

// Position i holds the name of Qt::DayOfWeek i + 1 (Monday is 1, Sunday 7), which both dayName and
// dayFromName depend on.
constexpr std::array<QLatin1StringView, 7> DayNames{
    QLatin1StringView("mon"), QLatin1StringView("tue"), QLatin1StringView("wed"),
    QLatin1StringView("thu"), QLatin1StringView("fri"), QLatin1StringView("sat"),
    QLatin1StringView("sun")};

} // namespace

// A value outside 1..7 makes at() throw std::out_of_range.
QString ScheduleEntry::dayName(Qt::DayOfWeek day) {
    return DayNames.at(std::size_t(day) - 1);
}

// The match is exact and case-sensitive; parseDays lowercases its text before it gets here.
std::optional<Qt::DayOfWeek> ScheduleEntry::dayFromName(const QString &name) {
    for (std::size_t i = 0; i < DayNames.size(); ++i) {
        if (DayNames[i] == name)
            return Qt::DayOfWeek(i + 1);
    }
    return std::nullopt;
}

// Days is a std::set ordered by enum value, so the names come out Monday first.
QString ScheduleEntry::describeDays(const Days &days) {
    QStringList names;
    for (const Qt::DayOfWeek day : days)
        names << dayName(day);
    return names.join(u',');
}

// Example: "mon,wed-fri" splits into "mon", which inserts Monday, and "wed-fri", which inserts 3
// through 5, giving {Mon, Wed, Thu, Fri}. Empty text splits into one empty part, which is refused
// as an unknown day.
std::optional<Days> ScheduleEntry::parseDays(const QString &text, QString *why) {
    const auto refuse = [why](const QString &reason) -> std::optional<Days> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString words = text.trimmed().toLower();
    if (words == QStringLiteral("daily"))
        return Days{Qt::Monday, Qt::Tuesday,  Qt::Wednesday, Qt::Thursday,
                    Qt::Friday, Qt::Saturday, Qt::Sunday};
    Days days;
    const QStringList parts = words.split(u',');
    for (const QString &part : parts) {
        const QStringList ends = part.trimmed().split(u'-');
        if (ends.size() > 2)
            return refuse(QStringLiteral("'%1' is not a day or a range of days").arg(part));
        const auto first = dayFromName(ends.first().trimmed());
        const auto last = dayFromName(ends.last().trimmed());
        // Names whichever end failed so the message points at it.
        const QString unknown = !first ? ends.first() : !last ? ends.last() : QString();
        if (!first || !last)
            return refuse(QStringLiteral("unknown day '%1' (mon, tue, wed, thu, fri, sat, sun, "
                                         "a range like mon-fri, or daily)")
                              .arg(unknown.trimmed()));
        if (*last < *first)
            return refuse(QStringLiteral("the range '%1' runs backwards (the week starts on "
                                         "mon)")
                              .arg(part.trimmed()));
        for (int day = *first; day <= *last; ++day)
            days.insert(Qt::DayOfWeek(day));
    }
    return days;
}

// There is no trimming and no single-digit hour: "7:30", " 07:30" and "24:00" all give nothing.
std::optional<QTime> ScheduleEntry::parseTime(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

// Checks run in a fixed order and only the first problem is reported; the settings are checked
// last.
QString ScheduleEntry::problem() const {
    if (id.isEmpty())
        return QStringLiteral("no id");
    if (unit.eui.isEmpty() && unit.station.isEmpty())
        return QStringLiteral("no unit (EUI and station)");
    if (days.empty())
        return QStringLiteral("no day of the week");
    for (const Qt::DayOfWeek day : days) {
        // A Days set not built by parseDays can hold any enum value, hence this range check.
        if (day < Qt::Monday || day > Qt::Sunday)
            return QStringLiteral("day %1 is not a day of the week").arg(int(day));
    }
    if (!at.isValid() || at.second() != 0 || at.msec() != 0)
        return QStringLiteral("no time of day in whole minutes");
    return settings.problem();
}

} // namespace splitac::schedule
