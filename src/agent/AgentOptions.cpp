#include "agent/AgentOptions.h"

#include "platform/UserDefaults.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace splitac::agent {

QString AgentOptions::defaultsFilePath() const {
    return configDir.isEmpty() ? platform::UserDefaults::standardFilePath()
                               : QDir(configDir).absoluteFilePath(QStringLiteral("defaults.json"));
}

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
    parser.addOptions({help, version, configDir, checksumService, pollInterval});

    AgentOptions options;
    const auto refuse = [&options](const QString &why) {
        options.error = QStringLiteral("splitac-agent: %1").arg(why);
        return options;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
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
    options.configDir = parser.value(configDir);
    if (parser.isSet(configDir) && options.configDir.isEmpty())
        return refuse(QStringLiteral("--config-dir needs a folder name"));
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
        if (!ok || seconds < 1 || seconds > 24 * 3600)
            return refuse(QStringLiteral("--poll-interval takes whole seconds from 1 to 86400, "
                                         "not '%1'")
                              .arg(parser.value(pollInterval)));
        options.pollInterval = std::chrono::seconds(seconds);
    }
    return options;
}

} // namespace splitac::agent
