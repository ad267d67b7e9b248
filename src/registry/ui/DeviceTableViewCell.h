#pragma once

#include "platform/ui/TableViewCell.h"
#include "registry/Device.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class DeviceTableViewCell;
}

namespace splitac::registry {

// One row of the device list: the unit's name, its IP address, its last known state and a delete
// button whose "tag" property holds the row index.
class DeviceTableViewCell final : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;

    explicit DeviceTableViewCell(QWidget *parent = nullptr);
    ~DeviceTableViewCell() override;

    QLabel *deviceNameLabel() const;
    QLabel *ipLabel() const;
    QPushButton *delectBtn() const;
    QLabel *stateLabel() const;
    // The unit's next scheduled run ("07:30 开机"); empty without one.
    QLabel *nextRunLabel() const;

    // Shows the unit's state as the list tells it: on in the active colour, off in dark grey,
    // offline in the inactive colour, nothing for a unit that never answered.
    void showState(const Device &device, bool offline);

private:
    std::unique_ptr<Ui::DeviceTableViewCell> ui_;
};

} // namespace splitac::registry
