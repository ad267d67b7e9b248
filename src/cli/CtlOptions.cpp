/*
 * Turns splitac-ctl's command line into a CtlOptions and derives from it the files the commands
 * use. parse declares every option on a QCommandLineParser and then checks in a fixed order:
 * parser errors, --version and --help, the command and its positional arguments, the global
 * options, the options tied to one command, and last the settings of set and schedule add. Each
 * failure goes through refuse, which fills error and returns the options as read so far. The
 * history and schedules files are placed beside defaults.json, so one --config-dir moves all
 * three.
 */
#include "cli/CtlOptions.h"

#include "cli/Outcome.h"
#include "cli/SettingNames.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"
#include "schedule/ScheduleStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace splitac::cli {

namespace {

// Upper bound of --timeout in seconds, one hour; the bound itself is accepted.
constexpr double MaximumTimeoutSeconds = 3600;

// Used as the prefix of every error and in place of the parser's "<executable_name>" placeholder
// in the help text.
const QString Program = QStringLiteral("splitac-ctl");

// One line per command form; parse puts these in place of the parser's own single "Usage:" line.
QString usageLines() {
    return QStringLiteral("Usage: splitac-ctl [options] list\n"
                          "       splitac-ctl [options] status NAME\n"
                          "       splitac-ctl [options] set NAME [--power on|off] "
                          "[--mode auto|cool|dry|heat|fan]\n"
                          "                           [--temp 16..30] "
                          "[--speed auto|low|medium|high]\n"
                          "       splitac-ctl [options] history NAME [--hours N] [--csv|--json]\n"
                          "       splitac-ctl [options] schedule NAME [--json]\n"
                          "       splitac-ctl [options] schedule NAME add --days DAYS --at HH:MM "
                          "[--power on|off]\n"
                          "                           [--mode auto|cool|dry|heat|fan] "
                          "[--temp 16..30] [--speed auto|low|medium|high]\n"
                          "       splitac-ctl [options] schedule NAME remove|enable|disable ID\n"
                          "       splitac-ctl [options] agent\n");
}

// Works on a copy and returns it, so callers can write return refuse(options, ...). For why "no
// command given" the error reads "splitac-ctl: no command given" followed by a line with "Try
// 'splitac-ctl --help'.".
CtlOptions refuse(CtlOptions options, const QString &why) {
    options.error = QStringLiteral("%1: %2\nTry '%1 --help'.").arg(Program, why);
    return options;
}

} // namespace

// An empty configDir means the app's own list file; otherwise defaults.json inside the given
// folder, made absolute by QDir against the current directory.
QString CtlOptions::defaultsFilePath() const {
    return configDir.isEmpty() ? platform::UserDefaults::standardFilePath()
                               : QDir(configDir).absoluteFilePath(QStringLiteral("defaults.json"));
}

// Derived from the defaults file's path, so it follows --config-dir as the list does.
QString CtlOptions::historyFilePath() const {
    return history::HistoryStore::filePathBeside(defaultsFilePath());
}

QString CtlOptions::schedulesFilePath() const {
    return schedule::ScheduleStore::filePathBeside(defaultsFilePath());
}

// The folder of the defaults file, which also covers the case where no --config-dir was given.
QString CtlOptions::configFolder() const {
    return QFileInfo(defaultsFilePath()).absolutePath();
}

