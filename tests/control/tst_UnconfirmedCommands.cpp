/*
 * Checks UnconfirmedCommands, which keeps write orders until a reply shows whether the unit took
 * them. want records an order with the number of the frame that gave it and a deadline. confirm
 * weighs a reply, its frame number and its order against what is wanted, and reports KeptOther or
 * NotTaken ends. noteWritten, ordersToSend and expire drive rewriting and lifetimes. A reply from
 * a frame older than the command counts for nothing. A newer command for a register replaces the
 * older one.
 */
#include "control/OrderCatalogue.h"
#include "control/ReplyDecoder.h"
#include "control/UnconfirmedCommands.h"
#include "modbus/Registers.h"

#include <QTest>

using namespace splitac;
using namespace std::chrono_literals;
using control::CommandEnd;
using control::OrderCatalogue;
using control::ReplyEffects;
using control::UnconfirmedCommands;

namespace {

// Only the kind and the reply text, in lower-case hex, are filled in.
ReplyEffects reply(ReplyEffects::Kind kind, const char *text) {
    ReplyEffects effects;
    effects.kind = kind;
    effects.text = QString::fromLatin1(text);
    return effects;
}

ReplyEffects echo(const char *text) {
    return reply(ReplyEffects::Kind::WriteEcho, text);
}

// Power on, mode 4 (cooling), speed 2, 26 degrees.
const ReplyEffects StateOnCooling =
    reply(ReplyEffects::Kind::StateAnswer, "01030a000100040002001a0000abcd");

// A one-minute deadline that does not run out during a test.
QDeadlineTimer aMinute() {
    return QDeadlineTimer(60s);
}

} // namespace

