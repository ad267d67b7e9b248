#include "app/AppDelegate.h"
#include "app/LaunchOptions.h"
#include "app/SingleInstance.h"
#include "app/UiLanguage.h"
#include "demo/DemoEnvironment.h"
#include "demo/DemoTour.h"
#include "history/HistoryStore.h"
#include "platform/ConsoleLog.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace splitac;

int main(int argc, char *argv[]) {
    // The command line is read before the window system is touched, so --help works anywhere.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const app::LaunchOptions options = app::LaunchOptions::parse(arguments);
    if (!options.help.isEmpty() || !options.version.isEmpty()) {
        std::fputs(qPrintable(options.help + options.version), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fputs(qPrintable(options.error + QLatin1Char('\n')), stderr);
        return 2;
    }

    QApplication application(argc, argv);
    // The catalogue goes in before any text is made.
    const auto language = options.language.isEmpty() ? app::UiLanguage::systemLanguage()
                                                     : *app::UiLanguage::fromName(options.language);
    if (!app::UiLanguage::install(application, language))
        std::fputs("the English texts could not be loaded; showing the Chinese ones\n", stderr);
    QApplication::setApplicationName(QStringLiteral("splitac"));
    QApplication::setApplicationDisplayName(QCoreApplication::translate("main", "分体空调控制"));
    platform::ConsoleLog::install();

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

    // One app per device list: a second start brings the first one's window to the front and
    // ends. A screenshot run only looks at the list and quits, so it neither waits for nor keeps
    // out another app.
    std::unique_ptr<app::SingleInstance> instance;
    if (options.screenshotPath.isEmpty()) {
        instance = std::make_unique<app::SingleInstance>(QFileInfo(defaultsPath).absolutePath());
        switch (instance->claim()) {
        case app::SingleInstance::Claim::Holder:
            if (!instance->message().isEmpty())
                std::fprintf(stderr, "splitac: %s\n", qPrintable(instance->message()));
            break;
        case app::SingleInstance::Claim::HandedOver:
            std::fprintf(stdout,
                         "splitac is already running for the device list in %s; its window was "
                         "brought to the front\n",
                         qPrintable(QFileInfo(defaultsPath).absolutePath()));
            return 0;
        case app::SingleInstance::Claim::Refused:
            std::fprintf(stderr, "splitac: %s\n", qPrintable(instance->message()));
            return 1;
        case app::SingleInstance::Claim::Unguarded:
            std::fprintf(stderr,
                         "splitac: warning: %s; a second start on this list is not kept out\n",
                         qPrintable(instance->message()));
            break;
        case app::SingleInstance::Claim::Untrusted:
            std::fprintf(stderr, "splitac: warning: %s; starting anyway\n",
                         qPrintable(instance->message()));
            break;
        }
    }

    // The demo's gateway and checksum service run in this process, on loopback only.
    std::unique_ptr<demo::DemoEnvironment> environment;
    if (options.demo) {
        environment = std::make_unique<demo::DemoEnvironment>();
        if (const platform::Error error = environment->start()) {
            std::fprintf(stderr, "demo: %s\n", qPrintable(error.localizedDescription()));
            return 1;
        }
        platform::ConsoleLog::log(QStringLiteral("演示: 模拟网关 127.0.0.1:%1, 校验服务 %2")
                                      .arg(environment->gatewayPort())
                                      .arg(environment->checksumServiceUrl()));
    }

    // The demo asks its own checksum service unless another one was named.
    net::ChecksumEndpoint checksumService = options.checksumService;
    if (environment && !options.checksumServiceGiven)
        checksumService = *net::ChecksumEndpoint::fromString(environment->checksumServiceUrl());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        checksumService.setScreenScale(screen->devicePixelRatio());

    const bool touring = environment && !options.tourDir.isEmpty();
    app::AppDelegate delegate(defaults, checksumService);
    // A screenshot run or a tour shows the list as it is, without a network alert over it.
    delegate.setProbesNetwork(options.screenshotPath.isEmpty() && !touring);
    // The tour's panel polls faster than every 5 s so the tour ends soon; a person gets the real
    // timing. The reply time-out stays at its usual 3 s.
    if (touring)
        delegate.setPanelTimingForTesting(demo::DemoTour::PanelPollInterval,
                                          std::chrono::milliseconds(3000));
    delegate.applicationDidFinishLaunching();
    if (instance) {
        QObject::connect(instance.get(), &app::SingleInstance::showRequested, delegate.window(),
                         &platform::ui::Window::bringToFront);
    }
    if (environment) {
        environment->placeDemoDevice(*delegate.listScreen());
        // The demo's made-up past, so the information screen's chart has a story at once.
        if (history::HistoryStore *history = delegate.history()) {
            if (const platform::Error error = environment->seedHistory(*history))
                std::fprintf(stderr, "demo: %s\n", qPrintable(error.localizedDescription()));
        }
    }

    std::unique_ptr<demo::DemoTour> tour;
    if (touring) {
        // The tour sees the app through what it is handed: the window and its list screen.
        demo::DemoTour::App screens{[&delegate]() -> QWidget * { return delegate.window(); },
                                    [&delegate] { return delegate.listScreen(); }};
        tour = std::make_unique<demo::DemoTour>(std::move(screens), *environment, options.tourDir);
        QObject::connect(tour.get(), &demo::DemoTour::finished, &application,
                         [](int exitCode) { QApplication::exit(exitCode); });
        tour->start();
    }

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