CtlOptions CtlOptions::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Controls the split air-conditioning units stored by splitac, for scripts "
        "and automation.\n\n"
        "  list         the stored units: name, gateway ip:port, station, EUI\n"
        "  status NAME  polls the unit once and prints its state and measurements\n"
        "  set NAME     sends each change and waits until the unit confirms it\n"
        "  history NAME the unit's measurements and state changes, oldest first\n"
        "  schedule NAME the unit's weekly schedule entries; add, remove, enable\n"
        "               or disable one (stored in schedules.json beside the list)\n"
        "  agent        whether a splitac-agent runs for this configuration folder\n\n"
        "status and set store the unit's last known state in the device list, as\n"
        "the app's control panel does; they never add, remove or rename a unit.\n"
        "They also add what they read to the measurement history (history.sqlite\n"
        "beside the device list, kept for 30 days), which history prints: CSV\n"
        "with a header line (the default) or JSON, times in local time."));
    // Registers the help option; it is found again below by its name "help".
    parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the version and quit."));
    parser.addOption(version);
    // Positional arguments are only described to the parser for the help text; their count and
    // values are checked by hand further down.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, status, set, history, schedule or agent."),
                                 QStringLiteral("list|status|set|history|schedule|agent"));
    parser.addPositionalArgument(
        QStringLiteral("name"),
        QStringLiteral("The unit's name (status, set, history and schedule)."),
        QStringLiteral("[NAME]"));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Use the device list in <dir> (as splitac --config-dir); default the "
                       "app's own, %1.")
            .arg(platform::UserDefaults::standardFilePath()),
        QStringLiteral("dir"));
    // Only the text is prepared here; the value is checked with ChecksumEndpoint::fromString after
    // parsing.
    const QCommandLineOption checksumService(
        QStringLiteral("checksum-service"),
        QStringLiteral("Ask the checksum web service at <url> (default %1).")
            .arg(net::ChecksumEndpoint::DefaultURL),
        QStringLiteral("url"));
    // The default is shown in whole seconds: the integer division drops any part of a second.
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Wait at most <seconds> for each answer (default %1).")
            .arg(DefaultTimeout.count() / 1000),
        QStringLiteral("seconds"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("list, status, history, schedule: print JSON instead of text."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("history: print CSV with a header line (the "
                                                "default)."));
    const QCommandLineOption hours(
        QStringLiteral("hours"),
        QStringLiteral("history: the last <hours> hours (default %1, at most %2).")
            .arg(DefaultHistoryHours)
            .arg(MaximumHistoryHours),
        QStringLiteral("hours"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every frame and reply on stderr."));
    const QCommandLineOption days(
        QStringLiteral("days"),
        QStringLiteral("schedule add: the days of the week (mon,tue,... a range like mon-fri, "
                       "or daily)."),
        QStringLiteral("days"));
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("schedule add: the local time of day."),
                                QStringLiteral("HH:MM"));
    const QCommandLineOption power(QStringLiteral("power"),
                                   QStringLiteral("set, schedule add: switch the unit on or off."),
                                   QStringLiteral("on|off"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("set, schedule add: the operating mode."),
                                  SettingNames::modeNames().join(u'|'));
    const QCommandLineOption temp(
        QStringLiteral("temp"),
        QStringLiteral("set, schedule add: the set temperature in degrees Celsius."),
        QStringLiteral("%1..%2")
            .arg(modbus::temperature::Minimum)
            .arg(modbus::temperature::Maximum));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("set, schedule add: the fan speed."),
                                   SettingNames::speedNames().join(u'|'));
    // All options are accepted for every command at this stage; the checks after parsing refuse
    // the ones that do not belong to the command given.
    parser.addOptions({configDir, checksumService, timeout, json, csv, hours, verbose, days, at,
                       power, mode, temp, speed});

    CtlOptions options;
    // parse, unlike process, neither prints nor exits, so an unknown option or a missing value
    // comes back through errorText.
    if (!parser.parse(arguments))
        return refuse(options, parser.errorText());
    // Checked before help and before the command, so --version wins over --help and needs no
    // command; its text travels in help so the caller prints it the same way.
    if (parser.isSet(version)) {
        // Printed as help is: no command is needed.
        options.help = QStringLiteral("splitac-ctl %1\n").arg(QStringLiteral(SPLITAC_VERSION));
        return options;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The mid drops the first line of helpText, the parser's own usage line, and usageLines
        // takes its place; the exit status table from Outcome is appended.
        options.help = parser.helpText().replace(QStringLiteral("<executable_name>"), Program);
        options.help = usageLines() + QLatin1Char('\n') +
                       options.help.mid(options.help.indexOf(QLatin1Char('\n')) + 1) +
                       QLatin1Char('\n') + Outcome::statusTable();
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(options, QStringLiteral("no command given (list, status, set, history, "
                                              "schedule or agent)"));
    const QString command = positional.first();
    if (command == QStringLiteral("list"))
        options.command = Command::List;
    else if (command == QStringLiteral("status"))
        options.command = Command::Status;
    else if (command == QStringLiteral("set"))
        options.command = Command::Set;
    else if (command == QStringLiteral("history"))
        options.command = Command::History;
    else if (command == QStringLiteral("schedule"))
        options.command = Command::Schedule;
    else if (command == QStringLiteral("agent"))
        options.command = Command::Agent;
    else
        return refuse(options, QStringLiteral("unknown command '%1' (list, status, set, history, "
                                              "schedule or agent)")
                                   .arg(command));
    // Positional arguments expected: 1 for list and agent (just the command), 2 for the others
    // (command and name). For "status kitchen" wanted is 2.
    qsizetype wanted =
        options.command == Command::List || options.command == Command::Agent ? 1 : 2;
    if (positional.size() < wanted)
        return refuse(options, QStringLiteral("%1 needs the unit's name").arg(command));
    // schedule NAME [add | remove ID | enable ID | disable ID]
    if (options.command == Command::Schedule && positional.size() > 2) {
        const QString action = positional.at(2);
        if (action == QStringLiteral("add"))
            options.scheduleAction = ScheduleAction::Add;
        else if (action == QStringLiteral("remove"))
            options.scheduleAction = ScheduleAction::Remove;
        else if (action == QStringLiteral("enable"))
            options.scheduleAction = ScheduleAction::Enable;
        else if (action == QStringLiteral("disable"))
            options.scheduleAction = ScheduleAction::Disable;
        else
            return refuse(options, QStringLiteral("unknown schedule action '%1' (add, remove, "
                                                  "enable or disable)")
                                       .arg(action));
        // add takes no id, so three arguments suffice; remove, enable and disable need the id as
        // the fourth, as in "schedule kitchen remove 7".
        wanted = options.scheduleAction == ScheduleAction::Add ? 3 : 4;
        // Can fail only for remove, enable and disable, since more than two arguments are already
        // known to be present.
        if (positional.size() < wanted)
            return refuse(options, QStringLiteral("schedule %1 needs the entry's id").arg(action));
        if (wanted == 4) {
            options.entryId = positional.at(3);
            if (options.entryId.isEmpty())
                return refuse(options, QStringLiteral("the entry's id is empty"));
        }
    }
    // Surplus arguments are refused by naming the first one: for "list foo" wanted is 1 and 'foo'
    // is reported.
    if (positional.size() > wanted)
        return refuse(options,
                      QStringLiteral("unexpected argument '%1'").arg(positional.at(wanted)));
    // Only reached once the count is exact, so at(1) exists whenever wanted is 2 or more.
    if (wanted >= 2) {
        options.unitName = positional.at(1);
        if (options.unitName.isEmpty())
            return refuse(options, QStringLiteral("the unit's name is empty"));
    }

    options.configDir = parser.value(configDir);
    // Set but empty means an explicit empty argument such as --config-dir "", which would
    // otherwise quietly fall back to the app's own list.
    if (parser.isSet(configDir) && options.configDir.isEmpty())
        return refuse(options, QStringLiteral("--config-dir needs a folder name"));
    // When not given, checksumService keeps the value it had when options was constructed.
    if (parser.isSet(checksumService)) {
        QString why;
        const auto endpoint =
            net::ChecksumEndpoint::fromString(parser.value(checksumService), &why);
        if (!endpoint)
            return refuse(options, why);
        options.checksumService = *endpoint;
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // isfinite keeps out infinite and not-a-number values; zero and negative values are
        // refused and so is anything above an hour.
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > MaximumTimeoutSeconds)
            return refuse(options, QStringLiteral("--timeout needs a number of seconds above 0 "
                                                  "and at most %1, not '%2'")
                                       .arg(MaximumTimeoutSeconds)
                                       .arg(parser.value(timeout)));
        // Rounded up to whole milliseconds, so 2.5 gives 2500 ms and 0.0001 gives 1 ms rather than
        // 0.
        options.timeout = std::chrono::milliseconds(qint64(std::ceil(seconds * 1000)));
    }
    options.json = parser.isSet(json);
    // Worked out once; the --json, --days/--at and settings checks all depend on it.
    const bool scheduleAdd =
        options.command == Command::Schedule && options.scheduleAction == ScheduleAction::Add;
    // --json passes for schedule only when scheduleAction is still List, that is when no action
    // word followed the name.
    if (options.json &&
        (options.command == Command::Set || options.command == Command::Agent ||
         (options.command == Command::Schedule && options.scheduleAction != ScheduleAction::List)))
        return refuse(options,
                      QStringLiteral("--json is for list, status, history and the schedule list"));
    // --hours and --csv are refused outside history even though they only narrow or restate its
    // output.
    if (options.command != Command::History && (parser.isSet(csv) || parser.isSet(hours)))
        return refuse(options, QStringLiteral("--csv and --hours are for history"));
    // CSV is history's default output, so asking for both formats cannot be honoured.
    if (options.json && parser.isSet(csv))
        return refuse(options, QStringLiteral("--csv and --json exclude each other"));
    if (parser.isSet(hours)) {
        bool ok = false;
        // toInt fails on fractions such as "1.5", which then get the same message as out-of-range
        // values.
        options.hours = parser.value(hours).toInt(&ok);
        if (!ok || options.hours < 1 || options.hours > MaximumHistoryHours)
            return refuse(options, QStringLiteral("--hours takes a whole number from 1 to %1, "
                                                  "not '%2'")
                                       .arg(MaximumHistoryHours)
                                       .arg(parser.value(hours)));
    }
    options.verbose = parser.isSet(verbose);

    // When: only for schedule add, which needs both.
    if (!scheduleAdd && (parser.isSet(days) || parser.isSet(at)))
        return refuse(options, QStringLiteral("--days and --at are for schedule add"));
    // Both are required together: a schedule entry needs its days and its time of day.
    if (scheduleAdd) {
        if (!parser.isSet(days) || !parser.isSet(at))
            return refuse(options, QStringLiteral("schedule add needs --days and --at"));
        QString why;
        // parseDays supplies the reason itself; it is only prefixed with the option name.
        const auto parsedDays = schedule::ScheduleEntry::parseDays(parser.value(days), &why);
        if (!parsedDays)
            return refuse(options, QStringLiteral("--days: %1").arg(why));
        options.days = *parsedDays;
        // parseTime gives no reason, so the message states the accepted form and range.
        const auto parsedTime = schedule::ScheduleEntry::parseTime(parser.value(at));
        if (!parsedTime)
            return refuse(options, QStringLiteral("--at takes a time of day HH:MM from 00:00 to "
                                                  "23:59, not '%1'")
                                       .arg(parser.value(at)));
        options.at = *parsedTime;
    }

    // The settings: only for set and schedule add, and they need at least one.
    const bool anySetting =
        parser.isSet(power) || parser.isSet(mode) || parser.isSet(temp) || parser.isSet(speed);
    // Names the command in the "needs at least one" message: "schedule add" rather than the bare
    // "schedule".
    const QString settingCommand = scheduleAdd ? QStringLiteral("schedule add") : command;
    // Every command other than set and schedule add ends here successfully, provided none of the
    // four settings was given.
    if (options.command != Command::Set && !scheduleAdd) {
        if (anySetting)
            return refuse(options, QStringLiteral("--power, --mode, --temp and --speed are for "
                                                  "set and schedule add"));
        return options;
    }
    if (!anySetting)
        return refuse(options, QStringLiteral("%1 needs at least one of --power, --mode, --temp, "
                                              "--speed")
                                   .arg(settingCommand));
    // A reference, so each parsed setting is written straight into the returned options; settings
    // not given stay unset.
    RequestedSettings &settings = options.settings;
    if (parser.isSet(power)) {
        const QString value = parser.value(power);
        if (value != QStringLiteral("on") && value != QStringLiteral("off"))
            return refuse(options, QStringLiteral("--power takes on or off, not '%1'").arg(value));
        // Only the exact lower-case words are accepted; "on" gives true and "off" gives false.
        settings.power = value == QStringLiteral("on");
    }
    if (parser.isSet(mode)) {
        // An unknown mode name leaves mode empty, which is refused with the full list of accepted
        // names.
        settings.mode = SettingNames::modeCode(parser.value(mode));
        if (!settings.mode)
            return refuse(options, QStringLiteral("--mode takes %1, not '%2'")
                                       .arg(SettingNames::modeNames().join(QStringLiteral(", ")),
                                            parser.value(mode)));
    }
    if (parser.isSet(temp)) {
        bool ok = false;
        // Whole numbers only: "22.5" fails toInt and is refused.
        const int degrees = parser.value(temp).toInt(&ok);
        // Both limits are inclusive, taken from the register definitions so the CLI accepts what
        // the unit accepts.
        if (!ok || degrees < modbus::temperature::Minimum || degrees > modbus::temperature::Maximum)
            return refuse(options, QStringLiteral("--temp takes a whole number from %1 to %2, "
                                                  "not '%3'")
                                       .arg(modbus::temperature::Minimum)
                                       .arg(modbus::temperature::Maximum)
                                       .arg(parser.value(temp)));
        settings.temperature = degrees;
    }
    if (parser.isSet(speed)) {
        settings.speed = SettingNames::speedCode(parser.value(speed));
        if (!settings.speed)
            return refuse(options, QStringLiteral("--speed takes %1, not '%2'")
                                       .arg(SettingNames::speedNames().join(QStringLiteral(", ")),
                                            parser.value(speed)));
    }
    // Reaching here means every given setting parsed; error stays empty.
    return options;
}

} // namespace splitac::cli
