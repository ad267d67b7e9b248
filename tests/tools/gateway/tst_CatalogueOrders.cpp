// Every order of the app's catalogue, framed the way the app frames it with the checksum the
// service answers, is accepted and answered by the simulated gateway.

#include "GatewayClient.h"

#include "checksum/ChecksumService.h"
#include "control/Frame.h"
#include "control/OrderCatalogue.h"
#include "gateway/SimulatedGateway.h"

#include <QTest>

using splitac::control::Frame;
using splitac::control::OrderCatalogue;
using namespace splitac::tools;

class TestCatalogueOrders : public QObject {
    Q_OBJECT
private slots:
    void everyOrderIsAnswered() {
        const QString eui = QStringLiteral("0006F000A9730100");
        const QString station = QStringLiteral("01");
        gateway::SimulatedGateway gateway;
        QVERIFY(gateway.addUnit(*gateway::UnitAddress::fromText(eui, station)));
        // A port of 0 is taken as a failure to start.
        const quint16 port = gateway.start();
        QVERIFY(port != 0);
        GatewayClient client(port);
        QVERIFY(client.waitConnected());

        // All orders share one connection, so each reply is read to its full length before the
        // next frame goes out, keeping the replies aligned.
        for (const QString &order : OrderCatalogue::allOrders()) {
            const QString query = Frame::stationAndOrder(station, order);
            // The checksum comes from the service's answer code called directly, not over HTTP,
            // and its body text is what Frame::data frames with.
            const checksum::ChecksumAnswer answer = checksum::answerCrcQuery(query.toStdString());
            QCOMPARE(answer.status, 200);
            const std::optional<QByteArray> bytes =
                Frame::data(eui, query, QString::fromStdString(answer.body));
            QVERIFY2(bytes, qPrintable(order));
            client.send(*bytes);

            const int function = order.left(2).toInt(nullptr, 16);
            // The expected reply length follows the function code in the order's first two hex
            // digits: 0x03 gives 15 bytes, 0x04 gives 11, and any other gives 8.
            const qsizetype length = function == 0x03 ? 15 : function == 0x04 ? 11 : 8;
            const QByteArray reply = client.read(length);
            QVERIFY2(reply.size() == length, qPrintable(order));
            // A reply begins with the station 01 and then repeats the order's function code.
            QCOMPARE(reply.at(0), '\x01');
            QCOMPARE(int(static_cast<quint8>(reply.at(1))), function);
        }
        // One counted request per order and no bad-CRC frames mean every checksum the service gave
        // was accepted.
        QCOMPARE(gateway.statistics().requests, int(OrderCatalogue::allOrders().size()));
        QCOMPARE(gateway.statistics().badCrcFrames, 0);
    }

    void seedUnitEuiCannotBeFramed() {
        // Fifteen digits: neither a frame nor a gateway unit can be made from it.
        const QString eui = QStringLiteral("0006F000A973010");
        QVERIFY(!Frame::data(eui, QStringLiteral("010300000005"), QStringLiteral("85C9")));
        QVERIFY(!gateway::UnitAddress::fromText(eui, QStringLiteral("01")));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueOrders)
#include "tst_CatalogueOrders.moc"
