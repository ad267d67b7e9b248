/*
 * Runs a SimulatedGateway on a loopback TCP port and drives it through GatewayClient. Each frame
 * sent is the Modbus frame prefix, a unit's EUI and a Modbus request with its CRC, and the test
 * reads back the exact reply bytes. init creates a gateway with one unit and starts it on a
 * system-chosen port before each test, and cleanup destroys it. The cases cover routing by EUI and
 * station, bad CRC and unknown units, frames split or joined across writes, holding back a client
 * that does not read, registers set directly, each GatewayFaults option, and start, stop and
 * connection counting. The statistics and receivedRequests show what the gateway heard, apart from
 * what it answered.
 */
#include "GatewayClient.h"

#include "gateway/FrameReader.h"
#include "gateway/GatewayConnection.h"
#include "gateway/ModbusSlave.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Crc16.h"
#include "modbus/FramePrefix.h"
#include "modbus/Functions.h"
#include "modbus/Registers.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace splitac::tools::gateway;
namespace modbus = splitac::modbus;

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// The unit every test starts with: these EUI bytes and station 1.
const UnitAddress kUnit{hex("0006F000A9730100"), 0x01};

// A frame for `unit` carrying a request (station, function, four data bytes) and its CRC.
QByteArray frame(const UnitAddress &unit, const QByteArray &requestWithoutCrc) {
    return modbus::framePrefix() + unit.eui + modbus::withCrc(requestWithoutCrc);
}

// The state poll reads five holding registers from 0, and kPollReplyOn is its answer with default
// registers.
const QByteArray kPollFrame = frame(kUnit, hex("010300000005"));
const QByteArray kMeasureFrame = frame(kUnit, hex("0104000D0003"));
const QByteArray kPowerOffFrame = frame(kUnit, hex("010600000000"));
const QByteArray kPollReplyOn = hex("01030A000100040002001A000034E1");
// How long a client must hear nothing before a frame counts as unanswered.
constexpr int kQuietMs = 300;

// The five holding registers of a state poll reply.
QList<quint16> pollRegisters(const QByteArray &reply) {
    QList<quint16> registers;
    // Register i needs its two bytes plus the three-byte header and two CRC bytes to be present,
    // so i = 4 needs 15 bytes; a five-byte exception reply gives an empty list, and a full poll
    // reply gives five values.
    for (int i = 0; i < 5 && reply.size() >= 5 + 2 * (i + 1); ++i)
        registers << static_cast<quint16>(static_cast<quint8>(reply.at(3 + 2 * i)) << 8 |
                                          static_cast<quint8>(reply.at(4 + 2 * i)));
    return registers;
}

} // namespace

class TestSimulatedGateway : public QObject {
    Q_OBJECT
private slots:
    void init() {
        gateway_ = std::make_unique<SimulatedGateway>();
        QVERIFY(gateway_->addUnit(kUnit));
        splitac::platform::Error error;
        // Port 0 lets the system pick a free port; start returns the port it chose, or returns 0
        // and fills error on failure.
        port_ = gateway_->start(QHostAddress(QHostAddress::LocalHost), 0, &error);
        QVERIFY2(port_ != 0, qPrintable(error.localizedDescription()));
        QCOMPARE(gateway_->port(), port_);
    }

    void cleanup() { gateway_.reset(); }

