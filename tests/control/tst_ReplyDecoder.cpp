/*
 * Checks ReplyDecoder::apply and ReplyAssembler. apply reads one Modbus reply into a Device record
 * and returns ReplyEffects saying what the panel should show. A state answer (function 3) sets
 * power, and also mode, speed and temperature when the unit is on. A measurement answer (function
 * 4) sets three readings and asks for storing. A write echo (function 6) changes the one register
 * written. ReplyAssembler cuts a stream of reads into whole replies by their length.
 */
#include "control/ReplyAssembler.h"
#include "control/ReplyDecoder.h"
#include "registry/Device.h"

#include <QTest>

using namespace splitac;
using control::ReplyAssembler;
using control::ReplyDecoder;
using control::ReplyEffects;
using registry::Device;

namespace {

QByteArray bytes(const char *hex) {
    return QByteArray::fromHex(hex);
}

// Builds a record of a unit that is on with the given mode, speed and set temperature, to serve as
// the prior state.
Device on(qint64 mode, qint32 speed, qint32 temp) {
    Device device;
    device.setState(1);
    device.setModelIndex(quint64(mode));
    device.setSpeed(speed);
    device.setTemp(temp);
    return device;
}

} // namespace

class TestReplyDecoder : public QObject {
    Q_OBJECT
private slots:
    void replyTextIsLowerCaseHex() {
        QCOMPARE(ReplyDecoder::replyText(bytes("01030AFF")), QStringLiteral("01030aff"));
    }

    void stateAnswerOnSetsEveryField() {
        Device device;
        const ReplyEffects effects =
            ReplyDecoder::apply(bytes("01030A000100040002001A0000ABCD"), device);
        QCOMPARE(effects.kind, ReplyEffects::Kind::StateAnswer);
        QCOMPARE(device.state(), 1);
        QCOMPARE(device.modelIndex(), 4u);
        QCOMPARE(device.speed(), 2);
        QCOMPARE(device.temp(), 26);
        QCOMPARE(effects.showPower, std::optional<bool>(true));
        QCOMPARE(effects.modeButtons, std::optional<int>(4));
        // Speed value 2 gives this label.
        QCOMPARE(effects.speedText, std::optional<QString>(QStringLiteral("低风速")));
        // The temperature label is the degrees followed by U+02DA and C.
        QCOMPARE(effects.temperatureText, std::optional<QString>(QStringLiteral("26\u02DAC")));
        QVERIFY(!effects.storeList);
    }

    void stateAnswerOffKeepsModeSpeedAndTemperature() {
        Device device = on(1, 3, 22);
        const ReplyEffects effects =
            ReplyDecoder::apply(bytes("01030A00000004000200180000ABCD"), device);
        QCOMPARE(device.state(), 0);
        QCOMPARE(device.modelIndex(), 1u);
        QCOMPARE(device.speed(), 3);
        QCOMPARE(device.temp(), 22);
        QCOMPARE(effects.showPower, std::optional<bool>(false));
        QVERIFY(!effects.modeButtons && !effects.speedText && !effects.temperatureText);
    }

    void measurementAnswerIsStored() {
        Device device = on(4, 0, 24);
        // After 01 04 06 come 00FA = 250 for outTemp, 0104 = 260 for inTemp and 03E8 = 1000 for
        // current, then two checksum bytes.
        const ReplyEffects effects = ReplyDecoder::apply(bytes("01040600FA010403E8AAAA"), device);
        QCOMPARE(effects.kind, ReplyEffects::Kind::MeasurementAnswer);
        QCOMPARE(device.outTemp(), 250);
        QCOMPARE(device.inTemp(), 260);
        QCOMPARE(device.current(), 1000);
        QVERIFY(effects.storeList);
        QVERIFY(!effects.showPower);
    }

