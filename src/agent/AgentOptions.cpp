/*
 * Turns splitac-agent's command line into AgentOptions and says where the served folder's files
 * live. parse declares every option, lets QCommandLineParser read the arguments, then checks them
 * in a fixed order: version, help, positional arguments, the folder, the checksum service, the
 * poll interval and last the MQTT options. The first failed check returns the options with error
 * set and nothing after it read; --version and --help return with help set instead.
 * defaultsFilePath and configFolder derive the device list's folder from configDir alone.
 */
#include "agent/AgentOptions.h"

#include "agent/UnitTopics.h"
#include "platform/UserDefaults.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace splitac::agent {

// An empty configDir means the app's standard defaults file; otherwise defaults.json inside
// configDir, made absolute against the current directory, so "conf" run from /srv gives
// /srv/conf/defaults.json.
QString AgentOptions::defaultsFilePath() const {
    return configDir.isEmpty() ? platform::UserDefaults::standardFilePath()
                               : QDir(configDir).absoluteFilePath(QStringLiteral("defaults.json"));
}

// The folder holding that file, so with no configDir it is the folder of the standard defaults
// file.
QString AgentOptions::configFolder() const {
    return QFileInfo(defaultsFilePath()).absolutePath();
}

AgentOptions AgentOptions::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Watches every unit of the device list and runs its weekly schedules, in "
                       "the foreground, one agent per configuration folder."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Serve the device list in <dir> (as splitac --config-dir); default the "
                       "app's own, %1.")
            .arg(platform::UserDefaults::standardFilePath()),
        QStringLiteral("dir"));
    const QCommandLineOption checksumService(
        QStringLiteral("checksum-service"),
        QStringLiteral("Ask the checksum web service at <url> (default %1).")
            .arg(net::ChecksumEndpoint::DefaultURL),
        QStringLiteral("url"));
    const QCommandLineOption pollInterval(
        QStringLiteral("poll-interval"),
        QStringLiteral("Poll each unit every <seconds> (default %1).")
            .arg(DefaultPollInterval.count()),
        QStringLiteral("seconds"));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the version and quit."));
    const QCommandLineOption mqttUrl(
        QStringLiteral("mqtt"),
        QStringLiteral("Publish every unit and take commands on the MQTT broker at <url>, "
                       "mqtt://[user@]host[:port] or mqtts://... (ports 1883 and 8883)."),
        QStringLiteral("url"));
    const QCommandLineOption mqttPasswordFile(
        QStringLiteral("mqtt-password-file"),
        QStringLiteral("The MQTT user's password is the first line of <file>, which only its "
                       "owner may read."),
        QStringLiteral("file"));
    const QCommandLineOption mqttCa(QStringLiteral("mqtt-ca"),
                                    QStringLiteral("Trust the certificate authorities in <file> "
                                                   "for mqtts:// (default the system's)."),
                                    QStringLiteral("file"));
    const QCommandLineOption mqttPrefix(
        QStringLiteral("mqtt-prefix"),
        QStringLiteral("The units' topics start with <prefix> (default splitac)."),
        QStringLiteral("prefix"));
    const QCommandLineOption noDiscovery(
        QStringLiteral("no-discovery"),
        QStringLiteral("Do not announce the units to Home Assistant (MQTT discovery)."));
    parser.addOptions({help, version, configDir, checksumService, pollInterval, mqttUrl,
                       mqttPasswordFile, mqttCa, mqttPrefix, noDiscovery});

    AgentOptions options;
    // Puts the program's name in front of the reason and returns the options as they stand, so
    // callers must test error before trusting any other field.
    const auto refuse = [&options](const QString &why) {
        options.error = QStringLiteral("splitac-agent: %1").arg(why);
        return options;
    };
    // Unknown options and options missing their value end here with the parser's own message.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // --version is looked at before --help, and both return before every other check, so
    // "--version --poll-interval 0" still just prints the version.
    if (parser.isSet(version)) {
        options.help = QStringLiteral("splitac-agent %1\n").arg(QStringLiteral(SPLITAC_VERSION));
        return options;
    }
    if (parser.isSet(help)) {
        options.help = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'")
                          .arg(parser.positionalArguments().constFirst()));
    // value() is empty when the option is absent, which keeps the app's own folder; only an
    // explicitly empty folder name is refused.
    options.configDir = parser.value(configDir);
    if (parser.isSet(configDir) && options.configDir.isEmpty())
        return refuse(QStringLiteral("--config-dir needs a folder name"));
    // When absent, checksumService keeps the endpoint's default.
    if (parser.isSet(checksumService)) {
        QString why;
        const auto endpoint =
            net::ChecksumEndpoint::fromString(parser.value(checksumService), &why);
        if (!endpoint)
            return refuse(why);
        options.checksumService = *endpoint;
    }
    if (parser.isSet(pollInterval)) {
        bool ok = false;
        const int seconds = parser.value(pollInterval).toInt(&ok);
        // toInt fails on "1.5" or "60s"; "0" and "90000" fail the range; "3600" gives a poll every
        // hour.
        if (!ok || seconds < 1 || seconds > 24 * 3600)
            return refuse(QStringLiteral("--poll-interval takes whole seconds from 1 to 86400, "
                                         "not '%1'")
                              .arg(parser.value(pollInterval)));
        options.pollInterval = std::chrono::seconds(seconds);
    }
    // Without --mqtt every other MQTT option is an error, named by its first name, e.g. "--mqtt-ca
    // needs --mqtt"; mqtt stays empty and discovery keeps its default.
    if (!parser.isSet(mqttUrl)) {
        for (const QCommandLineOption *option :
             {&mqttPasswordFile, &mqttCa, &mqttPrefix, &noDiscovery})
            if (parser.isSet(*option))
                return refuse(
                    QStringLiteral("--%1 needs --mqtt").arg(option->names().constFirst()));
        return options;
    }
    QString why;
    // On a bad URL fromUrl returns nothing and fills why, which becomes the error.
    options.mqtt = mqtt::BrokerSettings::fromUrl(parser.value(mqttUrl), &why);
    if (!options.mqtt)
        return refuse(why);
    if (parser.isSet(mqttPasswordFile)) {
        // The user comes from the URL, so this check can only follow fromUrl; a password file
        // without a user is refused.
        if (options.mqtt->user.isEmpty())
            return refuse(QStringLiteral("--mqtt-password-file needs the user in the URL "
                                         "(mqtt://user@host)"));
        const std::optional<QString> password =
            mqtt::BrokerSettings::readPasswordFile(parser.value(mqttPasswordFile), &why);
        if (!password)
            return refuse(why);
        options.mqtt->password = *password;
    }
    if (parser.isSet(mqttCa)) {
        if (!options.mqtt->tls)
            return refuse(QStringLiteral("--mqtt-ca is for mqtts:// only"));
        options.mqtt->caFile = parser.value(mqttCa);
        // Readability is checked here, so a missing or unreadable file is refused on the command
        // line.
        if (!QFileInfo(options.mqtt->caFile).isReadable())
            return refuse(QStringLiteral("--mqtt-ca: %1 cannot be read")
                              .arg(QDir::toNativeSeparators(options.mqtt->caFile)));
    }
    if (parser.isSet(mqttPrefix)) {
        options.mqttPrefix = parser.value(mqttPrefix);
        // The rule in the message is the one isValidPrefix applies; the default prefix is kept
        // when the option is absent.
        if (!UnitTopics::isValidPrefix(options.mqttPrefix))
            return refuse(QStringLiteral("--mqtt-prefix takes topic levels of A-Z, a-z, 0-9, _ "
                                         "and - joined by /, not '%1'")
                              .arg(options.mqttPrefix));
    }
    // Reached only with --mqtt given, so discovery is turned off only together with a broker.
    options.discovery = !parser.isSet(noDiscovery);
    return options;
}

} // namespace splitac::agent
