#include "app/AppDelegate.h"
#include "app/LaunchOptions.h"
#include "platform/ConsoleLog.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace splitac;

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("splitac"));
    QApplication::setApplicationDisplayName(QStringLiteral("分体空调控制"));
    platform::ConsoleLog::install();

    const app::LaunchOptions options = app::LaunchOptions::parse(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fputs(qPrintable(options.error + QLatin1Char('\n')), stderr);
        return options.error.contains(QStringLiteral("--help")) ? 0 : 2;
    }

    // A demo keeps its list apart from the user's own: in the folder given, else a fresh one.
    std::unique_ptr<QTemporaryDir> demoConfig;
    QString configDir = options.configDir;
    if (options.demo && configDir.isEmpty()) {
        demoConfig = std::make_unique<QTemporaryDir>();
        configDir = demoConfig->path();
    }
    const QString defaultsPath =
        configDir.isEmpty() ? platform::UserDefaults::standardFilePath()
                            : QDir(configDir).absoluteFilePath(QStringLiteral("defaults.json"));
    platform::UserDefaults defaults(defaultsPath);

    app::AppDelegate delegate(defaults);
    delegate.applicationDidFinishLaunching();

    if (!options.screenshotPath.isEmpty()) {
        QTimer::singleShot(800, &application, [&] {
            const bool saved = delegate.window()->grab().save(options.screenshotPath, "PNG");
            if (!saved)
                std::fprintf(stderr, "could not write %s\n", qPrintable(options.screenshotPath));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return application.exec();
}
