#include "control/HistoryFeed.h"

#include "platform/DeferredCalls.h"
#include "registry/Device.h"

namespace splitac::control {

void HistoryFeed::take(const ReplyEffects &effects, const registry::Device &device) {
    history::HistoryStore *store = writer_.store();
    if (!store)
        return;
    const QDateTime time = QDateTime::currentDateTimeUtc();
    const bool stateReply = effects.kind == ReplyEffects::Kind::StateAnswer ||
                            effects.kind == ReplyEffects::Kind::WriteEcho;
    if (stateReply && *waiting_ == 0 &&
        store->holdsLastState(UnitHistoryWriter::keyOf(device),
                              UnitHistoryWriter::stateOf(device, time)))
        return;
    ++*waiting_;
    // The calls belong to the store, so the rows of a panel that is gone by then are still
    // written, in order.
    platform::DeferredCalls::perform(
        store, 0, [writer = writer_, effects, unit = device, time, waiting = waiting_] {
            --*waiting;
            writer.record(effects, unit, time);
        });
}

} // namespace splitac::control