    void answersAPoll() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame);
        QCOMPARE(client.read(kPollReplyOn.size()).toHex(), kPollReplyOn.toHex());
        QVERIFY(client.quietFor(100)); // and nothing more
        QCOMPARE(gateway_->statistics().requests, 1);
        QCOMPARE(gateway_->receivedRequests(), QStringList{QStringLiteral("010300000005")});
    }

    void answersAMeasurementRead() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kMeasureFrame);
        QCOMPARE(client.read(11).toHex(), hex("01040600FA010403E8F804").toHex());
    }

    void writeIsEchoedAndChangesTheNextPoll_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint16>("value");
        QTest::newRow("power off") << hex("010600000000") << 0 << quint16(0);
        QTest::newRow("mode heating") << hex("010600010001") << 1 << quint16(1);
        QTest::newRow("mode fan only") << hex("010600010006") << 1 << quint16(6);
        QTest::newRow("speed high") << hex("010600020003") << 2 << quint16(3);
        QTest::newRow("speed automatic") << hex("010600020000") << 2 << quint16(0);
        QTest::newRow("30 degrees") << hex("01060003001E") << 3 << quint16(30);
        QTest::newRow("16 degrees") << hex("010600030010") << 3 << quint16(16);
    }

    void writeIsEchoedAndChangesTheNextPoll() {
        QFETCH(QByteArray, request);
        QFETCH(int, index);
        QFETCH(quint16, value);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        const QByteArray echo = modbus::withCrc(request);
        client.send(modbus::framePrefix() + kUnit.eui + echo);
        QCOMPARE(client.read(8).toHex(), echo.toHex());
        // The write has already taken effect in the gateway by the time its echo arrives.
        QCOMPARE(gateway_->registers(kUnit)->value(static_cast<quint16>(index)), value);

        client.send(kPollFrame);
        // A state poll reply is 15 bytes: station, function, byte count 0A, ten data bytes and the
        // CRC.
        const QList<quint16> registers = pollRegisters(client.read(15));
        QCOMPARE(registers.size(), 5);
        QCOMPARE(registers.at(index), value);
    }

    void badCrcGetsNoAnswer() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        QByteArray bad = kPollFrame;
        // Flipping the low bit of the last CRC byte spoils the checksum and leaves the rest of the
        // frame intact.
        bad[bad.size() - 1] = static_cast<char>(bad.back() ^ 0x01);
        client.send(bad);
        QVERIFY(client.quietFor(kQuietMs));
        QCOMPARE(gateway_->statistics().badCrcFrames, 1);
        // The connection goes on: the next good frame is answered.
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
    }

    void unknownEuiGetsNoAnswer() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        // Only the last EUI byte differs from kUnit's.
        client.send(frame({hex("0006F000A9730199"), 0x01}, hex("010300000005")));
        QVERIFY(client.quietFor(kQuietMs));
        client.send(frame(kUnit, hex("020300000005"))); // known EUI, unknown station
        QVERIFY(client.quietFor(kQuietMs));
        // Both frames count as unknown units, and neither counts as a request.
        QCOMPARE(gateway_->statistics().unknownUnitFrames, 2);
        QCOMPARE(gateway_->statistics().requests, 0);
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
    }

    void illegalRegisterOrValueGetsAnException() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(frame(kUnit, hex("010600010003"))); // mode 3 does not exist
        QCOMPARE(client.read(5).toHex(), hex("0186030261").toHex());
        client.send(frame(kUnit, hex("010600040001"))); // register 4 is read-only
        QCOMPARE(client.read(5).toHex(), hex("018602C3A1").toHex());
        client.send(frame(kUnit, hex("010300000006"))); // past the holding registers
        QCOMPARE(client.read(5).toHex(), hex("018302C0F1").toHex());
        QCOMPARE(*gateway_->registers(kUnit), UnitRegisters());
    }

    void framesWrittenBackToBackAreAllAnsweredInOrder() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        // All four frames go out in one write, and the replies must come back in the same order;
        // the final poll shows power 0 from the write before it.
        client.send(kPollFrame + kPowerOffFrame + kMeasureFrame + kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
        QCOMPARE(client.read(8).toHex(), modbus::withCrc(hex("010600000000")).toHex());
        QCOMPARE(client.read(11).toHex(), hex("01040600FA010403E8F804").toHex());
        // value(0, 99) gives 99 instead of failing when the reply is too short to hold register 0.
        QCOMPARE(pollRegisters(client.read(15)).value(0, 99), quint16(0));
        QCOMPARE(gateway_->receivedRequests(),
                 (QStringList{QStringLiteral("010300000005"), QStringLiteral("010600000000"),
                              QStringLiteral("0104000D0003"), QStringLiteral("010300000005")}));
    }

    void frameArrivingInPiecesIsAnsweredOnce() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        // The frame is cut after 5 and after 14 bytes, with pauses in between, and the gateway
        // must stay silent until the last piece arrives.
        client.send(kPollFrame.left(5));
        QVERIFY(client.quietFor(50));
        client.send(kPollFrame.mid(5, 9));
        QVERIFY(client.quietFor(50));
        client.send(kPollFrame.mid(14));
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
        QVERIFY(client.quietFor(100));
    }

    void severalUnitsBehindOneGateway() {
        const UnitAddress sameEuiOtherStation{kUnit.eui, 0x02};
        const UnitAddress otherEui{hex("A1B2C3D4"), 0x01};
        UnitRegisters off;
        off.power = 0;
        off.setTemperature = 18;
        UnitRegisters heating;
        heating.mode = 1;
        QVERIFY(gateway_->addUnit(sameEuiOtherStation, off));
        QVERIFY(gateway_->addUnit(otherEui, heating));
        // A second addUnit with an address already present returns false.
        QVERIFY(!gateway_->addUnit(otherEui)); // taken
        QCOMPARE(gateway_->units().size(), 3);

        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(frame(sameEuiOtherStation, hex("020300000005")));
        const QByteArray second = client.read(15);
        QCOMPARE(second.at(0), '\x02');
        // The reply carries station 02 and that unit's own registers: power 0, the default mode 4
        // and speed 2, and 18 degrees.
        QCOMPARE(pollRegisters(second), (QList<quint16>{0, 4, 2, 18, 0}));
        client.send(frame(otherEui, hex("010300000005")));
        // heating sets only mode 1, and its other registers keep their defaults.
        QCOMPARE(pollRegisters(client.read(15)), (QList<quint16>{1, 1, 2, 26, 0}));
        client.send(kPollFrame);
        QCOMPARE(pollRegisters(client.read(15)), (QList<quint16>{1, 4, 2, 26, 0}));

        QVERIFY(gateway_->removeUnit(otherEui));
        client.send(frame(otherEui, hex("010300000005")));
        // After removeUnit, frames for that unit count as unknown and get no reply.
        QVERIFY(client.quietFor(kQuietMs));
    }

    void overlappingUnitsAreEachAnswered() {
        // EUI 00 with station 06 is where the EUI 0006F000A9730100 begins; it is added first.
        const UnitAddress shortUnit{hex("00"), 0x06};
        // kUnit is removed and added back so that shortUnit is registered before it.
        QVERIFY(gateway_->removeUnit(kUnit));
        QVERIFY(gateway_->addUnit(shortUnit));
        QVERIFY(gateway_->addUnit(kUnit));
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
        client.send(frame(shortUnit, hex("060300000005")));
        const QByteArray reply = client.read(15);
        QCOMPARE(reply.left(1), hex("06"));
        QCOMPARE(pollRegisters(reply), (QList<quint16>{1, 4, 2, 26, 0}));
        // Each unit gets its own reply, and neither frame is taken for a bad CRC.
        QCOMPARE(gateway_->statistics().badCrcFrames, 0);
    }

    void floodingClientIsHeldBackAndLosesNothing() {
        // A client that writes poll frames as fast as it can and reads nothing: the gateway keeps
        // at most its bound of replies, stops reading, and answers every frame once the client
        // reads again.
        GatewayFaults faults;
        // With no gap between replies, replies pile up as fast as the gateway produces them.
        faults.replyGapMs = 0;
        gateway_->setFaults(faults);
        // A raw socket lets the test write without reading and see exactly when the kernel stops
        // taking bytes.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        const int small = 4096; // so that the replies back up soon
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // Nonblocking is set only after connect, so connect blocks while every send returns at
        // once.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

        const QByteArray batch = kPollFrame.repeated(1000);
        qint64 sentBytes = 0;
        QElapsedTimer clock;
        clock.start();
        const auto sendSome = [&](qint64 limit) {
            // sentBytes modulo the batch size picks up where the last partial send stopped, so the
            // stream stays an unbroken run of whole frames; wanted never carries sentBytes past
            // limit.
            const qsizetype offset = static_cast<qsizetype>(sentBytes % batch.size());
            const qint64 wanted = qMin<qint64>(batch.size() - offset, limit - sentBytes);
            const ssize_t sent = ::send(fd, batch.constData() + offset,
                                        static_cast<std::size_t>(wanted), MSG_NOSIGNAL);
            if (sent > 0)
                sentBytes += sent;
        };
        // A gateway that never held back would reach this cap, and the quietWaits check below
        // would then fail.
        constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
        // Write on after the bound is reached until the gateway reads nothing more: sending
        // stalls and the count of frames read stays the same over three waits in a row. (While
        // the kernel still takes the gateway's replies its queue shrinks and it may read a little
        // again; a gateway that went on reading would never come to rest before the cap.)
        int quietWaits = 0;
        // quietWaits counts 200 ms waits in a row with the socket unwritable.
        qint64 lastRead = -1;
        while (quietWaits < 3 && clock.elapsed() < 60000 && sentBytes < kMaxBytes) {
            pollfd entry{fd, POLLOUT, 0};
            // The socket took more bytes within 200 ms, so the gateway is still reading, and the
            // quiet count starts over.
            if (::poll(&entry, 1, 200) > 0) {
                sendSome(kMaxBytes);
                quietWaits = 0;
                continue;
            }
            const qint64 read = gateway_->statistics().requests;
            const bool bounded =
                gateway_->statistics().mostPendingReplies == GatewayConnection::MaxPendingReplies;
            // A wait counts only once the pending replies have reached the bound and the request
            // count has not moved since the previous wait.
            quietWaits = bounded && read == lastRead ? quietWaits + 1 : 0;
            lastRead = read;
        }
        QCOMPARE(quietWaits, 3);
        // The most replies ever pending equals the bound exactly.
        QCOMPARE(gateway_->statistics().mostPendingReplies, GatewayConnection::MaxPendingReplies);
        // Held back, not read to the end: frames wait in the kernel's buffers.
        QVERIFY(gateway_->statistics().requests < sentBytes / kPollFrame.size());

        // Finish the last frame, then read every reply.
        const qint64 frames = (sentBytes + kPollFrame.size() - 1) / kPollFrame.size();
        // frames rounds sentBytes up to whole frames: with frame length L and sentBytes = 10L + 3,
        // frames is 11, and the rest of the eleventh frame is still to be sent.
        const qint64 totalBytes = frames * kPollFrame.size();
        QByteArray received;
        char chunk[65536];
        while (received.size() < frames * kPollReplyOn.size() && clock.elapsed() < 120000) {
            // POLLOUT is asked for only while part of the last frame is unsent; reading the
            // replies frees the gateway to read the frames still queued.
            pollfd entry{fd, static_cast<short>(POLLIN | (sentBytes < totalBytes ? POLLOUT : 0)),
                         0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            if (entry.revents & POLLOUT)
                sendSome(totalBytes);
            if (entry.revents & POLLIN) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                // A recv of 0 would mean the gateway closed the connection, which fails the test
                // here.
                QVERIFY(got > 0);
                received.append(chunk, static_cast<qsizetype>(got));
            }
        }
        QCOMPARE(received.size(), frames * kPollReplyOn.size());
        // Every frame gets the same poll reply, so the stream must be that reply repeated once per
        // frame, with nothing lost or added.
        QCOMPARE(received, kPollReplyOn.repeated(frames));
        QCOMPARE(gateway_->statistics().requests, frames);
        QCOMPARE(gateway_->statistics().mostPendingReplies, GatewayConnection::MaxPendingReplies);
        qInfo("%lld frames answered, at most %d replies pending", frames,
              gateway_->statistics().mostPendingReplies);
        ::close(fd);
        QTRY_COMPARE(gateway_->connectionCount(), 0); // its queue and buffers are gone with it
    }

    void registersCanBeSetWhileRunning() {
        QVERIFY(gateway_->setRegister(kUnit, modbus::reg::Mode, 3)); // no check: a test value
        // An address outside the unit's registers, or an EUI with no unit, makes setRegister
        // return false.
        QVERIFY(!gateway_->setRegister(kUnit, 0x0042, 1));
        QVERIFY(!gateway_->setRegister({hex("00"), 1}, modbus::reg::Mode, 1));
        UnitRegisters measured = *gateway_->registers(kUnit);
        // 4321 is 0x10E1, which the read of input register 0x0F below returns as its one register.
        measured.current = 4321;
        QVERIFY(gateway_->setRegisters(kUnit, measured));
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame);
        QCOMPARE(pollRegisters(client.read(15)).value(1), quint16(3));
        client.send(frame(kUnit, hex("0104000F0001")));
        // Seven bytes: the three-byte header, two data bytes and the CRC.
        QCOMPARE(client.read(7).toHex(), modbus::withCrc(hex("01040210E1")).toHex());
    }

    void faultDelay() {
        GatewayFaults faults;
        faults.replyDelayMs = 300;
        gateway_->setFaults(faults);
        QCOMPARE(gateway_->faults(), faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        QElapsedTimer clock;
        clock.start();
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
        // Allows 10 ms below the 300 ms delay.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    }

    void faultSilence() {
        GatewayFaults faults;
        faults.silent = true;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame + kPowerOffFrame);
        QVERIFY(client.quietFor(kQuietMs));
        QCOMPARE(gateway_->statistics().requests, 2); // heard, not acted on
        // The power-off write was heard but not applied, so power stays 1.
        QCOMPARE(gateway_->registers(kUnit)->power, quint16(1));
        gateway_->setFaults({});
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
    }

    void faultCloseAfterFrames() {
        GatewayFaults faults;
        faults.closeAfterFrames = 2;
        gateway_->setFaults(faults);
        for (int round = 0; round < 2; ++round) { // counted per connection
            GatewayClient client(port_);
            QVERIFY(client.waitConnected());
            client.send(kPollFrame);
            QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
            client.send(kMeasureFrame);
            QCOMPARE(client.read(11).size(), 11); // the second frame is still answered
            // The gateway closes the connection after the second frame; if the client has not yet
            // seen the close, it waits for it.
            if (client.socket().state() != QAbstractSocket::UnconnectedState)
                QVERIFY(client.socket().waitForDisconnected(5000));
        }
        QTRY_COMPARE(gateway_->connectionCount(), 0);
    }

    void framesBehindTheClosingOneAreNotHeard() {
        GatewayFaults faults;
        faults.closeAfterFrames = 1;
        faults.replyDelayMs = 100;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame + kPowerOffFrame);
        client.send(kPowerOffFrame); // while the first reply is still delayed
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
        if (client.socket().state() != QAbstractSocket::UnconnectedState)
            QVERIFY(client.socket().waitForDisconnected(5000));
        // Neither power-off frame, in the first write or the second, was heard: power stays 1 and
        // only the poll was counted.
        QCOMPARE(gateway_->registers(kUnit)->power, quint16(1));
        QCOMPARE(gateway_->statistics().requests, 1);
    }

    void faultRefuseConnections() {
        GatewayClient open(port_);
        QVERIFY(open.waitConnected());
        QTRY_COMPARE(gateway_->connectionCount(), 1);

        GatewayFaults faults;
        faults.refuseConnections = true;
        gateway_->setFaults(faults);
        GatewayClient refused(port_);
        // With refuseConnections set, new connects fail with connection refused while the same
        // port stays in use.
        QVERIFY(!refused.waitConnected());
        QCOMPARE(refused.socket().error(), QAbstractSocket::ConnectionRefusedError);
        open.send(kPollFrame); // an open connection is not touched
        QCOMPARE(open.read(15).toHex(), kPollReplyOn.toHex());

        gateway_->setFaults({});
        GatewayClient again(port_); // the same port again
        QVERIFY(again.waitConnected());
        again.send(kPollFrame);
        QCOMPARE(again.read(15).toHex(), kPollReplyOn.toHex());
    }

    void refusingFromTheStart() {
        // The gateway is stopped first so the fault is in place before it listens again; start()
        // without arguments returns the new port.
        gateway_->stop();
        GatewayFaults faults;
        faults.refuseConnections = true;
        gateway_->setFaults(faults);
        const quint16 port = gateway_->start();
        QVERIFY(port != 0);
        GatewayClient refused(port);
        QVERIFY(!refused.waitConnected());
        gateway_->setFaults({});
        GatewayClient accepted(port);
        QVERIFY(accepted.waitConnected());
    }

    void faultGarbageReply() {
        GatewayFaults faults;
        faults.garbageReply = true;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPowerOffFrame);
        // The reply is exactly garbageBytes in place of the echo.
        QCOMPARE(client.read(faults.garbageBytes.size()).toHex(), faults.garbageBytes.toHex());
        QCOMPARE(gateway_->registers(kUnit)->power, quint16(0)); // the unit did act
    }

    void faultExceptionReply() {
        GatewayFaults faults;
        faults.exceptionCode = modbus::exception::ServerDeviceFailure;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPowerOffFrame);
        // Exception code 04 is sent for every function, as 0x86 for the write and 0x83 for the
        // read.
        QCOMPARE(client.read(5).toHex(), modbus::withCrc(hex("018604")).toHex());
        client.send(kPollFrame);
        QCOMPARE(client.read(5).toHex(), modbus::withCrc(hex("018304")).toHex());
        QCOMPARE(gateway_->registers(kUnit)->power, quint16(1)); // the unit did not act
    }

    void faultSplitReply() {
        GatewayFaults faults;
        faults.splitReply = true;
        faults.splitGapMs = 250;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame);
        // readOnce returns whatever arrived first, and with a 250 ms gap between the parts, that
        // must be a nonempty proper start of the reply.
        const QByteArray first = client.readOnce();
        QVERIFY2(!first.isEmpty() && first.size() < kPollReplyOn.size(),
                 qPrintable(QString::number(first.size())));
        QVERIFY(kPollReplyOn.startsWith(first));
        QCOMPARE(first + client.read(kPollReplyOn.size() - first.size()), kPollReplyOn);
    }

    void faultTwoRepliesInOneWrite() {
        GatewayFaults faults;
        faults.pairReplies = true;
        gateway_->setFaults(faults);
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPollFrame);
        // On its own, the poll reply is held back until a second reply can go with it.
        QVERIFY(client.quietFor(kQuietMs)); // held for its pair
        client.send(kMeasureFrame);
        const QByteArray both = kPollReplyOn + hex("01040600FA010403E8F804");
        // A single readOnce gets both replies, which shows they went out in one write.
        QCOMPARE(client.readOnce().toHex(), both.toHex());
    }

    void faultsApplyPerGatewayAtRunTime() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        GatewayFaults faults;
        // Faults changed on a running gateway apply to the next frame on an open connection, so
        // code 06 comes back as 0x83 06.
        faults.exceptionCode = 0x06;
        gateway_->setFaults(faults);
        client.send(kPollFrame);
        QCOMPARE(client.read(5).toHex(), modbus::withCrc(hex("018306")).toHex());
        gateway_->setFaults({});
        client.send(kPollFrame);
        QCOMPARE(client.read(15).toHex(), kPollReplyOn.toHex());
    }

    void startErrors() {
        splitac::platform::Error error;
        // Calling start on a running gateway fails with AlreadyRunning and returns 0.
        QCOMPARE(gateway_->start(QHostAddress(QHostAddress::LocalHost), 0, &error), quint16(0));
        QCOMPARE(error.domain(), SimulatedGateway::ErrorDomain);
        QCOMPARE(error.code(), qint64(SimulatedGateway::AlreadyRunning));

        SimulatedGateway second;
        // A second gateway asked for the port already taken fails with ListenFailed and does not
        // run.
        QCOMPARE(second.start(QHostAddress(QHostAddress::LocalHost), port_, &error), quint16(0));
        QCOMPARE(error.code(), qint64(SimulatedGateway::ListenFailed));
        QVERIFY(!error.localizedDescription().isEmpty());
        QVERIFY(!second.isRunning());
    }

    void stopAndStartAgainKeepsTheUnits() {
        GatewayClient client(port_);
        QVERIFY(client.waitConnected());
        client.send(kPowerOffFrame);
        QCOMPARE(client.read(8).size(), 8);
        // stop closes client connections and sets the port to 0, but keeps the units and their
        // registers.
        gateway_->stop();
        QVERIFY(!gateway_->isRunning());
        QCOMPARE(gateway_->port(), quint16(0));
        QVERIFY(client.socket().state() == QAbstractSocket::UnconnectedState ||
                client.socket().waitForDisconnected(5000));

        const quint16 port = gateway_->start();
        QVERIFY(port != 0);
        GatewayClient again(port);
        QVERIFY(again.waitConnected());
        again.send(kPollFrame);
        // Power is still 0 from the write made before the stop.
        QCOMPARE(pollRegisters(again.read(15)).value(0, 99), quint16(0));
    }

    void connectionsAreCountedAndForgotten() {
        {
            GatewayClient a(port_);
            GatewayClient b(port_);
            QVERIFY(a.waitConnected());
            QVERIFY(b.waitConnected());
            QTRY_COMPARE(gateway_->connectionCount(), 2);
        }
        QTRY_COMPARE(gateway_->connectionCount(), 0);
        QCOMPARE(gateway_->statistics().connectionsAccepted, 2);
    }

    void servesWhileTheMainLoopSpins() {
        // The same exchange without blocking waits: QTRY_* spins the test thread's event loop.
        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(kPollFrame);
        QTRY_COMPARE(received.toHex(), kPollReplyOn.toHex());
    }

private:
    // Created and started by init for each test, and destroyed by cleanup.
    std::unique_ptr<SimulatedGateway> gateway_;
    // The port init's start returned, which is the one the gateway listens on.
    quint16 port_ = 0;
};

QTEST_GUILESS_MAIN(TestSimulatedGateway)
#include "tst_SimulatedGateway.moc"
