/*
 * Tests ControlSession, which sends orders for one unit through a gateway after getting each
 * frame's checksum from the service, keeps waiting orders in a queue, polls state, and confirms
 * commands against the state it reads, reporting through signals. Rig builds on UnitRig: one unit
 * behind a simulated gateway, the checksum service behind a front that can hold, release or
 * replace answers, and a session whose poll interval is an hour so only getState() polls. The
 * tests drive orders and polls, inject gateway or service faults, and check what leaves, in which
 * order, and which signals and counters follow.
 */
#include "checksum/ChecksumService.h"
#include "control/ControlSession.h"
#include "control/OrderCatalogue.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Registers.h"
#include "net/async_socket/AsyncSocket.h"
#include "net/async_socket/AsyncSocketError.h"
#include "platform/url_session/URLError.h"
#include "registry/Device.h"
#include "support/UnitRig.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace splitac;
using namespace std::chrono_literals;
using control::ControlSession;
using control::OrderCatalogue;
using tools::gateway::GatewayFaults;
using tools::gateway::UnitAddress;
using tools::gateway::UnitRegisters;

namespace {

const QString EUI = testing::UnitRig::EUI;

// One unit behind the in-process gateway and the checksum service behind its front, and a session
// for the unit. The session polls only when a test calls getState(), and a reply is missing after
// 500 ms.
class Rig : public testing::UnitRig {
public:
    // With gatewayUp false the unit starts without a gateway listening, so connects fail until
    // startGateway() is called.
    explicit Rig(bool gatewayUp = true) {
        startUnit({}, gatewayUp);
        session_ = makeSession();
        // An hour never passes within a test, so every poll comes from a getState() call.
        session_->setPollInterval(1h);
        session_->setReplyTimeout(500ms);
    }

    ControlSession &session() { return *session_; }

private:
    std::unique_ptr<ControlSession> session_;
};

// The value the checksum front receives for an order and the request the gateway logs, compared
// against both.
QString stationAnd(const QString &order) {
    return testing::UnitRig::stationAnd(order);
}

} // namespace

