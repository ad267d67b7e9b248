/*
 * Runs a GatewayServer on a thread of its own over a GatewayState it shares with the caller. Unit,
 * register, fault and log calls go straight to the mutex-guarded state. Calls that touch the
 * server (listen, shutdown, connection count, applying faults) run on the server's thread as
 * blocking queued invocations, so they return only once the server has finished them. A non-null
 * thread_ is the running flag, set by start and cleared by stop.
 */
#include "gateway/SimulatedGateway.h"

#include "gateway/GatewayServer.h"
#include "gateway/GatewayState.h"

#include <QMetaObject>
#include <QThread>

namespace splitac::tools::gateway {

SimulatedGateway::SimulatedGateway()
    : state_(std::make_shared<GatewayState>()) {}

SimulatedGateway::~SimulatedGateway() {
    stop();
}

quint16 SimulatedGateway::start(const QHostAddress &address, quint16 port, platform::Error *error) {
    if (thread_) {
        if (error)
            *error = platform::Error::make(ErrorDomain, AlreadyRunning,
                                           QStringLiteral("The gateway is already running."));
        return 0;
    }
    // server_ is created without a parent so it can be moved to the new thread and later deleted
    // by stop.
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("splitac-gateway"));
    server_ = new GatewayServer(state_);
    server_->moveToThread(thread_.get());
    thread_->start();

    bool listening = false;
    QString errorText;
    // Blocking is what lets the lambda write the locals by reference. Called from the gateway's
    // own thread, this would deadlock.
    QMetaObject::invokeMethod(
        server_, [&] { listening = server_->listen(address, port, &errorText); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        // stop tears down the thread and server made above, so a failed start leaves the gateway
        // as it was before and start can be tried again.
        stop();
        if (error)
            *error = platform::Error::make(ErrorDomain, ListenFailed,
                                           QStringLiteral("Could not listen on %1 port %2: %3")
                                               .arg(address.toString())
                                               .arg(port)
                                               .arg(errorText));
        return 0;
    }
    port_ = server_->port();
    return port_;
}

void SimulatedGateway::stop() {
    if (!thread_)
        return;
    // The shutdown runs on the server's thread, where its sockets live, before that thread's event
    // loop is told to quit.
    QMetaObject::invokeMethod(
        server_, [this] { server_->shutdown(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete server_; // its thread has ended and it has no children left
    server_ = nullptr;
    thread_.reset();
    port_ = 0;
}

bool SimulatedGateway::isRunning() const {
    return thread_ != nullptr;
}

int SimulatedGateway::connectionCount() const {
    if (!thread_)
        return 0;
    int count = 0;
    QMetaObject::invokeMethod(
        server_, [&] { count = server_->connectionCount(); }, Qt::BlockingQueuedConnection);
    return count;
}

bool SimulatedGateway::addUnit(const UnitAddress &address, const UnitRegisters &registers) {
    return state_->addUnit(address, registers);
}

bool SimulatedGateway::removeUnit(const UnitAddress &address) {
    return state_->removeUnit(address);
}

QList<UnitAddress> SimulatedGateway::units() const {
    return state_->units();
}

std::optional<UnitRegisters> SimulatedGateway::registers(const UnitAddress &address) const {
    return state_->registers(address);
}

bool SimulatedGateway::setRegisters(const UnitAddress &address, const UnitRegisters &registers) {
    return state_->setRegisters(address, registers);
}

bool SimulatedGateway::setRegister(const UnitAddress &address, quint16 registerAddress,
                                   quint16 value) {
    return state_->setRegister(address, registerAddress, value);
}

GatewayFaults SimulatedGateway::faults() const {
    return state_->faults();
}

void SimulatedGateway::setFaults(const GatewayFaults &faults) {
    state_->setFaults(faults);
    // The state changes first; a running server is then told to apply the faults at once, for
    // example to start refusing connections. Before start, the state alone carries them.
    if (thread_)
        QMetaObject::invokeMethod(
            server_, [this] { server_->applyFaults(); }, Qt::BlockingQueuedConnection);
}

GatewayStatistics SimulatedGateway::statistics() const {
    return state_->statistics();
}

QStringList SimulatedGateway::receivedRequests() const {
    return state_->receivedRequests();
}

void SimulatedGateway::clearReceivedRequests() {
    state_->clearReceivedRequests();
}

void SimulatedGateway::setVerbose(bool verbose) {
    state_->setVerbose(verbose);
}

} // namespace splitac::tools::gateway
