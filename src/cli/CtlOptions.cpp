#include "cli/CtlOptions.h"

#include "cli/Outcome.h"
#include "cli/SettingNames.h"
#include "history/HistoryStore.h"
#include "modbus/Registers.h"
#include "platform/UserDefaults.h"

#include <QCommandLineParser>
#include <QDir>

#include <cmath>

namespace splitac::cli {

namespace {

constexpr double MaximumTimeoutSeconds = 3600;

const QString Program = QStringLiteral("splitac-ctl");

QString usageLines() {
    return QStringLiteral("Usage: splitac-ctl [options] list\n"
                          "       splitac-ctl [options] status NAME\n"
                          "       splitac-ctl [options] set NAME [--power on|off] "
                          "[--mode auto|cool|dry|heat|fan]\n"
                          "                           [--temp 16..30] "
                          "[--speed auto|low|medium|high]\n"
                          "       splitac-ctl [options] history NAME [--hours N] [--csv|--json]\n");
}

CtlOptions refuse(CtlOptions options, const QString &why) {
    options.error = QStringLiteral("%1: %2\nTry '%1 --help'.").arg(Program, why);
    return options;
}

} // namespace

QString CtlOptions::defaultsFilePath() const {
    return configDir.isEmpty() ? platform::UserDefaults::standardFilePath()
                               : QDir(configDir).absoluteFilePath(QStringLiteral("defaults.json"));
}

QString CtlOptions::historyFilePath() const {
    return history::HistoryStore::filePathBeside(defaultsFilePath());
}

CtlOptions CtlOptions::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Controls the split air-conditioning units stored by splitac, for scripts "
                       "and automation.\n\n"
                       "  list         the stored units: name, gateway ip:port, station, EUI\n"
                       "  status NAME  polls the unit once and prints its state and measurements\n"
                       "  set NAME     sends each change and waits until the unit confirms it\n"
                       "  history NAME the unit's measurements and state changes, oldest first\n\n"
                       "status and set store the unit's last known state in the device list, as\n"
                       "the app's control panel does; they never add, remove or rename a unit.\n"
                       "They also add what they read to the measurement history (history.sqlite\n"
                       "beside the device list, kept for 30 days), which history prints: CSV\n"
                       "with a header line (the default) or JSON, times in local time."));
    parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the version and quit."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, status, set or history."),
                                 QStringLiteral("list|status|set|history"));
    parser.addPositionalArgument(QStringLiteral("name"),
                                 QStringLiteral("The unit's name (status, set and history)."),
                                 QStringLiteral("[NAME]"));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Use the device list in <dir> (as splitac --config-dir); default the "
                       "app's own, %1.")
            .arg(platform::UserDefaults::standardFilePath()),
        QStringLiteral("dir"));
    const QCommandLineOption checksumService(
        QStringLiteral("checksum-service"),
        QStringLiteral("Ask the checksum web service at <url> (default %1).")
            .arg(net::ChecksumEndpoint::DefaultURL),
        QStringLiteral("url"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Wait at most <seconds> for each answer (default %1).")
            .arg(DefaultTimeout.count() / 1000),
        QStringLiteral("seconds"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("list, status, history: print JSON instead of text."));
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
    const QCommandLineOption power(QStringLiteral("power"),
                                   QStringLiteral("set: switch the unit on or off."),
                                   QStringLiteral("on|off"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("set: the operating mode."),
                                  SettingNames::modeNames().join(u'|'));
    const QCommandLineOption temp(QStringLiteral("temp"),
                                  QStringLiteral("set: the set temperature in degrees Celsius."),
                                  QStringLiteral("%1..%2")
                                      .arg(modbus::temperature::Minimum)
                                      .arg(modbus::temperature::Maximum));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("set: the fan speed."),
                                   SettingNames::speedNames().join(u'|'));
    parser.addOptions(
        {configDir, checksumService, timeout, json, csv, hours, verbose, power, mode, temp, speed});

    CtlOptions options;
    if (!parser.parse(arguments))
        return refuse(options, parser.errorText());
    if (parser.isSet(version)) {
        // Printed as help is: no command is needed.
        options.help = QStringLiteral("splitac-ctl %1\n").arg(QStringLiteral(SPLITAC_VERSION));
        return options;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = parser.helpText().replace(QStringLiteral("<executable_name>"), Program);
        options.help = usageLines() + QLatin1Char('\n') +
                       options.help.mid(options.help.indexOf(QLatin1Char('\n')) + 1) +
                       QLatin1Char('\n') + Outcome::statusTable();
        return options;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(options, QStringLiteral("no command given (list, status, set or history)"));
    const QString command = positional.first();
    if (command == QStringLiteral("list"))
        options.command = Command::List;
    else if (command == QStringLiteral("status"))
        options.command = Command::Status;
    else if (command == QStringLiteral("set"))
        options.command = Command::Set;
    else if (command == QStringLiteral("history"))
        options.command = Command::History;
    else
        return refuse(
            options,
            QStringLiteral("unknown command '%1' (list, status, set or history)").arg(command));
    const qsizetype wanted = options.command == Command::List ? 1 : 2;
    if (positional.size() < wanted)
        return refuse(options, QStringLiteral("%1 needs the unit's name").arg(command));
    if (positional.size() > wanted)
        return refuse(options,
                      QStringLiteral("unexpected argument '%1'").arg(positional.at(wanted)));
    if (wanted == 2) {
        options.unitName = positional.at(1);
        if (options.unitName.isEmpty())
            return refuse(options, QStringLiteral("the unit's name is empty"));
    }

    options.configDir = parser.value(configDir);
    if (parser.isSet(configDir) && options.configDir.isEmpty())
        return refuse(options, QStringLiteral("--config-dir needs a folder name"));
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
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > MaximumTimeoutSeconds)
            return refuse(options, QStringLiteral("--timeout needs a number of seconds above 0 "
                                                  "and at most %1, not '%2'")
                                       .arg(MaximumTimeoutSeconds)
                                       .arg(parser.value(timeout)));
        options.timeout = std::chrono::milliseconds(qint64(std::ceil(seconds * 1000)));
    }
    options.json = parser.isSet(json);
    if (options.json && options.command == Command::Set)
        return refuse(options, QStringLiteral("--json is for list, status and history"));
    if (options.command != Command::History && (parser.isSet(csv) || parser.isSet(hours)))
        return refuse(options, QStringLiteral("--csv and --hours are for history"));
    if (options.json && parser.isSet(csv))
        return refuse(options, QStringLiteral("--csv and --json exclude each other"));
    if (parser.isSet(hours)) {
        bool ok = false;
        options.hours = parser.value(hours).toInt(&ok);
        if (!ok || options.hours < 1 || options.hours > MaximumHistoryHours)
            return refuse(options, QStringLiteral("--hours takes a whole number from 1 to %1, "
                                                  "not '%2'")
                                       .arg(MaximumHistoryHours)
                                       .arg(parser.value(hours)));
    }
    options.verbose = parser.isSet(verbose);

    // The settings: only for set, and set needs at least one.
    const bool anySetting =
        parser.isSet(power) || parser.isSet(mode) || parser.isSet(temp) || parser.isSet(speed);
    if (options.command != Command::Set) {
        if (anySetting)
            return refuse(options,
                          QStringLiteral("--power, --mode, --temp and --speed are for set"));
        return options;
    }
    if (!anySetting)
        return refuse(options, QStringLiteral("set needs at least one of --power, --mode, --temp, "
                                              "--speed"));
    RequestedSettings &settings = options.settings;
    if (parser.isSet(power)) {
        const QString value = parser.value(power);
        if (value != QStringLiteral("on") && value != QStringLiteral("off"))
            return refuse(options, QStringLiteral("--power takes on or off, not '%1'").arg(value));
        settings.power = value == QStringLiteral("on");
    }
    if (parser.isSet(mode)) {
        settings.mode = SettingNames::modeCode(parser.value(mode));
        if (!settings.mode)
            return refuse(options, QStringLiteral("--mode takes %1, not '%2'")
                                       .arg(SettingNames::modeNames().join(QStringLiteral(", ")),
                                            parser.value(mode)));
    }
    if (parser.isSet(temp)) {
        bool ok = false;
        const int degrees = parser.value(temp).toInt(&ok);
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
    return options;
}

} // namespace splitac::cli
