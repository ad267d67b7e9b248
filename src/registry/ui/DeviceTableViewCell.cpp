#include "registry/ui/DeviceTableViewCell.h"

#include "registry/DeviceStateSummary.h"

#include "ui_DeviceTableViewCell.h"

#include <QLabel>

namespace splitac::registry {

const QString DeviceTableViewCell::ReuseIdentifier = QStringLiteral("deviceCell");

DeviceTableViewCell::DeviceTableViewCell(QWidget *parent)
    : TableViewCell(ReuseIdentifier, parent)
    , ui_(std::make_unique<Ui::DeviceTableViewCell>()) {
    ui_->setupUi(this);
    // A row opens its unit from the keyboard too: Tab stops on it, then on its delete button.
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(69, 211, 251));
    setPalette(palette);
    // Its colour changes with the state: a palette, so no style sheet is parsed again.
    QFont font = stateLabel()->font();
    font.setPixelSize(14);
    stateLabel()->setFont(font);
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
QLabel *DeviceTableViewCell::stateLabel() const {
    return ui_->stateLabel;
}
QLabel *DeviceTableViewCell::nextRunLabel() const {
    return ui_->nextRunLabel;
}

void DeviceTableViewCell::showState(const Device &device, bool offline) {
    using Kind = DeviceStateSummary::Kind;
    const Kind kind = DeviceStateSummary::kindOf(device, offline);
    // The panel's colours: active for a running unit, inactive for one that cannot be reached.
    const QColor color = kind == Kind::On        ? QColor(69, 211, 251)
                         : kind == Kind::Offline ? QColor(152, 152, 152)
                                                 : QColor(85, 85, 85);
    QPalette palette = stateLabel()->palette();
    palette.setColor(QPalette::WindowText, color);
    stateLabel()->setPalette(palette);
    stateLabel()->setText(DeviceStateSummary::textOf(device, offline));
}

} // namespace splitac::registry
