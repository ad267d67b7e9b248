#pragma once

#include <functional>
#include <memory>

namespace splitac::dispatch {

class DispatchQueue;

// A counter of outstanding jobs with completion notices: notify() runs a job on a queue once
// the count has dropped to zero (at once when it already is). Copies share one counter.
class DispatchGroup final {
public:
    DispatchGroup();

    void enter() const;
    void leave() const;
    // Runs job on queue when no job of the group is outstanding.
    void notify(const DispatchQueue &queue, std::function<void()> job) const;
    // Blocks until the group is empty or msecs have passed (negative: no limit). True when empty.
    bool wait(int msecs = -1) const;

    bool operator==(const DispatchGroup &other) const { return state_ == other.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace splitac::dispatch
