#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include <functional>

namespace splitac::url_session {

class SessionTransport;

// The one thread on which every session's requests run, each session through an access manager
// of its own. It is started on first use and stopped when the application object is destroyed.
class NetworkThread final {
public:
    NetworkThread() = delete;

    using Job = std::function<void()>;
    // Runs job on the network thread, after the jobs posted before it. Requires an application
    // object; without one, or once the thread is stopping, the job is dropped.
    static void post(Job job);

    // A serial queue drained on the network thread. Callbacks the network thread hands to it run
    // on the same thread, on the next turn of its event loop, without a thread switch per
    // callback. Without an application object its jobs run on the thread pool instead.
    static dispatch::DispatchQueue serialQueue(const QString &label);

    // On the network thread only: a new transport for a session, deleted by whoever deletes it
    // or, at the latest, when the thread stops.
    static SessionTransport *makeSessionTransport();
};

} // namespace splitac::url_session
