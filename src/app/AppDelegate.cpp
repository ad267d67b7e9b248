#include "app/AppDelegate.h"

#include "app/TarnNavigationController.h"
#include "platform/ui/Window.h"
#include "registry/EquipmentViewController.h"

namespace splitac::app {

AppDelegate::AppDelegate(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , defaults_(defaults) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    window_ = std::make_unique<platform::ui::Window>();
    window_->setWindowTitle(QStringLiteral("分体空调控制"));
    window_->setStyleSheet(QStringLiteral("splitac--platform--ui--Window { background: white; }"));
    listScreen_ = new registry::EquipmentViewController(defaults_);
    auto *navigation = new TarnNavigationController(listScreen_);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    return true;
}

} // namespace splitac::app
