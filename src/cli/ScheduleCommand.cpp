/*
 * Carries out the schedule command for one stored unit and returns its output, warnings and
 * outcome instead of printing them. run() looks the unit up by name, then matches schedule entries
 * by the unit's EUI and station. List loads the schedules, adds next runs from ScheduleClock and
 * last outcomes from the run log, and renders text or JSON. Add, remove, enable and disable change
 * the file through ScheduleStore::modify. Problems with the schedules or the run log that do not
 * stop the command become warning lines.
 */
#include "cli/ScheduleCommand.h"

#include "registry/Device.h"
#include "schedule/RunLog.h"
#include "schedule/ScheduleClock.h"
#include "schedule/ScheduleStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace splitac::cli {

using schedule::ScheduleEntry;
using schedule::ScheduleStore;

namespace {

// Runs are recorded by the agent; until one is, an entry has no last outcome.
const QString NoOutcome = QStringLiteral("-");

// Each entry's latest run as the agent recorded it in the history; none when there is no history
// yet (a list is no reason to make one) or it cannot be read (said in *warnings).
QHash<QString, schedule::RunLog::Run> lastRuns(const QString &historyFilePath, QString *warnings) {
    // A missing history file gives no outcomes and no warning, and a listing does not create the
    // file.
    if (!QFileInfo::exists(historyFilePath))
        return {};
    schedule::RunLog log(historyFilePath);
    platform::Error error = log.open();
    QHash<QString, schedule::RunLog::Run> runs;
    // lastRuns is only asked when opening worked. Either error adds one warning line, and the
    // listing goes on.
    if (!error)
        runs = log.lastRuns(&error);
    if (error) {
        *warnings += QStringLiteral("splitac-ctl: warning: the last outcomes cannot be read: %1\n")
                         .arg(error.localizedDescription());
    }
    return runs;
}

// "done 2026-03-02 07:30": the outcome and, in local time, when the run was due; "started
// 2026-03-02 07:30" while it has no outcome yet.
QString outcomeText(const schedule::RunLog::Run &run, const QTimeZone &zone) {
    // An empty outcome means the run has started but has no result yet, so it is shown as
    // "started". The due time is shown in the given zone.
    return QStringLiteral("%1 %2").arg(
        run.outcome.isEmpty() ? QStringLiteral("started") : run.outcome,
        run.due.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QJsonValue outcomeJson(const schedule::RunLog::Run &run, const QTimeZone &zone) {
    // While the run has no outcome or no finish time, those fields are JSON null rather than empty
    // strings.
    return QJsonObject{
        {QStringLiteral("outcome"), run.outcome.isEmpty() ? QJsonValue() : QJsonValue(run.outcome)},
        {QStringLiteral("due"), run.due.toTimeZone(zone).toString(Qt::ISODate)},
        {QStringLiteral("done"), run.done.isValid()
                                     ? QJsonValue(run.done.toTimeZone(zone).toString(Qt::ISODate))
                                     : QJsonValue()},
    };
}

QJsonObject settingsJson(const schedule::ScheduleSettings &settings) {
    // Only the settings that the entry sets appear, so an entry that sets none gives an empty
    // object.
    QJsonObject object;
    if (settings.power)
        object[QStringLiteral("power")] =
            *settings.power ? QStringLiteral("on") : QStringLiteral("off");
    if (settings.mode)
        object[QStringLiteral("mode")] = schedule::ScheduleSettings::modeName(*settings.mode);
    if (settings.temperature)
        object[QStringLiteral("temperature")] = *settings.temperature;
    if (settings.speed)
        object[QStringLiteral("speed")] = schedule::ScheduleSettings::speedName(*settings.speed);
    return object;
}

QString warningLines(const ScheduleStore::LoadResult &loaded) {
    QString text;
    // An unreadable file gives one warning line, and each skipped entry adds another, naming its
    // id when the stored record had one.
    if (loaded.outcome == ScheduleStore::LoadOutcome::Unreadable)
        text +=
            QStringLiteral("splitac-ctl: warning: %1\n").arg(loaded.error.localizedDescription());
    for (const ScheduleStore::SkippedEntry &skipped : loaded.skipped) {
        const QString id = skipped.stored.toObject().value(QStringLiteral("id")).toString();
        text +=
            QStringLiteral("splitac-ctl: warning: an entry%1 of the schedules file was "
                           "skipped: %2\n")
                .arg(id.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(id), skipped.reason);
    }
    return text;
}

Outcome notSaved(const platform::Error &error) {
    // Schedules that cannot be saved share status 4 with an unreadable device list.
    return Outcome::failure(Outcome::StoredListUnreadable, error.localizedDescription());
}

} // namespace

ScheduleCommand::ScheduleCommand(const CtlOptions &options, const StoredUnits &stored,
                                 QDateTime now, QTimeZone zone)
    : options_(options)
    , stored_(stored)
    , now_(std::move(now))
    , zone_(std::move(zone)) {}

ScheduleCommand::Result ScheduleCommand::run() const {
    // The unit lookup comes first; if it fails, the command ends here with that outcome, no output
    // and no warnings.
    const StoredUnits::Unit unit = stored_.find(options_.unitName);
    if (unit.failure)
        return {*unit.failure, {}, {}};
    // Entries belong to a unit by EUI and station. The name given on the command line is only used
    // to find the device.
    const schedule::UnitKey key{unit.device->EUI(), unit.device->station()};
    const ScheduleStore store(options_.schedulesFilePath());
    Result result{Outcome::done(), {}, {}};

    if (options_.scheduleAction == CtlOptions::ScheduleAction::List) {
        const ScheduleStore::LoadResult loaded = store.load();
        result.warnings = warningLines(loaded);
        const schedule::ScheduleClock clock(zone_);
        const QHash<QString, schedule::RunLog::Run> runs =
            lastRuns(options_.historyFilePath(), &result.warnings);
        QJsonArray array;
        QString text = QStringLiteral("ID\tDAYS\tAT\tSETTINGS\tENABLED\tNEXT RUN\tLAST OUTCOME\n");
        for (const ScheduleEntry &entry : loaded.entries) {
            // The file holds the entries of every unit, and those of other units are skipped.
            if (entry.unit != key)
                continue;
            // nextRun may give no time, which is shown as "-" or null. Otherwise the time is
            // converted to the local zone for both outputs.
            const auto next = clock.nextRun(entry, now_);
            const QDateTime local = next ? next->toTimeZone(zone_) : QDateTime();
            const QString at = entry.at.toString(QStringLiteral("HH:mm"));
            const auto run = runs.constFind(entry.id);
            // ran is false when the run log has no record for this id, which gives "-" or null as
            // the last outcome.
            const bool ran = run != runs.cend();
            QJsonArray days;
            for (const Qt::DayOfWeek day : entry.days)
                days << ScheduleEntry::dayName(day);
            array << QJsonObject{
                {QStringLiteral("id"), entry.id},
                {QStringLiteral("days"), days},
                {QStringLiteral("at"), at},
                {QStringLiteral("settings"), settingsJson(entry.settings)},
                {QStringLiteral("enabled"), entry.enabled},
                {QStringLiteral("nextRun"),
                 next ? QJsonValue(local.toString(Qt::ISODate)) : QJsonValue()},
                {QStringLiteral("lastOutcome"), ran ? outcomeJson(*run, zone_) : QJsonValue()},
            };
            // Each entry becomes one tab-separated row in the column order of the header line.
            text += QStringList{entry.id,
                                ScheduleEntry::describeDays(entry.days),
                                at,
                                entry.settings.describe(),
                                entry.enabled ? QStringLiteral("yes") : QStringLiteral("no"),
                                next ? local.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                     : QStringLiteral("-"),
                                ran ? outcomeText(*run, zone_) : NoOutcome}
                        .join(u'\t') +
                    u'\n';
        }
        if (options_.json) {
            // timeZone names the zone that nextRun and the outcome times are given in.
            const QJsonObject document{
                {QStringLiteral("unit"),
                 QJsonObject{{QStringLiteral("name"), unit.device->deviceName()},
                             {QStringLiteral("station"), unit.device->station()},
                             {QStringLiteral("eui"), unit.device->EUI()}}},
                {QStringLiteral("timeZone"), QString::fromUtf8(zone_.id())},
                {QStringLiteral("entries"), array}};
            result.out = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
        } else {
            result.out = text;
        }
        return result;
    }

    if (options_.scheduleAction == CtlOptions::ScheduleAction::Add) {
        ScheduleEntry entry;
        entry.unit = key;
        entry.days = options_.days;
        entry.at = options_.at;
        entry.settings.power = options_.settings.power;
        entry.settings.mode = options_.settings.mode;
        entry.settings.temperature = options_.settings.temperature;
        entry.settings.speed = options_.settings.speed;
        // The warnings and the new id both come from the entries as loaded inside modify. The
        // entry is appended and the whole list is returned to be stored.
        const platform::Error error = store.modify([&](ScheduleStore::LoadResult &stored) {
            result.warnings = warningLines(stored);
            entry.id = ScheduleStore::newId(stored);
            stored.entries << entry;
            return std::optional(stored.entries);
        });
        // On a save error the warnings are still returned, with status 4 and no output.
        if (error)
            return {notSaved(error), {}, result.warnings};
        // The output is the new id alone on one line.
        result.out = entry.id + u'\n';
        return result;
    }

    // remove, enable, disable: one entry of this unit.
    bool found = false;
    const platform::Error error =
        store.modify([&](ScheduleStore::LoadResult &stored) -> std::optional<QList<ScheduleEntry>> {
            result.warnings = warningLines(stored);
            // Only the first entry with this id that also belongs to this unit is touched; the
            // same id under another unit does not match.
            for (qsizetype i = 0; i < stored.entries.size(); ++i) {
                ScheduleEntry &entry = stored.entries[i];
                if (entry.id != options_.entryId || entry.unit != key)
                    continue;
                found = true;
                if (options_.scheduleAction == CtlOptions::ScheduleAction::Remove)
                    stored.entries.removeAt(i);
                else
                    entry.enabled = options_.scheduleAction == CtlOptions::ScheduleAction::Enable;
                // Returning right after removeAt means the loop never steps on over the shifted
                // indexes.
                return stored.entries;
            }
            // When nothing matches, no list is returned and found stays false.
            return std::nullopt;
        });
    // A save error is checked before found, so it reports status 4 even when the entry was found.
    if (error)
        return {notSaved(error), {}, result.warnings};
    if (!found)
        return {Outcome::failure(Outcome::Usage, QStringLiteral("'%1' has no schedule entry '%2'")
                                                     .arg(options_.unitName, options_.entryId)),
                {},
                result.warnings};
    return result;
}

} // namespace splitac::cli
