#include "control/OrderCatalogue.h"
#include "control/ReplyDecoder.h"
#include "control/UnconfirmedCommands.h"

#include <QTest>

using namespace splitac;
using control::OrderCatalogue;
using control::ReplyEffects;
using control::UnconfirmedCommands;

namespace {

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

} // namespace

class TestUnconfirmedCommands : public QObject {
    Q_OBJECT
private slots:
    void whatConfirmsACommand_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<quint64>("given");
        QTest::addColumn<ReplyEffects>("answer");
        QTest::addColumn<quint64>("answered");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("its echo") << OrderCatalogue::PowerOn << 5ULL << echo("01060000000189ca")
                                  << 5ULL << true;
        QTest::newRow("an echo of another value")
            << OrderCatalogue::PowerOn << 5ULL << echo("010600000000abcd") << 5ULL << false;
        QTest::newRow("an echo of another register")
            << OrderCatalogue::PowerOn << 5ULL << echo("010600010001abcd") << 5ULL << false;
        QTest::newRow("the same value echoed for an older frame")
            << OrderCatalogue::PowerOn << 5ULL << echo("01060000000189ca") << 4ULL << false;
        QTest::newRow("a later state answer holding it")
            << OrderCatalogue::ModeCoolingOrder << 5ULL << StateOnCooling << 6ULL << true;
        QTest::newRow("a state answer to a poll sent before it")
            << OrderCatalogue::ModeCoolingOrder << 5ULL << StateOnCooling << 3ULL << false;
        QTest::newRow("a state answer holding another value")
            << OrderCatalogue::ModeHeatingOrder << 5ULL << StateOnCooling << 6ULL << false;
        QTest::newRow("a state answer cut short")
            << QStringLiteral("0600030018") << 5ULL
            << reply(ReplyEffects::Kind::StateAnswer, "01030a00010004") << 6ULL << false;
        QTest::newRow("a measurement answer")
            << OrderCatalogue::PowerOn << 5ULL
            << reply(ReplyEffects::Kind::MeasurementAnswer, "0104060001000100010000") << 6ULL
            << false;
    }
    void whatConfirmsACommand() {
        QFETCH(QString, order);
        QFETCH(quint64, given);
        QFETCH(ReplyEffects, answer);
        QFETCH(quint64, answered);
        QFETCH(bool, confirmed);
        UnconfirmedCommands commands;
        commands.want(order, given);
        commands.confirm(answer, answered);
        QCOMPARE(commands.contains(order), !confirmed);
    }

    void aNewerCommandForTheSameRegisterReplacesTheOlder() {
        UnconfirmedCommands commands;
        commands.want(OrderCatalogue::ModeAutomaticOrder, 1);
        commands.want(OrderCatalogue::PowerOn, 2);
        commands.want(OrderCatalogue::ModeHeatingOrder, 3);
        commands.want(OrderCatalogue::StatePoll, 4); // a read is never a command
        QCOMPARE(commands.orders(),
                 (QStringList{OrderCatalogue::PowerOn, OrderCatalogue::ModeHeatingOrder}));
        // The older mode's echo stands for nothing that is still wanted.
        commands.confirm(echo("0106000100000000"), 5);
        QVERIFY(commands.contains(OrderCatalogue::ModeHeatingOrder));
        commands.drop(OrderCatalogue::ModeAutomaticOrder);
        QCOMPARE(commands.orders().size(), 2);
        commands.drop(OrderCatalogue::PowerOn);
        QCOMPARE(commands.orders(), QStringList{OrderCatalogue::ModeHeatingOrder});
    }
};

QTEST_GUILESS_MAIN(TestUnconfirmedCommands)
#include "tst_UnconfirmedCommands.moc"
