#pragma once

#include "control/ControlSession.h"
#include "control/UnitHistoryWriter.h"
#include "registry/Device.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace splitac::history {
class HistoryStore;
}

namespace splitac::agent {

// Watches one unit of the list for the agent: asks for its state and measurements every poll
// interval through its own control session, stores the state it learns into the device list (as
// splitac-ctl status does: a change of settings at once, new readings alone at most every
// ReadingsStoreInterval) and every answer into the history. A unit that leaves
// UnansweredBeforeSlowing polls in a row unanswered is polled at the slow interval until it
// answers again; both turns are logged once. While the app's panel has the unit open (its
// UnitPollLock is held), the watcher leaves the polls to the panel.
class UnitWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitWatcher)
public:
    static constexpr int UnansweredBeforeSlowing = 3;
    static constexpr std::chrono::milliseconds SlowPollInterval{5 * 60 * 1000};
    // New readings alone (settings unchanged) are stored into the list at most this often; the
    // history has every one.
    static constexpr std::chrono::milliseconds ReadingsStoreInterval{5 * 60 * 1000};

    // history may be null (no history kept); it must outlive the watcher otherwise.
    UnitWatcher(std::shared_ptr<registry::Device> unit, const net::ChecksumEndpoint &endpoint,
                QString defaultsFilePath, history::HistoryStore *history,
                QObject *parent = nullptr);
    ~UnitWatcher() override;

    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
    void setSlowPollInterval(std::chrono::milliseconds interval) { slowPollInterval_ = interval; }
    void setReadingsStoreInterval(std::chrono::milliseconds interval) {
        readingsStoreInterval_ = interval;
    }
    std::chrono::milliseconds currentPollInterval() const;

    // Polls now, then every interval.
    void start();
    // Polls within the normal interval even while slowed (a command was given to the session).
    void pollSoon();
    // Stops polling and closes the connection; orders on their way are given up.
    void stop();

    bool isSlowed() const { return slowed_; }
    bool isLeftToPanel() const { return leftToPanel_; }
    const std::shared_ptr<registry::Device> &unit() const { return session_.device(); }
    control::ControlSession &session() { return session_; }

signals:
    // The unit's state was stored into the list (error null) or could not be (error says why).
    void stateStored(const splitac::platform::Error &error);
    // A poll was due and left to the app's panel, which has the unit open.
    void pollLeftToPanel();
    // The unit went unanswered too long and is polled slowly now (true), or answers again (false).
    void slowedChanged(bool slowed);

private:
    void poll();
    void onReply(const control::ReplyEffects &effects);
    void setSlowed(bool slowed);
    QString unitText() const;

    control::ControlSession session_;
    control::UnitHistoryWriter historyWriter_;
    QString defaultsFilePath_;
    QString configFolder_;
    QTimer pollTimer_;
    std::chrono::milliseconds pollInterval_{60'000};
    std::chrono::milliseconds slowPollInterval_ = SlowPollInterval;
    bool pollWaiting_ = false; // the last poll has had no answer yet
    int unansweredPolls_ = 0;
    bool slowed_ = false;
    bool historyWarned_ = false;
    std::optional<registry::Device> lastStored_; // the record as this watcher last stored it
    QElapsedTimer sinceStored_;
    bool readingsStored_ = false; // a measurement answer's readings are in the list
    std::chrono::milliseconds readingsStoreInterval_ = ReadingsStoreInterval;
    bool leftToPanel_ = false; // the app's panel has the unit open: not polled here
};

} // namespace splitac::agent
