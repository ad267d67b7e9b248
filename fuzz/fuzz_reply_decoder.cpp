// Reply decoding: ReplyDecoder::apply on arbitrary bytes. A reply whose function is not 03, 04
// or 06 writes no field and asks for no effect; a reply never writes the unit's address fields;
// each function writes only its own fields; a state answer shorter than its five registers
// changes nothing; the text is the reply in lower-case hexadecimal.
#include "FuzzSupport.h"

#include "control/ReplyDecoder.h"
#include "registry/Device.h"

using splitac::control::ReplyDecoder;
using splitac::control::ReplyEffects;
using splitac::registry::Device;

namespace {

bool noEffects(const ReplyEffects &e) {
    return !e.showPower && !e.modeButtons && !e.speedText && !e.temperatureText && !e.closePicker &&
           !e.storeList;
}

// The record with the fields a reply of `kind` may write copied from `after`.
Device withWritableFields(Device before, const Device &after, ReplyEffects::Kind kind) {
    switch (kind) {
    case ReplyEffects::Kind::StateAnswer:
    case ReplyEffects::Kind::WriteEcho:
        before.setState(after.state());
        before.setModelIndex(after.modelIndex());
        before.setSpeed(after.speed());
        before.setTemp(after.temp());
        break;
    case ReplyEffects::Kind::MeasurementAnswer:
        before.setOutTemp(after.outTemp());
        before.setInTemp(after.inTemp());
        before.setCurrent(after.current());
        break;
    case ReplyEffects::Kind::Unrecognised:
        break;
    }
    return before;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    // A record with every field set, its state chosen by the input, so changes show.
    Device device;
    device.setDeviceName(QStringLiteral("客厅"));
    device.setIp(QStringLiteral("127.0.0.1"));
    device.setPort(4196);
    device.setStation(QStringLiteral("01"));
    device.setEUI(QStringLiteral("0006F000A9730100"));
    device.setState(in.byte() % 3);
    device.setModelIndex(in.byte());
    device.setSpeed(in.byte());
    device.setTemp(in.byte());
    device.setCurrent(-1);
    device.setOutTemp(-2);
    device.setInTemp(-3);
    const QByteArray reply = in.rest();

    const Device before = device;
    const ReplyEffects effects = ReplyDecoder::apply(reply, device);

    FUZZ_CHECK(effects.text == QString::fromLatin1(reply.toHex()));
    ReplyEffects::Kind expected = ReplyEffects::Kind::Unrecognised;
    if (reply.size() >= 2) {
        switch (quint8(reply.at(1))) {
        case 0x03:
            expected = ReplyEffects::Kind::StateAnswer;
            break;
        case 0x04:
            expected = ReplyEffects::Kind::MeasurementAnswer;
            break;
        case 0x06:
            expected = ReplyEffects::Kind::WriteEcho;
            break;
        default:
            break;
        }
    }
    FUZZ_CHECK(effects.kind == expected);
    FUZZ_CHECK(effects.recognised() == (expected != ReplyEffects::Kind::Unrecognised));

    // Only the fields of the reply's own function may change (none for an unknown function).
    FUZZ_CHECK(device == withWritableFields(before, device, effects.kind));
    if (!effects.recognised())
        FUZZ_CHECK(noEffects(effects));

    if (effects.modeButtons) {
        const int mode = *effects.modeButtons;
        FUZZ_CHECK(mode == 0 || mode == 1 || mode == 2 || mode == 4 || mode == 6);
    }
    FUZZ_CHECK(!effects.closePicker || effects.kind == ReplyEffects::Kind::WriteEcho);
    FUZZ_CHECK(effects.storeList == (effects.kind == ReplyEffects::Kind::MeasurementAnswer));

    switch (effects.kind) {
    case ReplyEffects::Kind::StateAnswer:
        // Station, function, byte count and five registers: 13 bytes before any field is read.
        if (reply.size() < 13) {
            FUZZ_CHECK(device == before);
            FUZZ_CHECK(noEffects(effects));
        } else if (device.state() == 0) {
            FUZZ_CHECK(device.modelIndex() == before.modelIndex());
            FUZZ_CHECK(device.speed() == before.speed() && device.temp() == before.temp());
            FUZZ_CHECK(effects.showPower == false);
        } else {
            FUZZ_CHECK(device.state() == 1 && effects.showPower == true);
            FUZZ_CHECK(device.modelIndex() <= 9 && device.speed() >= 0 && device.speed() <= 9);
            FUZZ_CHECK(device.temp() >= 0 && device.temp() <= 0xFFFF);
        }
        break;
    case ReplyEffects::Kind::MeasurementAnswer:
        // Four hexadecimal digits each, or 0 for a field the reply does not hold.
        for (const qint32 value : {device.outTemp(), device.inTemp(), device.current()})
            FUZZ_CHECK(value >= 0 && value <= 0xFFFF);
        break;
    case ReplyEffects::Kind::WriteEcho: {
        // Only an echo of one of the four registers the panel writes changes anything.
        const bool known = reply.size() >= 4 && reply.at(2) == 0 && quint8(reply.at(3)) <= 3;
        if (!known) {
            FUZZ_CHECK(device == before);
            FUZZ_CHECK(noEffects(effects));
        }
        break;
    }
    case ReplyEffects::Kind::Unrecognised:
        break;
    }

    // Pure: the same reply on the same record decodes the same way.
    Device again = before;
    const ReplyEffects second = ReplyDecoder::apply(reply, again);
    FUZZ_CHECK(again == device && second.kind == effects.kind && second.text == effects.text);
    return 0;
}
