#pragma once

#include "control/ReplyDecoder.h"
#include "history/HistoryStore.h"

#include <QDateTime>
#include <QPointer>

namespace splitac::registry {
class Device;
}

namespace splitac::control {

// Keeps a unit's history from the replies decoded into its record: every measurement answer,
// and the unit's settings after a state answer or a write echo when they differ from the last
// stored ones. The store is not owned; without one (or once it is gone) nothing is written.
class UnitHistoryWriter final {
public:
    explicit UnitHistoryWriter(history::HistoryStore *store = nullptr)
        : store_(store) {}

    void setStore(history::HistoryStore *store) { store_ = store; }
    history::HistoryStore *store() const { return store_; }

    // Stores what the reply brought into the record. A failed write closes the store, which
    // says so once; the error is answered here too.
    platform::Error record(const ReplyEffects &effects, const registry::Device &device,
                           const QDateTime &time = QDateTime::currentDateTimeUtc()) const;

    // The record's unit, measurement and settings as the history keeps them.
    static history::UnitKey keyOf(const registry::Device &device);
    static history::Measurement measurementOf(const registry::Device &device,
                                              const QDateTime &time);
    static history::StateChange stateOf(const registry::Device &device, const QDateTime &time);

private:
    QPointer<history::HistoryStore> store_;
};

} // namespace splitac::control
