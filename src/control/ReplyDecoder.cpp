/*
 * Each reply is hex-encoded, and its function code is read from the second byte. The text then
 * goes to one of three appliers, which read registers at character offsets, write them into the
 * device record and set the screen effects that match. Offsets count hexadecimal characters, two
 * per byte. A read answer's data starts at 6, after the address, function and byte count; an
 * echo's register starts at 4 and its value at 8.
 */
#include "control/ReplyDecoder.h"

#include <QCoreApplication>

#include "modbus/Functions.h"
#include "modbus/HexText.h"
#include "modbus/Registers.h"
#include "registry/Device.h"
#include "util/Quill.h"

namespace splitac::control {

namespace {

// The decimal value of one character: '0' to '9', anything else 0.
int digitValue(const QString &text) {
    if (text.isEmpty())
        return 0;
    // Only the last character counts, so "0004" and "0014" both give 4, and a letter digit gives
    // 0.
    const char16_t c = text.back().unicode();
    return c >= u'0' && c <= u'9' ? int(c - u'0') : 0;
}

QString at(const QString &text, qint64 index, qint64 length) {
    return quill::getSubstringIndex(text, index, length);
}

qint32 hexValue(const QString &text) {
    return quill::int16WithString(text);
}

// The mode buttons follow a mode code (each mode has one); the record keeps only codes that have a
// button.
void showMode(qint64 mode, registry::Device &device, ReplyEffects &effects) {
    if (!modbus::mode::isKnown(mode))
        return;
    device.setModelIndex(quint64(mode));
    effects.modeButtons = int(mode);
}

void applyState(const QString &text, registry::Device &device, ReplyEffects &effects) {
    const QString registers = at(text, 6, 20);
    if (registers.isNull())
        return; // shorter than the five registers: nothing to take from it
    // Any value but off counts as on.
    const bool off = modbus::wordFromHex(registers.mid(0, 4)) == modbus::power::Off;
    device.setState(off ? 0 : 1);
    // An off unit keeps its earlier mode, speed and temperature in the record, and those labels
    // are left as they are.
    if (device.state() == 0) {
        effects.showPower = false;
        return;
    }
    effects.showPower = true;
    // Within the block, the registers sit at 0, 4, 8 and 12: power, mode, fan speed and set
    // temperature.
    const int mode = digitValue(registers.mid(4, 4));
    // The record takes the mode even when no button matches it; only the button effect is limited
    // to known codes.
    device.setModelIndex(quint64(mode));
    if (modbus::mode::isKnown(mode))
        effects.modeButtons = mode;
    const int speed = digitValue(registers.mid(8, 4));
    device.setSpeed(speed);
    effects.speedText = ReplyDecoder::speedText(speed);
    const qint32 temperature = hexValue(registers.mid(12, 4));
    device.setTemp(temperature);
    effects.temperatureText = ReplyDecoder::temperatureText(temperature);
}

void applyMeasurement(const QString &text, registry::Device &device, ReplyEffects &effects) {
    // setOutTemp, setInTemp and setCurrent take the first three input registers, at characters 6
    // to 17.
    device.setOutTemp(hexValue(at(text, 6, 4)));
    device.setInTemp(hexValue(at(text, 10, 4)));
    device.setCurrent(hexValue(at(text, 14, 4)));
    effects.storeList = true;
}

void applyEcho(const QString &text, registry::Device &device, ReplyEffects &effects) {
    // An echo repeats the request, with the register at characters 4 to 7 and the value at 8 to
    // 11.
    const std::optional<quint16> reg = modbus::wordFromHex(at(text, 4, 4));
    const QString value = at(text, 8, 4);
    if (!reg)
        return;
    switch (*reg) {
    case modbus::reg::Power: {
        // Only a clear on or off changes the look.
        const std::optional<quint16> power = modbus::wordFromHex(value);
        // Because the value is compared with the record's state, a repeated echo of the same power
        // sets no effect.
        if (power == modbus::power::On && device.state() != 1) {
            device.setState(1);
            effects.showPower = true;
        } else if (power == modbus::power::Off && device.state() != 0) {
            device.setState(0);
            effects.showPower = false;
        }
        break;
    }
    case modbus::reg::Mode:
        // showMode ignores codes without a button, so an unknown mode echo changes nothing.
        showMode(hexValue(value), device, effects);
        break;
    case modbus::reg::FanSpeed: {
        const qint32 speed = hexValue(value);
        device.setSpeed(speed);
        effects.speedText = ReplyDecoder::speedText(speed);
        break;
    }
    case modbus::reg::SetTemperature: {
        const qint32 temperature = hexValue(value);
        device.setTemp(temperature);
        effects.temperatureText =
            QCoreApplication::translate("ReplyDecoder", "设定的温度:%1").arg(temperature);
        effects.closePicker = true;
        break;
    }
    default:
        break; // a register the panel does not write
    }
}

} // namespace

QString ReplyDecoder::replyText(const QByteArray &bytes) {
    // toHex gives lower-case digits, two per byte; the bytes 01 03 become "0103".
    return QString::fromLatin1(bytes.toHex());
}

std::optional<QString> ReplyDecoder::speedText(qint64 speed) {
    switch (speed) {
    case 0:
        return QCoreApplication::translate("ReplyDecoder", "自动");
    case 1:
        return QCoreApplication::translate("ReplyDecoder", "中风速");
    case 2:
        return QCoreApplication::translate("ReplyDecoder", "低风速");
    case 3:
        return QCoreApplication::translate("ReplyDecoder", "高风速");
    default:
        return std::nullopt;
    }
}

QString ReplyDecoder::temperatureText(qint64 degrees) {
    // U+02DA is the ring above, used here as the degree sign, so 24 gives "24˚C".
    return QStringLiteral("%1\u02DAC").arg(degrees);
}

ReplyEffects ReplyDecoder::apply(const QByteArray &reply, registry::Device &device) {
    ReplyEffects effects;
    effects.text = replyText(reply);
    // The function code is characters 2 and 3. A text that is too short or not hexadecimal reads
    // as 0 and falls to the default, as does an exception reply with 0x80 set.
    switch (modbus::byteFromHex(at(effects.text, 2, 2)).value_or(0)) {
    case modbus::function::ReadHoldingRegisters:
        effects.kind = ReplyEffects::Kind::StateAnswer;
        applyState(effects.text, device, effects);
        break;
    case modbus::function::ReadInputRegisters:
        effects.kind = ReplyEffects::Kind::MeasurementAnswer;
        applyMeasurement(effects.text, device, effects);
        break;
    case modbus::function::WriteSingleRegister:
        effects.kind = ReplyEffects::Kind::WriteEcho;
        applyEcho(effects.text, device, effects);
        break;
    default:
        break; // the session closes the connection
    }
    return effects;
}

} // namespace splitac::control
