#include "app/LaunchOptions.h"

#include <QCommandLineParser>

namespace splitac::app {

LaunchOptions LaunchOptions::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controls split air-conditioning units."));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Run against simulated units on this machine, "
                                                 "with a separate device list."));
    const QCommandLineOption configDir(QStringLiteral("config-dir"),
                                       QStringLiteral("Keep the device list in <dir>."),
                                       QStringLiteral("dir"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to <file> "
                                                       "and quit."),
                                        QStringLiteral("file"));
    parser.addOptions({demo, configDir, screenshot});

    LaunchOptions options;
    if (!parser.parse(arguments)) {
        options.error = parser.errorText() + QStringLiteral("\nTry 'splitac --help'.");
        return options;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QStringLiteral("splitac"));
        return options;
    }
    options.demo = parser.isSet(demo);
    options.configDir = parser.value(configDir);
    options.screenshotPath = parser.value(screenshot);
    return options;
}

} // namespace splitac::app
