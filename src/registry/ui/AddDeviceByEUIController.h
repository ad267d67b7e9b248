#pragma once

#include "platform/ui/ViewController.h"
#include "registry/ui/AddDeviceByEUIDelegate.h"

#include <QPointer>

#include <memory>

class QLineEdit;

namespace Ui {
class AddDeviceByEUIController;
}

namespace splitac::registry {

// The add-device form: name, gateway IP and port, station and EUI. Submitting checks the port,
// the IP, the station and the EUI (in that order, showing the first complaint as a short message),
// hands a new record to the delegate and closes the form. Opened for an existing unit
// (editDevice) it is the edit form: filled with the unit's fields, and confirming hands the
// delegate the edited record to put in the unit's place.
class AddDeviceByEUIController final : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit AddDeviceByEUIController(QWidget *parent = nullptr);
    ~AddDeviceByEUIController() override;

    // The receiver of the new record; not owned. Must be a QObject so a delegate that goes away
    // first is never called.
    template <typename Delegate> void setDelegate(Delegate *delegate) {
        delegate_ = delegate;
        delegateObject_ = delegate;
    }
    AddDeviceByEUIDelegate *delegate() const { return delegateObject_ ? delegate_ : nullptr; }

    // Makes this the edit form of device, titled "编辑设备" and filled with its fields. The
    // edited record keeps the unit's last known state unless its station or EUI changes (then it
    // is another unit, whose state nobody knows yet).
    void editDevice(std::shared_ptr<Device> device);
    const std::shared_ptr<Device> &editedDevice() const { return edited_; }

    QLineEdit *deviceName() const;
    QLineEdit *ipName() const;
    QLineEdit *portName() const;
    QLineEdit *stationName() const;
    QLineEdit *EUIName() const;

    // Submit: check, hand over, close. Also what Return in the EUI field does.
    void addDevice();
    // Close without adding anything.
    void dismiss();
    // Return in a field: the EUI field submits; the others move the focus to the next field.
    bool textFieldShouldReturn(QLineEdit *textField);

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The complaint about the typed values, or an empty text when they may be added.
    QString validationMessage() const;
    // Pops the form when it is on top. Named apart from QWidget::close(), which closes a window.
    void closeForm();

    std::unique_ptr<Ui::AddDeviceByEUIController> ui_;
    AddDeviceByEUIDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool focusedOnce_ = false;
    std::shared_ptr<Device> edited_;
};

} // namespace splitac::registry
