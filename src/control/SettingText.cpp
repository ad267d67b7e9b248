/*
 * A register address and its value are mapped to the panel's words. Mode names come from
 * DeviceStateSummary, and speed and temperature text come from ReplyDecoder, so messages use the
 * same wording as the screen.
 */
#include "control/SettingText.h"

#include "control/ReplyDecoder.h"
#include "modbus/HexText.h"
#include "modbus/Registers.h"
#include "registry/DeviceStateSummary.h"

namespace splitac::control {

QString SettingText::settingName(quint16 registerAddress) {
    switch (registerAddress) {
    case modbus::reg::Power:
        return tr("电源");
    case modbus::reg::Mode:
        return tr("模式");
    case modbus::reg::FanSpeed:
        return tr("风速");
    case modbus::reg::SetTemperature:
        return tr("设定温度");
    default:
        return modbus::wordText(registerAddress);
    }
}

QString SettingText::valueText(quint16 registerAddress, quint16 value) {
    switch (registerAddress) {
    case modbus::reg::Power:
        // Any value but off reads as on, as it does in the decoder's state answers.
        return value == modbus::power::Off ? tr("关机") : tr("开机");
    case modbus::reg::Mode:
        // An empty name is taken as no name for the code, and the plain number is shown instead.
        if (const QString name = registry::DeviceStateSummary::modeName(value); !name.isEmpty())
            return name;
        break;
    case modbus::reg::FanSpeed:
        if (const std::optional<QString> text = ReplyDecoder::speedText(value))
            return *text;
        break;
    case modbus::reg::SetTemperature:
        // Every value gets degree text, whether or not it lies in the picker's range.
        return ReplyDecoder::temperatureText(value);
    default:
        break;
    }
    return QString::number(value);
}

} // namespace splitac::control
