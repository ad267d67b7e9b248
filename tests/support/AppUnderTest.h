#pragma once

// The app as main() starts it, over a private config folder holding the given units, with the
// network probe off; and the taps a person makes on its screens.

#include "app/AppDelegate.h"
#include "control/ui/ControlDeviceViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "registry/DeviceListStorage.h"
#include "registry/ui/EquipmentViewController.h"
#include "ui/overlay/LumoProgressHUD.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace splitac::testing {

class AppUnderTest {
public:
    // Call start() next (QVERIFY cannot stop a constructor).
    AppUnderTest() = default;

    // Stores the units, launches the app; service is the checksum service it asks.
    void start(const registry::DeviceList &stored, const net::ChecksumEndpoint &service = {},
               const std::function<void(app::AppDelegate &)> &configure = {}) {
        QVERIFY(dir_.isValid());
        {
            platform::UserDefaults seed(path());
            QVERIFY(!registry::DeviceListStorage(seed).save(stored));
        }
        defaults_ = std::make_unique<platform::UserDefaults>(path());
        delegate_ = std::make_unique<app::AppDelegate>(*defaults_, service);
        delegate_->setProbesNetwork(false);
        if (configure)
            configure(*delegate_);
        QVERIFY(delegate_->applicationDidFinishLaunching());
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    QString path() const { return dir_.filePath(QStringLiteral("defaults.json")); }
    app::AppDelegate *delegate() const { return delegate_.get(); }
    platform::ui::Window *window() const { return delegate_->window(); }
    registry::EquipmentViewController *list() const { return delegate_->listScreen(); }
    platform::ui::NavigationController *navigation() const {
        return list()->navigationController();
    }
    registry::DeviceList stored() const {
        platform::UserDefaults defaults(path());
        return registry::DeviceListStorage(defaults).load().devices;
    }

    // The button among a bar's items (the others are spaces).
    static QAbstractButton *barButton(const QList<platform::ui::BarButtonItem *> &items) {
        for (auto *item : items) {
            if (auto *button = qobject_cast<QAbstractButton *>(item->customView()))
                return button;
        }
        return nullptr;
    }

    // A person's tap on the first row; answers the control panel it opened.
    control::ControlDeviceViewController *openPanel() {
        tapRow(0);
        return qobject_cast<control::ControlDeviceViewController *>(
            navigation()->topViewController());
    }

    // A person's tap on a button, which must be there to be tapped.
    static void tap(QAbstractButton *button) {
        QVERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A tap on a row's name, away from its delete button.
    void tapRow(int row) {
        auto *cell = list()->tableView()->cellAt(row);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, cell->height() / 2));
    }

    // The text of the newest message overlay on the window, if any.
    QString toastText() const {
        auto *hud = overlay::LumoProgressHUD::HUDForView(window());
        return hud ? hud->label()->text() : QString();
    }

    // Saves what the window shows next to the test program, for a person to look at.
    bool shot(const QString &name) const {
        QCoreApplication::processEvents();
        return window()->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<app::AppDelegate> delegate_;
};

} // namespace splitac::testing
