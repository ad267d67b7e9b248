#include "agent/UnitWatcher.h"

#include "control/UnitPollLock.h"
#include "history/HistoryStore.h"
#include "registry/Device.h"
#include "registry/StoredDeviceState.h"

#include <QFileInfo>

#include <algorithm>

namespace splitac::agent {

UnitWatcher::UnitWatcher(std::shared_ptr<registry::Device> unit,
                         const net::ChecksumEndpoint &endpoint, QString defaultsFilePath,
                         history::HistoryStore *history, QObject *parent)
    : QObject(parent)
    , session_(std::move(unit), endpoint)
    , historyWriter_(history)
    , defaultsFilePath_(std::move(defaultsFilePath))
    , configFolder_(QFileInfo(defaultsFilePath_).absolutePath()) {
    pollTimer_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, &UnitWatcher::poll);
    connect(&session_, &control::ControlSession::replyDecoded, this, &UnitWatcher::onReply);
    session_.setPollsMeasurements(true);
}

UnitWatcher::~UnitWatcher() = default;

std::chrono::milliseconds UnitWatcher::currentPollInterval() const {
    // A command still wanted goes out again with each poll: it is not kept waiting for the slow
    // pace.
    return slowed_ && session_.unconfirmedCommands().isEmpty() ? slowPollInterval_ : pollInterval_;
}

void UnitWatcher::pollSoon() {
    if (session_.isClosed())
        return;
    const auto remaining =
        pollTimer_.isActive() ? pollTimer_.remainingTimeAsDuration() : std::chrono::milliseconds(0);
    pollTimer_.start(std::clamp(remaining, std::chrono::milliseconds(0), pollInterval_));
}

void UnitWatcher::start() {
    // A hand-edited list may hold a record no frame can be built for: said once, never polled.
    if (!session_.canBuildFrames() || !session_.hasValidPort()) {
        qInfo().noquote() << QStringLiteral("%1: not watched: %2")
                                 .arg(unitText(), session_.hasValidPort()
                                                      ? QStringLiteral("its EUI or station is no "
                                                                       "hexadecimal byte string")
                                                      : QStringLiteral("its port is no TCP port"));
        return;
    }
    poll();
}

void UnitWatcher::stop() {
    pollTimer_.stop();
    session_.close();
}

void UnitWatcher::poll() {
    if (session_.isClosed())
        return;
    // A unit open in the app's panel is polled there: one poller per unit. A command of this
    // agent still wanted (a scheduled delivery) is sent and confirmed all the same.
    const bool panelHasIt =
        session_.unconfirmedCommands().isEmpty() &&
        control::UnitPollLock::isHeldElsewhere(configFolder_, session_.device()->EUI(),
                                               session_.device()->station());
    if (panelHasIt != leftToPanel_) {
        leftToPanel_ = panelHasIt;
        qInfo().noquote() << (panelHasIt ? QStringLiteral("%1: open in the app, polled there")
                                         : QStringLiteral("%1: polled here again"))
                                 .arg(unitText());
    }
    if (panelHasIt) {
        // The panel stores what it reads: the next answer here is stored whatever it holds.
        lastStored_.reset();
        readingsStored_ = false;
        // Not asked: no answer is missed.
        pollWaiting_ = false;
        pollTimer_.start(currentPollInterval());
        emit pollLeftToPanel();
        return;
    }
    if (pollWaiting_) {
        ++unansweredPolls_;
        if (unansweredPolls_ >= UnansweredBeforeSlowing)
            setSlowed(true);
    }
    // The session's own poll: commands not written yet go out first, then the state and
    // measurement polls (not asked for twice while one still waits).
    session_.getState();
    pollWaiting_ = true;
    pollTimer_.start(currentPollInterval());
}

void UnitWatcher::onReply(const control::ReplyEffects &effects) {
    if (session_.isClosed())
        return;
    const registry::Device &unit = *session_.device();
    if (const platform::Error error = historyWriter_.record(effects, unit);
        error && !historyWarned_) {
        historyWarned_ = true;
        qInfo().noquote() << QStringLiteral("%1: history not kept: %2")
                                 .arg(unitText(), error.localizedDescription());
    }
    if (effects.kind != control::ReplyEffects::Kind::StateAnswer &&
        effects.kind != control::ReplyEffects::Kind::MeasurementAnswer)
        return;
    pollWaiting_ = false;
    unansweredPolls_ = 0;
    if (slowed_) {
        setSlowed(false);
        pollTimer_.start(currentPollInterval());
    }
    // The list is written when the unit's settings differ from what this watcher stored last,
    // and for new readings alone at most every readings interval: each write is a locked
    // read-modify-write of the file every program reads (and the agent's list follower reads
    // again), while every reading goes into the history at each poll anyway.
    if (lastStored_) {
        const bool settingsChanged = lastStored_->state() != unit.state() ||
                                     lastStored_->modelIndex() != unit.modelIndex() ||
                                     lastStored_->temp() != unit.temp() ||
                                     lastStored_->speed() != unit.speed();
        const bool readingsChanged = lastStored_->current() != unit.current() ||
                                     lastStored_->outTemp() != unit.outTemp() ||
                                     lastStored_->inTemp() != unit.inTemp();
        // The first readings after a start are stored at once, as settings are.
        const bool readingsDue =
            !readingsStored_ || sinceStored_.elapsed() >= readingsStoreInterval_.count();
        if (!settingsChanged && !(readingsChanged && readingsDue))
            return;
    }
    const platform::Error error = registry::StoredDeviceState::store(defaultsFilePath_, unit);
    if (error)
        qInfo().noquote() << QStringLiteral("%1: %2").arg(unitText(), error.localizedDescription());
    if (error) {
        lastStored_.reset();
    } else {
        lastStored_ = unit;
        sinceStored_.start();
        readingsStored_ =
            readingsStored_ || effects.kind == control::ReplyEffects::Kind::MeasurementAnswer;
    }
    emit stateStored(error);
}

void UnitWatcher::setSlowed(bool slowed) {
    if (slowed_ == slowed)
        return;
    slowed_ = slowed;
    if (slowed) {
        qInfo().noquote() << QStringLiteral("%1: no answer to %2 polls in a row, polling every "
                                            "%3 s until it answers")
                                 .arg(unitText())
                                 .arg(unansweredPolls_)
                                 .arg(slowPollInterval_.count() / 1000.0);
    } else {
        qInfo().noquote() << QStringLiteral("%1: answers again, polling every %2 s")
                                 .arg(unitText())
                                 .arg(pollInterval_.count() / 1000.0);
    }
    emit slowedChanged(slowed);
}

QString UnitWatcher::unitText() const {
    const registry::Device &unit = *session_.device();
    return QStringLiteral("unit '%1' (%2:%3)").arg(unit.deviceName(), unit.ip()).arg(unit.port());
}

} // namespace splitac::agent
