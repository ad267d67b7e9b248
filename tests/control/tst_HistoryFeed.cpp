#include "control/HistoryFeed.h"
#include "history/HistoryStore.h"
#include "platform/DeferredCalls.h"
#include "registry/Device.h"

#include <QTemporaryDir>
#include <QTest>

using namespace splitac;
using control::HistoryFeed;
using control::ReplyEffects;
using history::HistoryStore;

namespace {

const QString EUI = QStringLiteral("0006F000A9730100");
const QString Station = QStringLiteral("01");

ReplyEffects stateAnswer() {
    ReplyEffects effects;
    effects.kind = ReplyEffects::Kind::StateAnswer;
    return effects;
}

registry::Device unit(bool on, quint64 mode = 4) {
    registry::Device device;
    device.setEUI(EUI);
    device.setStation(Station);
    device.setState(on ? 1 : 0);
    device.setModelIndex(mode);
    device.setSpeed(2);
    device.setTemp(24);
    return device;
}

} // namespace

// The panel's path into the history: the order of the rows and the repeats settled at once.
class tst_HistoryFeed : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<HistoryStore>(dir_->filePath(HistoryStore::FileName));
        QVERIFY(!store_->open());
        feed_.setStore(store_.get());
    }

    // An idle panel's polls repeat the unit's state: once it is stored, the repeats go out as
    // no deferred call at all, and add no row.
    void aRepeatOfTheStoredStateIsSettledAtOnce() {
        feed_.take(stateAnswer(), unit(true));
        QCOMPARE(platform::DeferredCalls::pendingCount(store_.get()), 1);
        QTRY_COMPARE(rows().size(), 1);
        QTRY_COMPARE(platform::DeferredCalls::pendingCount(store_.get()), 0);
        for (int poll = 0; poll < 3; ++poll) {
            feed_.take(stateAnswer(), unit(true));
            QCOMPARE(platform::DeferredCalls::pendingCount(store_.get()), 0);
        }
        QCOMPARE(rows().size(), 1);
        // A changed state is written, after the event loop's turn.
        feed_.take(stateAnswer(), unit(false));
        QCOMPARE(rows().size(), 1);
        QTRY_COMPARE(rows().size(), 2);
    }

    // Two answers read in one go: the unit switched off, then on again. The second repeats
    // the stored state, but the first one's write is still waiting and changes the last row:
    // the second is written after it.
    void aRepeatBehindAWaitingWriteKeepsItsPlace() {
        feed_.take(stateAnswer(), unit(true));
        QTRY_COMPARE(rows().size(), 1);
        feed_.take(stateAnswer(), unit(false));
        feed_.take(stateAnswer(), unit(true));
        QTRY_COMPARE(rows().size(), 3);
        const QList<history::StateChange> stored = rows();
        QCOMPARE(stored[1].power, false);
        QCOMPARE(stored[2].power, true);
    }

private:
    QList<history::StateChange> rows() {
        return store_->stateChanges(history::UnitKey::of(EUI, Station),
                                    QDateTime::currentDateTimeUtc().addSecs(-3600));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<HistoryStore> store_;
    HistoryFeed feed_;
};

QTEST_GUILESS_MAIN(tst_HistoryFeed)
#include "tst_HistoryFeed.moc"
