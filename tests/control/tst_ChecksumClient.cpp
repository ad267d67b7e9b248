/*
 * Tests ChecksumClient, which asks an HTTP checksum service for the checksum of a
 * station-and-order value and hands a finished frame or a failure to steps set on it. clientFor
 * wires the send, offline and failure steps to one shared Handed record, so each test counts what
 * came out once the asynchronous request ends; QTRY_ macros run the event loop until then.
 * Requests go to the real ChecksumService or to ChecksumStub, whose status, content type and body
 * a test sets. The answer must be exactly four hexadecimal digits, and results reach the caller
 * only while the context object passed with the order still lives.
 */
#include "checksum/ChecksumService.h"
#include "control/ChecksumClient.h"
#include "net/http/Notification.h"
#include "net/http/NotificationCenter.h"
#include "platform/url_session/URLSessionDataTask.h"
#include "support/ChecksumStub.h"

#include <QSignalSpy>
#include <QTest>

using namespace splitac;
using control::ChecksumClient;
using testing::ChecksumStub;

namespace {

// Used in every frame and compared as text only.
const QString EUI = QStringLiteral("0006F000A9730100");

// Records what the client hands over.
struct Handed {
    QList<ChecksumClient::OutgoingFrame> frames;
    int offline = 0;
    QStringList failures;
};

// Each url passed must be one fromString accepts, since its result is dereferenced.
ChecksumClient clientFor(const QString &url, const std::shared_ptr<Handed> &handed) {
    ChecksumClient client(*net::ChecksumEndpoint::fromString(url));
    client.setSendStep(
        [handed](const ChecksumClient::OutgoingFrame &frame) { handed->frames << frame; });
    client.setOfflineStep([handed] { ++handed->offline; });
    client.setFailureStep([handed](const platform::Error &error) {
        handed->failures << error.localizedDescription();
    });
    return client;
}

} // namespace