class TestUnconfirmedCommands : public QObject {
    Q_OBJECT
private slots:
    void whatAReplyDoesToACommand_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<quint64>("given");
        QTest::addColumn<ReplyEffects>("answer");
        QTest::addColumn<quint64>("answered");
        QTest::addColumn<QString>("answeredOrder");
        // "confirmed", "wanted" or "kept other"
        QTest::addColumn<QString>("outcome");
        const QString confirmed = QStringLiteral("confirmed");
        const QString wanted = QStringLiteral("wanted");
        const QString keptOther = QStringLiteral("kept other");
        const QString on = OrderCatalogue::PowerOn;
        // 01 06 0000 0001 echoes value 1 to register 0 for frame 5, which gave PowerOn, so the
        // command is confirmed.
        QTest::newRow("its echo") << on << 5ULL << echo("01060000000189ca") << 5ULL << on
                                  << confirmed;
        // The unit echoed 0 for the PowerOn frame itself, so it kept another value. The command
        // ends as KeptOther with 0 held.
        QTest::newRow("another value echoed for its own frame")
            << on << 5ULL << echo("010600000000abcd") << 5ULL << on << keptOther;
        // 30 degrees (0x1E) was written, but the echo of that order shows 28 (0x1C). That is
        // KeptOther with 28 held.
        QTest::newRow("a clamped set temperature echoed")
            << QStringLiteral("060003001E") << 5ULL << echo("01060003001cabcd") << 7ULL
            << QStringLiteral("060003001E") << keptOther;
        // The echo belongs to frame 6, whose order was PowerOff, so it says nothing about PowerOn,
        // which stays wanted.
        QTest::newRow("another value echoed for another frame")
            << on << 5ULL << echo("010600000000abcd") << 6ULL << OrderCatalogue::PowerOff << wanted;
        QTest::newRow("an echo of another register")
            << on << 5ULL << echo("010600010001abcd") << 5ULL << on << wanted;
        // Frame 4 was sent before the command's frame 5, so even a matching echo does not confirm
        // it.
        QTest::newRow("the same value echoed for an older frame")
            << on << 5ULL << echo("01060000000189ca") << 4ULL << on << wanted;
        // Poll frame 6 came after frame 5, and its answer holds mode 4, cooling, so the command is
        // confirmed.
        QTest::newRow("a later state answer holding it")
            << OrderCatalogue::ModeCoolingOrder << 5ULL << StateOnCooling << 6ULL
            << OrderCatalogue::StatePoll << confirmed;
        QTest::newRow("a state answer to a poll sent before it")
            << OrderCatalogue::ModeCoolingOrder << 5ULL << StateOnCooling << 3ULL
            << OrderCatalogue::StatePoll << wanted;
        // The unit holds cooling, not heating. Since noteWritten was never called, the command
        // stays wanted instead of ending.
        QTest::newRow("a state answer holding another value, before any write")
            << OrderCatalogue::ModeHeatingOrder << 5ULL << StateOnCooling << 6ULL
            << OrderCatalogue::StatePoll << wanted;
        // The 14-digit answer ends before register 3, so it cannot show the set temperature.
        QTest::newRow("a state answer cut short")
            << QStringLiteral("0600030018") << 5ULL
            << reply(ReplyEffects::Kind::StateAnswer, "01030a00010004") << 6ULL
            << OrderCatalogue::StatePoll << wanted;
        // A measurement answer holds no written registers, so the command stays wanted.
        QTest::newRow("a measurement answer")
            << on << 5ULL << reply(ReplyEffects::Kind::MeasurementAnswer, "0104060001000100010000")
            << 6ULL << OrderCatalogue::MeasurementPoll << wanted;
    }
    void whatAReplyDoesToACommand() {
        QFETCH(QString, order);
        QFETCH(quint64, given);
        QFETCH(ReplyEffects, answer);
        QFETCH(quint64, answered);
        QFETCH(QString, answeredOrder);
        QFETCH(QString, outcome);
        UnconfirmedCommands commands;
        commands.want(order, given, aMinute());
        const QList<CommandEnd> ended = commands.confirm(answer, answered, answeredOrder);
        // Only the "wanted" rows leave the order in place. A confirmed order and a kept-other
        // order are both removed.
        QCOMPARE(commands.contains(order), outcome == QStringLiteral("wanted"));
        QCOMPARE(ended.size(), outcome == QStringLiteral("kept other") ? 1 : 0);
        if (!ended.isEmpty()) {
            QCOMPARE(ended.first().reason, CommandEnd::Reason::KeptOther);
            QCOMPARE(ended.first().order, order);
            // What the unit answered is what it holds.
            QCOMPARE(ended.first().held,
                     std::optional<quint16>(answer.text.mid(8, 4).toUShort(nullptr, 16)));
        }
    }

    void aNewerCommandForTheSameRegisterReplacesTheOlder() {
        UnconfirmedCommands commands;
        commands.want(OrderCatalogue::ModeAutomaticOrder, 1, aMinute());
        commands.want(OrderCatalogue::PowerOn, 2, aMinute());
        commands.want(OrderCatalogue::ModeHeatingOrder, 3, aMinute());
        commands.want(OrderCatalogue::StatePoll, 4, aMinute()); // a read is never a command
        // ModeHeatingOrder replaced ModeAutomaticOrder, as both write register 1. PowerOn, on
        // register 0, is kept.
        QCOMPARE(commands.orders(),
                 (QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeHeatingOrder}));
        // The older mode's echo stands for nothing that is still wanted.
        QVERIFY(commands.confirm(echo("0106000100000000"), 1, OrderCatalogue::ModeAutomaticOrder)
                    .isEmpty());
        QVERIFY(commands.contains(OrderCatalogue::ModeHeatingOrder));
        // Dropping an order that is no longer held changes nothing.
        commands.drop(OrderCatalogue::ModeAutomaticOrder);
        QCOMPARE(commands.orders().size(), 2);
        commands.drop(OrderCatalogue::PowerOn);
        QCOMPARE(commands.orders(), QStringList{OrderCatalogue::ModeHeatingOrder});
    }

    // Written again only after a state answer read after the write shows it did not take, and
    // at most three writes in all.
    void aCommandTheUnitDoesNotHoldIsWrittenAtMostThreeTimes() {
        const QString heat = OrderCatalogue::ModeHeatingOrder;
        UnconfirmedCommands commands;
        commands.want(heat, 10, aMinute());
        QCOMPARE(commands.ordersToSend(), QStringList{heat}); // never written yet
        quint64 frame = 10;
        // Each round writes at frame f, sends a poll answer from f - 1, which is ignored, then one
        // from f + 1 showing cooling.
        for (int write = 1; write <= UnconfirmedCommands::MostWrites; ++write) {
            commands.noteWritten(heat, frame);
            QVERIFY(commands.ordersToSend().isEmpty());
            // A state answer to a poll given before this write says nothing about it.
            QVERIFY(
                commands.confirm(StateOnCooling, frame - 1, OrderCatalogue::StatePoll).isEmpty());
            QVERIFY(commands.ordersToSend().isEmpty());
            const QList<CommandEnd> ended =
                commands.confirm(StateOnCooling, frame + 1, OrderCatalogue::StatePoll);
            if (write < UnconfirmedCommands::MostWrites) {
                QVERIFY(ended.isEmpty());
                QCOMPARE(commands.ordersToSend(), QStringList{heat});
            } else {
                // After the last write the command ends as NotTaken, with the mode register and
                // the cooling value the unit held.
                QCOMPARE(ended,
                         (QList<CommandEnd>{{heat, CommandEnd::Reason::NotTaken, modbus::reg::Mode,
                                             quint16(modbus::mode::Cooling)}}));
                QVERIFY(commands.isEmpty());
            }
            // Frames advance by two, so the next write comes after this round's poll answer.
            frame += 2;
        }
        // Ended: a later answer holding something else changes nothing.
        QVERIFY(commands.confirm(StateOnCooling, frame + 1, OrderCatalogue::StatePoll).isEmpty());
        QVERIFY(commands.ordersToSend().isEmpty());
    }

    void aCommandEndsWithItsLifetime() {
        UnconfirmedCommands commands;
        commands.want(OrderCatalogue::PowerOff, 1, QDeadlineTimer(0));
        commands.want(OrderCatalogue::ModeHeatingOrder, 2, QDeadlineTimer(0));
        commands.want(OrderCatalogue::SpeedHighOrder, 3, aMinute());
        // The unit was read before the lifetimes ended: the power it holds is known.
        commands.confirm(StateOnCooling, 0, OrderCatalogue::StatePoll);
        // nextExpiry gives the earliest deadline, and the zero deadlines have already passed.
        QVERIFY(commands.nextExpiry()->hasExpired());
        // An ended command is never sent.
        QCOMPARE(commands.ordersToSend(), QStringList{OrderCatalogue::SpeedHighOrder});
        const QList<CommandEnd> ended = commands.expire();
        QCOMPARE(ended.size(), 2);
        // The power held is On, taken from the state answer read before the lifetime ended.
        QCOMPARE(ended.at(0), (CommandEnd{OrderCatalogue::PowerOff, CommandEnd::Reason::Expired,
                                          modbus::reg::Power, quint16(modbus::power::On)}));
        QCOMPARE(ended.at(1).held, std::optional<quint16>(quint16(modbus::mode::Cooling)));
        QCOMPARE(commands.orders(), QStringList{OrderCatalogue::SpeedHighOrder});
        // The speed command, still unsent with a one-minute lifetime, has more than 50 seconds
        // left.
        QVERIFY(commands.longestUnsentLifetimeMs() > 50'000);
        // A command ends only once, so a second expire finds nothing.
        QVERIFY(commands.expire().isEmpty());
    }

    void whatTheUnitHoldsIsUnknownUntilRead() {
        UnconfirmedCommands commands;
        commands.want(OrderCatalogue::PowerOn, 1, QDeadlineTimer(0));
        const QList<CommandEnd> ended = commands.expire();
        QCOMPARE(ended.size(), 1);
        // No state answer was read, so what the unit holds is unknown.
        QCOMPARE(ended.first().held, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestUnconfirmedCommands)
#include "tst_UnconfirmedCommands.moc"