class TestControlSession : public QObject {
    Q_OBJECT
private slots:
    void framesLeaveInTheOrderGivenWhateverOrderTheServiceAnswersIn() {
        Rig rig;
        // The front keeps back the answer for the first order's value until released.
        rig.front().hold(stationAnd(OrderCatalogue::PowerOff));
        const QStringList orders{OrderCatalogue::PowerOff, OrderCatalogue::PowerOn,
                                 OrderCatalogue::ModeHeatingOrder, OrderCatalogue::PowerOff,
                                 OrderCatalogue::ModeCoolingOrder};
        for (const QString &order : orders)
            rig.session().orderOperationWithOrderTag(order);
        // Only the first is asked for while its answer is held back.
        QTRY_COMPARE(rig.front().waiting(), 1);
        QCOMPARE(rig.front().values(), QStringList{stationAnd(OrderCatalogue::PowerOff)});
        // All five still wait, so the session asks the service for one at a time and keeps the
        // rest queued.
        QCOMPARE(rig.session().waitingOrders(), 5);
        rig.front().release(stationAnd(OrderCatalogue::PowerOff));
        // After release, commands reach the unit in the order given.
        QTRY_COMPARE(rig.commandsReceived(), orders);
        QTRY_VERIFY(rig.session().unconfirmedCommands().isEmpty());
        // The last two orders, PowerOff then cooling, leave power 0 and mode Cooling.
        QCOMPARE(rig.registers().power, quint16(0));
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Cooling));
    }

    void pollsDoNotPileUpBehindASlowServiceWhileCommandsAreKept() {
        Rig rig;
        rig.front().holdAll(true);
        // Five polls while the service holds every answer; all but the first find one waiting and
        // are not queued.
        for (int i = 0; i < 5; ++i)
            rig.session().getState();
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        rig.session().getState();
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(rig.front().waiting(), 1);
        // The poll in flight and both commands: every later poll found one waiting.
        QCOMPARE(rig.session().waitingOrders(), 3);
        rig.front().holdAll(false);
        // Both commands still go out, in order, once answers are let through.
        QTRY_COMPARE(rig.commandsReceived(),
                     (QStringList{OrderCatalogue::PowerOff, OrderCatalogue::PowerOn}));
        QTRY_COMPARE(rig.session().waitingOrders(), 0);
    }

    void aFrameIsSentWhenWrittenAndAFailedConnectSendsNothing() {
        Rig down(false);
        QSignalSpy sentDown(&down.session(), &ControlSession::frameSent);
        QSignalSpy failed(&down.session(), &ControlSession::connectFailed);
        down.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(failed.size(), 1);
        // A failed connect sends no frame.
        QCOMPARE(sentDown.size(), 0);

        Rig up;
        QSignalSpy sent(&up.session(), &ControlSession::frameSent);
        up.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(sent.size(), 1);
        // 480A: the Modbus CRC-16 of 01 06 00 00 00 01, low byte first.
        QCOMPARE(sent.first().first().toString(), QStringLiteral("FD1108") + EUI +
                                                      stationAnd(OrderCatalogue::PowerOn) +
                                                      QStringLiteral("480A"));
    }

    void ordersGivenWhileConnectingWaitOnTheSameConnection() {
        Rig rig;
        QSignalSpy sent(&rig.session(), &ControlSession::frameSent);
        // Starts connecting; the three orders below arrive before it completes.
        rig.session().connectServers();
        // While the connection is being set up, three orders come.
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::ModeDryingOrder);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(sent.size(), 3);
        QTRY_COMPARE(rig.commandsReceived(),
                     (QStringList{OrderCatalogue::PowerOff, OrderCatalogue::ModeDryingOrder,
                                  OrderCatalogue::PowerOn}));
        // One accepted connection: the orders waited on it instead of opening their own.
        QCOMPARE(rig.gateway().statistics().connectionsAccepted, 1);
    }

    // A command whose echo was lost is written again only when a state answer read after it shows
    // the unit does not hold it.
    void aCommandWhoseEchoWasLostWaitsForTheStateAnswer_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("the unit took it") << true;
        QTest::newRow("the unit did not") << false;
    }
    void aCommandWhoseEchoWasLostWaitsForTheStateAnswer() {
        QFETCH(bool, taken);
        Rig rig;
        GatewayFaults silent;
        // The gateway answers nothing, so the command's echo never comes.
        silent.silent = true;
        rig.gateway().setFaults(silent);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::ModeFanOnlyOrder);
        QTRY_COMPARE(rig.session().countError(), 1); // its echo never came
        // The silent gateway left the mode as it was.
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::Cooling));
        // Sets the register as if the write had been applied despite the lost echo.
        if (taken)
            rig.gateway().setRegister(rig.unit(), modbus::reg::Mode, modbus::mode::FanOnly);
        // Faults cleared and the request log emptied, so only what follows the poll is compared.
        rig.gateway().setFaults({});
        rig.gateway().clearReceivedRequests();
        rig.session().getState();
        // The poll goes alone; a command the answer shows not taken follows it at once.
        const QStringList expected =
            taken ? QStringList{stationAnd(OrderCatalogue::StatePoll)}
                  : QStringList{stationAnd(OrderCatalogue::StatePoll),
                                stationAnd(OrderCatalogue::ModeFanOnlyOrder)};
        // Either way the command ends confirmed: by the state read, or by the rewrite that follows
        // it.
        QTRY_VERIFY(rig.session().unconfirmedCommands().isEmpty());
        QTRY_COMPARE(rig.gateway().receivedRequests(), expected);
        QCOMPARE(rig.registers().mode, quint16(modbus::mode::FanOnly));
        // Confirmed: the next poll goes alone.
        rig.gateway().clearReceivedRequests();
        // With nothing left unconfirmed, no command follows the poll.
        rig.session().getState();
        QTRY_COMPARE(rig.gateway().receivedRequests(),
                     QStringList{stationAnd(OrderCatalogue::StatePoll)});
    }

    // A command that cannot be written waits for a connection only within its lifetime, and a
    // frame of it never goes out after that.
    void aCommandWaitsForAConnectionOnlyWithinItsLifetime() {
        Rig rig(false);
        // 1500 ms gives time for a second connect attempt before the command expires.
        rig.session().setCommandLifetime(1500ms);
        QSignalSpy ended(&rig.session(), &ControlSession::commandEnded);
        QSignalSpy failed(&rig.session(), &ControlSession::connectFailed);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        QTRY_COMPARE(failed.size(), 1);
        // The unsent command's remaining lifetime is counting down.
        QVERIFY(rig.session().unsentCommandLifetimeMs() > 0);
        rig.session().getState(); // tries again, in vain
        QTRY_VERIFY(failed.size() >= 2);
        QTRY_COMPARE(ended.size(), 1);
        const auto end = ended.first().first().value<control::CommandEnd>();
        QCOMPARE(end.order, OrderCatalogue::PowerOff);
        QCOMPARE(end.reason, control::CommandEnd::Reason::Expired);
        QCOMPARE(end.held, std::nullopt); // nothing was ever read from the unit
        // Nothing unsent is left once the command expired.
        QCOMPARE(rig.session().unsentCommandLifetimeMs(), 0);
        // With the gateway up, the poll works; the expired PowerOff never arrives and power stays
        // On.
        QVERIFY(rig.startGateway());
        QSignalSpy decoded(&rig.session(), &ControlSession::replyDecoded);
        rig.session().getState();
        QTRY_COMPARE(decoded.size(), 1);
        QVERIFY(rig.commandsReceived().isEmpty());
        QCOMPARE(rig.registers().power, quint16(modbus::power::On));
    }

    // The reply deadline counts from the frame's write, whatever trickles in after it.
    void aGatewayThatTricklesBytesLeavesTheFrameUnansweredAtItsDeadline() {
        QTcpServer trickling;
        QVERIFY(trickling.listen(QHostAddress::LocalHost, 0));
        QTimer drip;
        QList<QPointer<QTcpSocket>> peers;
        // The head of a state answer of 255 data bytes, then one byte at a time.
        QObject::connect(&trickling, &QTcpServer::newConnection, &trickling, [&] {
            while (QTcpSocket *peer = trickling.nextPendingConnection()) {
                peers << peer;
                // Written once on each new connection.
                peer->write(QByteArray::fromHex("0103FF"));
            }
        });
        // One byte every 300 ms, so bytes keep arriving after the 500 ms reply deadline.
        QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
            for (const QPointer<QTcpSocket> &peer : peers) {
                if (peer)
                    peer->write(QByteArray(1, '\x03'));
            }
        });
        drip.start(300);
        testing::UnitRig service;
        service.startUnit();
        // The session talks to the trickling server instead of the rig's gateway, with checksums
        // from the rig's service.
        ControlSession session(service.unitRecord(trickling.serverPort()), service.endpoint());
        session.setPollInterval(1h);
        session.setReplyTimeout(500ms);
        QSignalSpy sent(&session, &ControlSession::frameSent);
        session.getState();
        QTRY_COMPARE(sent.size(), 1);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE(session.countError(), 1);
        // A deadline reset by each byte would never end with a byte every 300 ms; 1500 ms leaves
        // slack over 500 ms.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        // The next order is not held up by the trickle either.
        session.orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(sent.size(), 2);
    }

    void aRefusedCommandIsToldAndNotSentAgain() {
        Rig rig;
        GatewayFaults refusing;
        // The gateway answers every request with exception code 3.
        refusing.exceptionCode = 3;
        rig.gateway().setFaults(refusing);
        QSignalSpy refused(&rig.session(), &ControlSession::commandRefused);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        QTRY_COMPARE(refused.size(), 1);
        // The refused write left power at 1.
        QCOMPARE(rig.registers().power, quint16(1));
        QCOMPARE(refused.first().first().toString(), OrderCatalogue::PowerOff);
        // A refused command is dropped, not kept for another write.
        QVERIFY(rig.session().unconfirmedCommands().isEmpty());
    }

    void leavingDropsEveryWaitingOrder() {
        Rig rig;
        rig.front().holdAll(true);
        QSignalSpy sent(&rig.session(), &ControlSession::frameSent);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        QTRY_COMPARE(rig.front().waiting(), 1);
        // Closing while the first order waits at the front; the count drops to 0 at once.
        rig.session().close();
        QCOMPARE(rig.session().waitingOrders(), 0);
        rig.front().holdAll(false);
        QTRY_COMPARE(rig.front().waiting(), 0);
        QTest::qWait(200); // the late answer has had its chance to send something
        QCOMPARE(sent.size(), 0);
        QVERIFY(rig.commandsReceived().isEmpty());
    }

    // Each body is no valid checksum; every row expects the InvalidAnswer reason.
    void aCommandWithoutAChecksumIsToldAndAPollCountsAsUnanswered_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("why");
        QTest::newRow("garbage") << QStringLiteral("<html>busy</html>")
                                 << int(ControlSession::NotSentReason::InvalidAnswer);
        QTest::newRow("five digits")
            << QStringLiteral("89CA0") << int(ControlSession::NotSentReason::InvalidAnswer);
        QTest::newRow("digits and a line end")
            << QStringLiteral("89CA\n") << int(ControlSession::NotSentReason::InvalidAnswer);
    }
    void aCommandWithoutAChecksumIsToldAndAPollCountsAsUnanswered() {
        QFETCH(QString, body);
        QFETCH(int, why);
        Rig rig;
        // The front answers every query with this body instead of the service's.
        rig.front().answerWith(body.toStdString());
        QSignalSpy notSent(&rig.session(), &ControlSession::commandNotSent);
        QSignalSpy offline(&rig.session(), &ControlSession::unitOffline);
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOff);
        QTRY_COMPARE(notSent.size(), 1);
        QCOMPARE(notSent.first().at(1).value<ControlSession::NotSentReason>(),
                 ControlSession::NotSentReason(why));
        // Each poll also gets no checksum and counts as unanswered; unitOffline fires at the third
        // only.
        for (int poll = 1; poll <= 3; ++poll) {
            rig.session().getState();
            QTRY_COMPARE(rig.session().countError(), poll);
            QCOMPARE(offline.size(), poll == 3 ? 1 : 0);
        }
        // Polls and repeats tell nothing more; the command is still wanted.
        QCOMPARE(notSent.size(), 1);
        QCOMPARE(rig.session().unconfirmedCommands(), QStringList{OrderCatalogue::PowerOff});
        // nullopt restores real answers; the next poll succeeds, the still-wanted PowerOff goes
        // out, and the error count resets.
        rig.front().answerWith(std::nullopt);
        rig.session().getState();
        QTRY_COMPARE(rig.registers().power, quint16(0));
        QTRY_COMPARE(rig.session().countError(), 0);
    }

    void aServiceThatNeverAnswersTimesOutAfterThreeSeconds() {
        Rig rig;
        // The service never answers, so only the request's time-out ends it.
        rig.front().holdAll(true);
        QSignalSpy notSent(&rig.session(), &ControlSession::commandNotSent);
        QSignalSpy failed(&rig.session(), &ControlSession::checksumServiceFailed);
        QElapsedTimer clock;
        clock.start();
        rig.session().orderOperationWithOrderTag(OrderCatalogue::PowerOn);
        // 15 s leaves room above the expected three-second time-out.
        QTRY_COMPARE_WITH_TIMEOUT(notSent.size(), 1, 15000);
        QCOMPARE(notSent.first().at(1).value<ControlSession::NotSentReason>(),
                 ControlSession::NotSentReason::ServiceUnreachable);
        // The failure carries the time-out's own text.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("The request timed out."));
        // Not at once: the request waited for its time-out (a coarse timer may fire a little
        // early).
        QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    }

    // Decisions read the error's domain and code, so a translated or reworded text changes none.
    void failuresAreRecognisedByCodeNotByText() {
        QTranslator english;
        // English texts are installed, so the real read time-out text would be the English one
        // used below.
        QVERIFY(english.load(QStringLiteral(":/i18n/splitac_en.qm")));
        QCoreApplication::installTranslator(&english);
        Rig rig;
        rig.session().connectServers();
        QTRY_VERIFY(rig.session().isConnected());
        net::AsyncSocket *socket = rig.session().clientSocket();
        const platform::Error madeUp = platform::Error::make(
            net::AsyncSocketErrorDomain, qint64(net::AsyncSocketError::ReadTimeoutError),
            QStringLiteral("Zeitüberschreitung beim Lesen"));
        // Called directly with the session's own socket, as the socket would report a disconnect.
        rig.session().onSocketWillDisconnectWithError(socket, madeUp);
        // The read time-out code counts as an unanswered reply despite its German text.
        QCOMPARE(rig.session().countError(), 1);
        const platform::Error sameTextOtherCode = platform::Error::make(
            net::AsyncSocketErrorDomain, qint64(net::AsyncSocketError::WriteTimeoutError),
            QStringLiteral("Read operation timed out"));
        rig.session().onSocketWillDisconnectWithError(socket, sameTextOtherCode);
        // The write time-out code is not counted, though its text is the English read time-out
        // text.
        QCOMPARE(rig.session().countError(), 1);
        QCoreApplication::removeTranslator(&english);
    }

    void offlineIsTheUrlErrorCode_data() {
        using url_session::URLError;
        QTest::addColumn<platform::Error>("error");
        QTest::addColumn<bool>("offline");
        // The endpoint's own offline text, used below with the wrong code or domain.
        const QString text = net::ChecksumEndpoint::OfflineDescription;
        // isOffline is true only for the URL error domain with the not-connected code, given
        // directly or as the wrapped underlying error.
        QTest::newRow("code, made-up text")
            << platform::Error::make(URLError::Domain, URLError::NotConnectedToInternet,
                                     QStringLiteral("Keine Verbindung"))
            << true;
        QTest::newRow("wrapped") << platform::Error::make(
                                        QStringLiteral("Wrapper"), 7, QStringLiteral("x"),
                                        URLError::make(URLError::NotConnectedToInternet))
                                 << true;
        // Matching text with another code is not offline.
        QTest::newRow("its text, another code")
            << platform::Error::make(URLError::Domain, URLError::CannotConnectToHost, text)
            << false;
        // The same code number under another domain is not offline.
        QTest::newRow("its text and code, another domain")
            << platform::Error::make(QStringLiteral("Other"), -1009, text) << false;
        // An empty error is not offline.
        QTest::newRow("no error") << platform::Error() << false;
    }
    void offlineIsTheUrlErrorCode() {
        QFETCH(platform::Error, error);
        QFETCH(bool, offline);
        QCOMPARE(net::ChecksumEndpoint::isOffline(error), offline);
    }
};

QTEST_GUILESS_MAIN(TestControlSession)
#include "tst_ControlSession.moc"
