#include "app/AppDelegate.h"

#include "app/TarnNavigationController.h"
#include "control/ui/ControlDeviceViewController.h"
#include "history/HistoryStore.h"
#include "platform/DeferredCalls.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListModel.h"
#include "registry/ui/EquipmentViewController.h"
#include "schedule/ui/ScheduleContext.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include <QEvent>
#include <QFileInfo>

namespace splitac::app {

AppDelegate::AppDelegate(platform::UserDefaults &defaults, net::ChecksumEndpoint checksumService,
                         QObject *parent)
    : QObject(parent)
    , defaults_(defaults)
    , checksumService_(std::move(checksumService)) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    window_ = std::make_unique<platform::ui::Window>();
    window_->setWindowTitle(tr("分体空调控制"));
    // White behind every screen, through the palette: a style sheet here would put every widget
    // of the window under the style sheet style, polished and drawn the slow way.
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window_->setPalette(palette);
    deviceList_ = std::make_unique<registry::DeviceListModel>(defaults_);
    if (keepsHistory_) {
        history_ = std::make_unique<history::HistoryStore>(
            history::HistoryStore::filePathBeside(defaults_.filePath()));
        // Opened once the window has been painted (it loads the SQL driver and checks the file,
        // which the list screen does not wait for), or earlier by the first that needs it.
        window_->installEventFilter(this);
    }
    listScreen_ = new registry::EquipmentViewController(*deviceList_);
    listScreen_->setChecksumEndpoint(checksumService_);
    listScreen_->setProbesNetworkOnFirstAppearance(probesNetwork_);
    // The schedules live beside the device list; their times are the system's local time.
    listScreen_->setScheduleContext(schedule::ui::ScheduleContext::beside(defaults_.filePath()));
    listScreen_->setControlPanelFactory(
        [this, endpoint = checksumService_, model = deviceList_.get(), timing = panelTiming_,
         folder = QFileInfo(defaults_.filePath()).absolutePath()](
            std::shared_ptr<registry::Device> device, registry::DeviceList devices, qint64 index,
            registry::EquipmentViewController *delegate) {
            auto *panel = new control::ControlDeviceViewController;
            panel->setDevice(std::move(device));
            panel->setDevices(std::move(devices));
            panel->setIndex(index);
            panel->setDelegate(delegate);
            panel->setChecksumEndpoint(endpoint);
            panel->setDeviceListModel(model);
            panel->setHistoryStore(history());
            panel->setPollLockFolder(folder);
            if (timing)
                panel->setTimingForTesting(timing->pollInterval, timing->replyTimeout,
                                           timing->commandLifetime);
            return panel;
        });
    auto *navigation = new TarnNavigationController(listScreen_);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    return true;
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_.get() && event->type() == QEvent::Paint) {
        window_->removeEventFilter(this);
        platform::DeferredCalls::perform(window_.get(), 0, [this] { history(); });
    }
    return QObject::eventFilter(watched, event);
}

history::HistoryStore *AppDelegate::history() {
    if (history_ && !historyOpened_) {
        historyOpened_ = true;
        openHistory();
    }
    return history_.get();
}

void AppDelegate::openHistory() {
    // Control goes on without history; the user hears once why there is none (or why it starts
    // afresh), on the window once it shows.
    const auto tell = [this](const platform::Error &error) {
        const QString title = error.code() == history::HistoryFile::CorruptFileMovedAside
                                  ? tr("历史记录已重新开始")
                                  : tr("历史记录不可用");
        const QString details = error.localizedDescription();
        platform::DeferredCalls::perform(window_.get(), 0, [this, title, details] {
            overlay::toast::loadShowTextOnlyMessage(title, details, window_.get(), false,
                                                    QString());
        });
    };
    if (const platform::Error error = history_->open())
        tell(error);
    connect(history_.get(), &history::HistoryStore::failed, this, tell);
}

} // namespace splitac::app
