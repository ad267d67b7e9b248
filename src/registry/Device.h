#pragma once

#include <QString>

namespace splitac::platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace splitac::platform

namespace splitac::registry {

// One air-conditioning unit: how to reach it (name, gateway IP and port, station, EUI) and its
// last known state as decoded from its replies. Shared by reference (std::shared_ptr) between the
// device list and an open control panel, so the panel's changes are seen by the list.
class Device final {
public:
    // Every number 0, every text absent (null).
    Device() = default;
    // Reads the twelve keys; a missing key leaves its field as a fresh record has it.
    explicit Device(platform::KeyedUnarchiver &coder);
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    static const char *archiveClassName() { return "Device"; }

    const QString &deviceName() const { return deviceName_; }
    void setDeviceName(const QString &value) { deviceName_ = value; }
    const QString &ip() const { return ip_; }
    void setIp(const QString &value) { ip_ = value; }
    qint64 port() const { return port_; }
    void setPort(qint64 value) { port_ = value; }
    const QString &station() const { return station_; }
    void setStation(const QString &value) { station_ = value; }
    const QString &EUI() const { return EUI_; }
    void setEUI(const QString &value) { EUI_ = value; }
    qint64 state() const { return state_; }
    void setState(qint64 value) { state_ = value; }
    quint64 modelIndex() const { return modelIndex_; }
    void setModelIndex(quint64 value) { modelIndex_ = value; }
    qint32 temp() const { return temp_; }
    void setTemp(qint32 value) { temp_ = value; }
    qint32 speed() const { return speed_; }
    void setSpeed(qint32 value) { speed_ = value; }
    qint32 current() const { return current_; }
    void setCurrent(qint32 value) { current_ = value; }
    qint32 outTemp() const { return outTemp_; }
    void setOutTemp(qint32 value) { outTemp_ = value; }
    qint32 inTemp() const { return inTemp_; }
    void setInTemp(qint32 value) { inTemp_ = value; }

    bool operator==(const Device &other) const = default;

    // Whether both records stand for the same unit: same name, address, station and EUI.
    bool isSameUnit(const Device &other) const;
    // Takes the other record's last known state (power, mode, speed, set temperature, the two air
    // temperatures, current), keeping this record's name and address.
    void copyStateFrom(const Device &other);

private:
    QString deviceName_;
    QString ip_;
    qint64 port_ = 0;
    QString station_;
    QString EUI_;
    qint64 state_ = 0;
    quint64 modelIndex_ = 0;
    qint32 temp_ = 0;
    qint32 speed_ = 0;
    qint32 current_ = 0;
    qint32 outTemp_ = 0;
    qint32 inTemp_ = 0;
};

} // namespace splitac::registry
