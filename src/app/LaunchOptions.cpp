/*
 * Turns the command line into a LaunchOptions value. It registers every option with a
 * QCommandLineParser and then checks them in a fixed order, returning at the first outcome that
 * decides the run. As a result, at most one of help, version and error is set. Fields after the
 * check that stopped are left at their defaults.
 */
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
    const QCommandLineOption tour(
        QStringLiteral("tour"),
        QStringLiteral("With --demo: walk through the app's screens on their own (add a unit, "
                       "open the demo unit, control it, show its information, delete the added "
                       "unit), saving a picture per step and transcript.txt into <dir>, then "
                       "quit (status 0 when every step showed what it should)."),
        QStringLiteral("dir"));
    const QCommandLineOption checksumService(
        QStringLiteral("checksum-service"),
        QStringLiteral("Ask the checksum web service at <url> (default %1; --demo uses its own).")
            .arg(net::ChecksumEndpoint::DefaultURL),
        QStringLiteral("url"));
    const QCommandLineOption language(
        QStringLiteral("lang"),
        QStringLiteral("Show the app in <language>: zh (Chinese) or en (English); by default "
                       "English on an English system, Chinese otherwise."),
        QStringLiteral("language"));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the version and quit."));
    parser.addOptions({demo, configDir, screenshot, tour, checksumService, language, version});

    LaunchOptions options;
    // An unknown option or a missing value ends parsing here. Every error message ends with the
    // same hint to try --help.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText() + QStringLiteral("\nTry 'splitac --help'.");
        return options;
    }
    // addHelpOption registers the option under the name "help", so it is looked up by that name.
    // Because it is checked first, help wins even over a bad --lang or a misplaced --tour.
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QStringLiteral("splitac"));
        return options;
    }
    if (parser.isSet(version)) {
        options.version = QStringLiteral("splitac %1\n").arg(QStringLiteral(SPLITAC_VERSION));
        return options;
    }
    // Only "zh" and "en" are accepted. Any other value stops the run here, before demo, configDir
    // and the later fields are filled.
    if (parser.isSet(language)) {
        options.language = parser.value(language);
        if (options.language != QStringLiteral("zh") && options.language != QStringLiteral("en")) {
            options.error = QStringLiteral("--lang takes zh or en.\nTry 'splitac --help'.");
            return options;
        }
    }
    options.demo = parser.isSet(demo);
    options.configDir = parser.value(configDir);
    // isSet tells "--config-dir=" (given but empty) apart from an absent option. Both give an
    // empty value, and an empty configDir means the user's own folder.
    if (parser.isSet(configDir) && options.configDir.isEmpty()) {
        // An empty folder name would silently fall back to the user's own list.
        options.error = QStringLiteral("--config-dir needs a folder name.\nTry 'splitac --help'.");
        return options;
    }
    options.screenshotPath = parser.value(screenshot);
    options.tourDir = parser.value(tour);
    // The tour checks run in order: missing --demo, then an empty folder, then --screenshot given
    // as well. The first that fails decides the message.
    if (parser.isSet(tour)) {
        // The tour drives the demo's own gateway; it must never act on the user's units.
        if (!options.demo) {
            options.error = QStringLiteral("--tour only runs with --demo.\nTry 'splitac --help'.");
            return options;
        }
        if (options.tourDir.isEmpty()) {
            options.error = QStringLiteral("--tour needs a folder name.\nTry 'splitac --help'.");
            return options;
        }
        if (parser.isSet(screenshot)) {
            options.error = QStringLiteral(
                "--tour saves its own pictures; leave out --screenshot.\nTry 'splitac --help'.");
            return options;
        }
    }
    if (parser.isSet(checksumService)) {
        QString why;
        // On failure fromString returns an empty optional and leaves the reason in why, which
        // becomes the error text.
        const auto endpoint =
            net::ChecksumEndpoint::fromString(parser.value(checksumService), &why);
        if (!endpoint) {
            options.error = why + QStringLiteral("\nTry 'splitac --help'.");
            return options;
        }
        options.checksumService = *endpoint;
        // Lets later code tell a URL given on the command line apart from the endpoint's own
        // default value, even when both are the same URL.
        options.checksumServiceGiven = true;
    }
    return options;
}

} // namespace splitac::app
