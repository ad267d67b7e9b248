// The child of bench_startup: starts either the app as main() does (list screen over the stored
// list in --config-dir) or a bare Qt Widgets window of the same size, prints "painted" once the
// first paint of that screen has been handled, and quits.
//
//   bench_startup_child app --config-dir DIR --checksum-service URL
//   bench_startup_child bare

#include "app/AppDelegate.h"
#include "platform/ConsoleLog.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"
#include "registry/ui/EquipmentViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>

using namespace splitac;

namespace {

// Milliseconds since main() began, at the points the parent breaks the start-up into.
QElapsedTimer sinceMain;
qint64 applicationMs = 0;
qint64 builtMs = 0;

// Prints the phases and "painted" after the first paint event of the watched widget or one
// inside it.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget *watched)
        : watched_(watched) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (!done_ && event->type() == QEvent::Paint && object->isWidgetType() &&
            (object == watched_ || watched_->isAncestorOf(static_cast<QWidget *>(object)))) {
            done_ = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("application_ms %lld built_ms %lld painted_ms %lld\n",
                            static_cast<long long>(applicationMs), static_cast<long long>(builtMs),
                            static_cast<long long>(sinceMain.elapsed()));
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(object, event);
    }

private:
    QWidget *watched_;
    bool done_ = false;
};

QString argumentAfter(const QStringList &arguments, const QString &name) {
    const qsizetype at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

} // namespace

int main(int argc, char **argv) {
    sinceMain.start();
    QApplication application(argc, argv);
    applicationMs = sinceMain.elapsed();
    const QStringList arguments = QApplication::arguments();
    if (arguments.value(1) == QLatin1String("bare")) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("bare"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("分体空调控制")));
        window.resize(375, 667);
        FirstPaint watch(&window);
        application.installEventFilter(&watch);
        window.show();
        builtMs = sinceMain.elapsed();
        return QApplication::exec();
    }

    // As main() starts the app.
    QApplication::setApplicationName(QStringLiteral("splitac"));
    QApplication::setApplicationDisplayName(QStringLiteral("分体空调控制"));
    platform::ConsoleLog::install();
    platform::UserDefaults defaults(QDir(argumentAfter(arguments, QStringLiteral("--config-dir")))
                                        .absoluteFilePath(QStringLiteral("defaults.json")));
    const auto service = net::ChecksumEndpoint::fromString(
        argumentAfter(arguments, QStringLiteral("--checksum-service")));
    app::AppDelegate delegate(defaults, service.value_or(net::ChecksumEndpoint()));
    std::unique_ptr<FirstPaint> watch;
    // The list screen exists once launched; the filter is installed before any paint can happen
    // (painting needs the event loop).
    delegate.applicationDidFinishLaunching();
    builtMs = sinceMain.elapsed();
    watch = std::make_unique<FirstPaint>(delegate.listScreen());
    application.installEventFilter(watch.get());
    return QApplication::exec();
}