    void echoes_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("stateBefore");
        QTest::addColumn<qint64>("state");
        QTest::addColumn<int>("power");         // -1 unset, 0 off look, 1 on look
        QTest::addColumn<int>("mode");          // -1 unset
        QTest::addColumn<qint32>("speed");      // the record's speed afterwards
        QTest::addColumn<QString>("speedText"); // empty: unset
        QTest::addColumn<QString>("tempText");  // empty: unset
        QTest::addColumn<bool>("closePicker");
        // 01 06 0003 0018 writes 24 to register 3. The echo sets the record's temperature, gives
        // the set-temperature text and closes the picker.
        QTest::newRow("temperature 24") << bytes("010600030018ABCD") << 1LL << 1LL << -1 << -1 << 0
                                        << QString() << QStringLiteral("设定的温度:24") << true;
        QTest::newRow("power on while off") << bytes("0106000000010000") << 0LL << 1LL << 1 << -1
                                            << 0 << QString() << QString() << false;
        // The unit is already on, so no showPower is given: only a change of power is reported.
        QTest::newRow("power on while on: nothing") << bytes("0106000000010000") << 1LL << 1LL << -1
                                                    << -1 << 0 << QString() << QString() << false;
        QTest::newRow("power off while on") << bytes("0106000000000000") << 1LL << 0LL << 0 << -1
                                            << 0 << QString() << QString() << false;
        // Value 2 is neither on nor off, so the state stays 0 and nothing is shown.
        QTest::newRow("power value 2: nothing") << bytes("0106000000020000") << 0LL << 0LL << -1
                                                << -1 << 0 << QString() << QString() << false;
        QTest::newRow("mode cooling") << bytes("0106000100040000") << 1LL << 1LL << -1 << 4 << 0
                                      << QString() << QString() << false;
        // Mode 3 has no button, so no modeButtons is given and the record keeps its mode 6.
        QTest::newRow("mode 3 has no button") << bytes("0106000100030000") << 1LL << 1LL << -1 << -1
                                              << 0 << QString() << QString() << false;
        QTest::newRow("speed high") << bytes("0106000200030000") << 1LL << 1LL << -1 << -1 << 3
                                    << QStringLiteral("高风速") << QString() << false;
        // The value 7 is stored in the record, but no speed label is produced for it.
        QTest::newRow("speed 7 stored, label kept") << bytes("0106000200070000") << 1LL << 1LL << -1
                                                    << -1 << 7 << QString() << QString() << false;
        // Register 4 is not one the decoder acts on, so only the kind is set.
        QTest::newRow("other register") << bytes("0106000400010000") << 1LL << 1LL << -1 << -1 << 0
                                        << QString() << QString() << false;
    }
    void echoes() {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, stateBefore);
        QFETCH(qint64, state);
        QFETCH(int, power);
        QFETCH(int, mode);
        QFETCH(qint32, speed);
        QFETCH(QString, speedText);
        QFETCH(QString, tempText);
        QFETCH(bool, closePicker);
        Device device;
        device.setState(stateBefore);
        // Mode 6 is set beforehand so that rows which leave the mode alone can be told apart from
        // rows that change it.
        device.setModelIndex(6);
        const ReplyEffects effects = ReplyDecoder::apply(reply, device);
        QCOMPARE(effects.kind, ReplyEffects::Kind::WriteEcho);
        QCOMPARE(device.state(), state);
        // Maps the optional bool to -1, 0 or 1 to match the power column.
        QCOMPARE(effects.showPower.has_value() ? int(*effects.showPower) : -1, power);
        QCOMPARE(effects.modeButtons.value_or(-1), mode);
        QCOMPARE(device.modelIndex(), mode >= 0 ? quint64(mode) : 6u);
        QCOMPARE(device.speed(), speed);
        QCOMPARE(effects.speedText.value_or(QString()), speedText);
        QCOMPARE(effects.temperatureText.value_or(QString()), tempText);
        QCOMPARE(effects.closePicker, closePicker);
        if (!tempText.isEmpty())
            QCOMPARE(device.temp(), 24);
    }

    void fragmentsAndUnknownFunctions_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("recognised");
        // 01 03 0A announces ten data bytes that are absent. The reply is recognised as a state
        // answer, yet nothing is stored.
        QTest::newRow("three-byte state fragment") << bytes("01030A") << true;
        // 0x83 is function 3 with the high bit set, a Modbus exception reply, which the decoder
        // does not recognise.
        QTest::newRow("exception 0x83") << bytes("018302C0F1") << false;
        QTest::newRow("one byte") << bytes("01") << false;
    }
    void fragmentsAndUnknownFunctions() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, recognised);
        Device device = on(4, 2, 25);
        const Device before = device;
        const ReplyEffects effects = ReplyDecoder::apply(reply, device);
        QCOMPARE(effects.recognised(), recognised);
        QCOMPARE(device, before); // nothing stored from a fragment or an unknown reply
        QVERIFY(!effects.showPower && !effects.storeList && !effects.temperatureText);
    }

    void assemblerCutsRepliesByTheirLength_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<int>("left");
        // The state answer is 15 bytes (3 header, 10 data, 2 CRC). The echo is 8 bytes, the
        // measurement 11 and the exception 5.
        const QByteArray state = bytes("01030A000100040002001A0000ABCD");
        const QByteArray echo = bytes("0106000300181234");
        const QByteArray measure = bytes("01040600FA010403E8AAAA");
        const QByteArray exception = bytes("018302C0F1");
        QTest::newRow("one whole") << QList<QByteArray>{state} << QList<QByteArray>{state} << 0;
        QTest::newRow("two in one read")
            << QList<QByteArray>{echo + state} << QList<QByteArray>{echo, state} << 0;
        // The cuts at 2 and 9 give reads of 2, 7 and 6 bytes. Only the last read completes the
        // 15-byte answer.
        QTest::newRow("split in three")
            << QList<QByteArray>{state.left(2), state.mid(2, 7), state.mid(9)}
            << QList<QByteArray>{state} << 0;
        // The measurement takes 11 bytes. The echo needs 8 but only 3 arrive, so those 3 stay as a
        // fragment.
        QTest::newRow("one and a half")
            << QList<QByteArray>{measure + echo.left(3)} << QList<QByteArray>{measure} << 3;
        // An exception reply's 5-byte length is known, so the echo after it is cut at the right
        // place.
        QTest::newRow("exception then echo")
            << QList<QByteArray>{exception + echo} << QList<QByteArray>{exception, echo} << 0;
        // Function 0x42 has no known length, so the whole read comes back as one reply and no
        // fragment is kept.
        QTest::newRow("unknown function: all of it")
            << QList<QByteArray>{bytes("0142FFFF")} << QList<QByteArray>{bytes("0142FFFF")} << 0;
    }
    void assemblerCutsRepliesByTheirLength() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, left);
        ReplyAssembler assembler;
        QList<QByteArray> got;
        for (const QByteArray &read : reads)
            got += assembler.append(read);
        QCOMPARE(got, replies);
        QCOMPARE(int(assembler.fragmentSize()), left);
        // discardFragment drops the leftover bytes so that the next read starts a new reply.
        assembler.discardFragment();
        QVERIFY(!assembler.hasFragment());
    }
};

QTEST_APPLESS_MAIN(TestReplyDecoder)
#include "tst_ReplyDecoder.moc"