class TestChecksumClient : public QObject {
    Q_OBJECT
private slots:
    void theRealServiceChecksumCompletesTheFrame() {
        tools::checksum::ChecksumService service;
        platform::Error error;
        // Port 0 lets the system pick a free port; start returns the bound port, or 0 with the
        // error filled in.
        QVERIFY2(service.start(QStringLiteral("127.0.0.1"), 0, &error) != 0,
                 qPrintable(error.localizedDescription()));
        auto handed = std::make_shared<Handed>();
        // Passed with each order; results are handed over only while it lives, as the gone-context
        // case below shows.
        QObject context;
        ChecksumClient client =
            clientFor(QStringLiteral("http://127.0.0.1:%1").arg(service.port()), handed);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), QStringLiteral("0300000005"),
                                          &context);
        QTRY_COMPARE(handed->frames.size(), 1);
        const ChecksumClient::OutgoingFrame &frame = handed->frames.first();
        // Station then order, joined: "01" + "0300000005" gives "010300000005".
        QCOMPARE(frame.stationAndOrder, QStringLiteral("010300000005"));
        QCOMPARE(frame.checksum, QStringLiteral("85C9"));
        // The text is the "FD1108" head, the EUI, station and order, then the checksum, in that
        // order.
        QCOMPARE(frame.text, QStringLiteral("FD1108") + EUI + QStringLiteral("01030000000585C9"));
        QVERIFY(frame.data);
        // data holds the same bytes the text spells, so its upper-case hex equals the text.
        QCOMPARE(frame.data->toHex().toUpper(), frame.text.toLatin1());
        QCOMPARE(handed->offline, 0);
    }

    void theQueryCarriesStationAndOrderAsOneValue() {
        ChecksumStub stub;
        auto handed = std::make_shared<Handed>();
        QObject context;
        ChecksumClient client = clientFor(stub.url(), handed);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), QStringLiteral("0300000005"),
                                          &context);
        // A stored station with URL characters stays inside the one query value.
        client.orderOperationWithOrderTag(EUI, QStringLiteral("0&x=1#"),
                                          QStringLiteral("0600000001"), &context);
        // Both answers must arrive; their order is not fixed, so the received values are sorted
        // before comparing.
        QTRY_COMPARE(handed->frames.size(), 2);
        QStringList values = stub.values();
        values.sort();
        QCOMPARE(values,
                 (QStringList{QStringLiteral("0&x=1#0600000001"), QStringLiteral("010300000005")}));
        // '&' sorts before '1', so last() is the plain value: 2 station characters plus 10 order
        // characters make 12.
        QCOMPARE(values.last().size(), 12);
    }

    // Each body breaks the four-hex-digit rule in its own way; the line-end row shows the answer
    // is not trimmed.
    void anAnswerThatIsNotFourHexDigitsIsAFailure_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("blank inside") << QByteArray("85 C9");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\x41\x42");
        QTest::newRow("three digits") << QByteArray("85C");
        QTest::newRow("five digits") << QByteArray("85C90");
        QTest::newRow("line end after") << QByteArray("85C9\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a page") << QByteArray("<html>maintenance</html>");
    }
    void anAnswerThatIsNotFourHexDigitsIsAFailure() {
        QFETCH(QByteArray, body);
        // A 200 answer with text/plain, so only the body can be at fault.
        ChecksumStub stub({200, "text/plain", body.toStdString(), false});
        auto handed = std::make_shared<Handed>();
        QObject context;
        ChecksumClient client = clientFor(stub.url(), handed);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), QStringLiteral("0300000005"),
                                          &context);
        QTRY_COMPARE(handed->failures.size(), 1);
        QVERIFY2(handed->failures.first().contains(QStringLiteral("not four hexadecimal digits")),
                 qPrintable(handed->failures.first()));
        // A failed answer hands over no frame.
        QVERIFY(handed->frames.isEmpty());
    }

    void lowerCaseDigitsAreAChecksum() {
        // Lower-case digits pass the check and still give a frame.
        ChecksumStub stub({200, "text/plain", "85c9", false});
        auto handed = std::make_shared<Handed>();
        QObject context;
        ChecksumClient client = clientFor(stub.url(), handed);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), QStringLiteral("0300000005"),
                                          &context);
        QTRY_COMPARE(handed->frames.size(), 1);
        QVERIFY(handed->frames.first().data);
    }

    void otherFailuresDropTheOrderAndReachTheFailureStepAndAGoneContextHearsNothing() {
        ChecksumStub rejected({404, "text/plain", "85C9", false});
        ChecksumStub wrongType({200, "image/png", "85C9", false});
        ChecksumStub answering;
        auto handed = std::make_shared<Handed>();
        QObject context;
        // Each client goes out of scope at the end of its iteration, yet both failures still reach
        // handed, as the count of two below shows.
        for (ChecksumStub *stub : {&rejected, &wrongType}) {
            ChecksumClient client = clientFor(stub->url(), handed);
            client.orderOperationWithOrderTag(EUI, QStringLiteral("01"),
                                              QStringLiteral("0300000005"), &context);
        }
        {
            // Destroyed at the block's end, before the answer; its query still reaches the stub,
            // counted among the three below, but no frame is handed for it.
            auto gone = std::make_unique<QObject>();
            ChecksumClient client = clientFor(answering.url(), handed);
            client.orderOperationWithOrderTag(EUI, QStringLiteral("01"),
                                              QStringLiteral("0300000005"), gone.get());
        }
        // A last order that does arrive marks the end: the ones before it have completed too.
        ChecksumClient client = clientFor(answering.url(), handed);
        // Waits until all three earlier queries arrived, so the last order can mark that every
        // earlier result has been delivered.
        QTRY_COMPARE(
            rejected.values().size() + wrongType.values().size() + answering.values().size(), 3);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("02"), QStringLiteral("0300000005"),
                                          &context);
        // The single frame is the last order's, with station 02; the one whose context was gone
        // handed none.
        QTRY_COMPARE(handed->frames.size(), 1);
        QCOMPARE(handed->frames.first().stationAndOrder, QStringLiteral("020300000005"));
        QCOMPARE(handed->offline, 0);
        // The rejected status and the wrong content type, each with its reason.
        QCOMPARE(handed->failures.size(), 2);
        // Sorted and joined only for one message; the 404 in it shows the status reaches the
        // failure text.
        handed->failures.sort();
        QVERIFY2(handed->failures.join(u'|').contains(QStringLiteral("404")),
                 qPrintable(handed->failures.join(u'|')));
    }

    void theOrdersOfAClientShareOneSessionManager() {
        tools::checksum::ChecksumService service;
        QVERIFY(service.start(QStringLiteral("127.0.0.1"), 0) != 0);
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
        // Each task is marked with the session manager that made it.
        QStringList managers;
        QObject watch;
        // Each resumed data task is posted on the default center; its taskDescription names the
        // session manager that made it.
        QObject::connect(net::NotificationCenter::defaultCenter(), &net::NotificationCenter::posted,
                         &watch, [&managers](const net::Notification &notification) {
                             if (notification.name == net::TaskDidResumeNotification)
                                 managers << notification.object
                                                 .value<url_session::URLSessionDataTaskPtr>()
                                                 ->taskDescription();
                         });
        auto handed = std::make_shared<Handed>();
        QObject context;
        ChecksumClient client = clientFor(url, handed);
        for (const QString &order : {QStringLiteral("0300000005"), QStringLiteral("0600000001"),
                                     QStringLiteral("04000D0003")})
            client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), order, &context);
        QTRY_COMPARE(handed->frames.size(), 3);
        QTRY_COMPARE(managers.size(), 3);
        // All three tasks of one client carry the first description, so they came from one
        // manager.
        QCOMPARE(managers.count(managers.first()), 3);

        // Another client asks through a manager of its own.
        ChecksumClient other = clientFor(url, handed);
        other.orderOperationWithOrderTag(EUI, QStringLiteral("02"), QStringLiteral("0300000005"),
                                         &context);
        QTRY_COMPARE(handed->frames.size(), 4);
        QTRY_COMPARE(managers.size(), 4);
        // The second client's task carries another description, so it used a manager of its own.
        QVERIFY(managers.last() != managers.first());
    }

    void aClosedServicePortReachesTheFailureStep() {
        quint16 port = 0;
        {
            tools::checksum::ChecksumService service;
            port = service.start(QStringLiteral("127.0.0.1"), 0);
            QVERIFY(port != 0);
        } // stopped: nothing listens there now
        auto handed = std::make_shared<Handed>();
        QObject context;
        ChecksumClient client = clientFor(QStringLiteral("http://127.0.0.1:%1").arg(port), handed);
        client.orderOperationWithOrderTag(EUI, QStringLiteral("01"), QStringLiteral("0300000005"),
                                          &context);
        QTRY_COMPARE(handed->failures.size(), 1);
        // A refused connection is a failure with its own text, not an offline notice.
        QCOMPARE(handed->failures.first(), QStringLiteral("Could not connect to the server."));
        QVERIFY(handed->frames.isEmpty());
        QCOMPARE(handed->offline, 0);
    }
};

QTEST_GUILESS_MAIN(TestChecksumClient)
#include "tst_ChecksumClient.moc"
