#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include <functional>

namespace splitac::url_session {

class Transports;

// The one thread on which every session's requests run, with the transports they are sent by. It
// is started on first use and stopped when the application object is destroyed.
class NetworkThread final {
public:
    NetworkThread() = delete;

    using Job = std::function<void(Transports &)>;
    // Runs job on the network thread, after the jobs posted before it. Requires an application
    // object; without one the job is dropped.
    static void post(Job job);

    // A serial queue drained on the network thread. Callbacks the network thread hands to it run
    // on the same thread, on the next turn of its event loop, without a thread switch per
    // callback. Without an application object its jobs run on the thread pool instead.
    static dispatch::DispatchQueue serialQueue(const QString &label);
};

} // namespace splitac::url_session
