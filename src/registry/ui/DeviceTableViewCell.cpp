#include "registry/ui/DeviceTableViewCell.h"

#include "ui_DeviceTableViewCell.h"

namespace splitac::registry {

const QString DeviceTableViewCell::ReuseIdentifier = QStringLiteral("deviceCell");

DeviceTableViewCell::DeviceTableViewCell(QWidget *parent)
    : TableViewCell(ReuseIdentifier, parent)
    , ui_(std::make_unique<Ui::DeviceTableViewCell>()) {
    ui_->setupUi(this);
}

DeviceTableViewCell::~DeviceTableViewCell() = default;

QLabel *DeviceTableViewCell::deviceNameLabel() const {
    return ui_->deviceNameLabel;
}
QLabel *DeviceTableViewCell::ipLabel() const {
    return ui_->ipLabel;
}
QPushButton *DeviceTableViewCell::delectBtn() const {
    return ui_->delectBtn;
}

} // namespace splitac::registry
