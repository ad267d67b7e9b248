#pragma once

#include "control/ReplyDecoder.h"
#include "control/UnitHistoryWriter.h"

#include <memory>

namespace splitac::registry {
class Device;
}

namespace splitac::control {

// Hands a panel's decoded replies to the unit's history, in the order they came. A write goes
// out from a zero timer, after the repaint the reply asked for, so the screen shows the reply
// first. A state answer that repeats what the history holds (every poll of an idle panel) is
// settled at once instead, with one look at the file's change count and no deferred call,
// unless an earlier reply's write is still waiting: that one may change the last row first.
class HistoryFeed final {
public:
    void setStore(history::HistoryStore *store) { writer_.setStore(store); }
    history::HistoryStore *store() const { return writer_.store(); }

    // The reply, with the record as the reply left it.
    void take(const ReplyEffects &effects, const registry::Device &device);

private:
    UnitHistoryWriter writer_;
    // Writes handed to the event loop and not made yet. Shared with them, so a write that runs
    // after the feed is gone (the panel closed) is still counted off.
    std::shared_ptr<int> waiting_ = std::make_shared<int>(0);
};

} // namespace splitac::control
