#pragma once

// A front before the checksum service on 127.0.0.1 (port chosen by the system), on its own
// threads for the duration of a test. It passes each GET /kelvorant/CRC16 on to the real service
// and returns its answer, except that the test can hold chosen values back until it releases
// them (so answers come late, together, or in another order than asked), delay every answer (a
// slow service), hold every request (a service that never answers), stop listening (a service
// that refuses), answer with a body of its own (garbage), or hand each answer over one byte at a
// time (a service that trickles). Every query value
// of "crc" is recorded in the order it arrived (the latest 1000).

#include <httplib.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace splitac::testing {

class ChecksumFront {
public:
    explicit ChecksumFront(int servicePort)
        : servicePort_(servicePort) {
        start();
    }

    ~ChecksumFront() { stop(); }

    // Stops listening: requests are refused until start() listens again on the same port.
    void stop() {
        if (!server_)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_->stop();
        thread_.join();
        server_.reset();
    }
    // Listens (again); false when the port could not be taken.
    bool start() {
        if (server_)
            return true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = false;
        }
        server_ = std::make_unique<httplib::Server>();
        server_->Get("/kelvorant/CRC16", [this](const httplib::Request &req,
                                                httplib::Response &res) { answer(req, res); });
        server_->set_keep_alive_timeout(0);
        if (port_ == 0) {
            port_ = server_->bind_to_any_port("127.0.0.1");
        } else if (!server_->bind_to_port("127.0.0.1", port_)) {
            server_.reset();
            return false;
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Requests for this crc value wait until release().
    void hold(const QString &value) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(value.toStdString());
    }
    void release(const QString &value) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_.erase(value.toStdString());
        }
        released_.notify_all();
    }
    // Every request waits (true) or all waiting ones go on (false).
    void holdAll(bool hold) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holdAll_ = hold;
        }
        released_.notify_all();
    }
    // Every answer waits this long after its request came (a slow service); setting it again
    // applies the new delay to the requests waiting now, so 0 lets them all go at once.
    void setDelay(std::chrono::milliseconds delay) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            delay_ = delay;
        }
        released_.notify_all();
    }
    // Answers with this body (status 200, text/plain) instead of the service's; nothing: the
    // service's answer again.
    void answerWith(std::optional<std::string> body) {
        std::lock_guard<std::mutex> lock(mutex_);
        body_ = std::move(body);
    }

    // Each answer's body goes out one byte every `every` (its length announced at once); nothing:
    // answers go out whole again.
    void trickle(std::optional<std::chrono::milliseconds> every) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            trickle_ = every;
        }
        released_.notify_all();
    }

    QStringList values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    // Requests arrived and not answered yet.
    int waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

private:
    void answer(const httplib::Request &req, httplib::Response &res) {
        const std::string value = req.get_param_value("crc");
        const auto arrived = std::chrono::steady_clock::now();
        std::optional<std::string> ownBody;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            values_ << QString::fromStdString(value);
            if (values_.size() > MaxValues) // a long run keeps only the latest
                values_.removeFirst();
            ++waiting_;
            const auto heldBack = [&] { return holdAll_ || held_.count(value) != 0; };
            while (!stopping_ &&
                   (heldBack() || std::chrono::steady_clock::now() < arrived + delay_)) {
                if (heldBack())
                    released_.wait(lock);
                else
                    released_.wait_until(lock, arrived + delay_);
            }
            --waiting_;
            if (stopping_)
                return;
            ownBody = body_;
        }
        if (ownBody) {
            res.set_content(*ownBody, "text/plain");
            return;
        }
        httplib::Client service("127.0.0.1", servicePort_);
        const auto forwarded = service.Get(req.target);
        if (!forwarded) {
            res.status = 502;
            return;
        }
        res.status = forwarded->status;
        std::optional<std::chrono::milliseconds> trickle;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            trickle = trickle_;
        }
        if (!trickle) {
            res.set_content(forwarded->body, forwarded->get_header_value("Content-Type").c_str());
            return;
        }
        const std::string body = forwarded->body;
        res.set_content_provider(
            body.size(), forwarded->get_header_value("Content-Type").c_str(),
            [this, body, every = *trickle](size_t offset, size_t, httplib::DataSink &sink) {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait_for(lock, every, [this] { return stopping_; });
                if (stopping_)
                    return false;
                sink.write(body.data() + offset, 1);
                return true;
            });
    }

    static constexpr qsizetype MaxValues = 1000;

    std::unique_ptr<httplib::Server> server_;
    int servicePort_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    bool holdAll_ = false;
    std::set<std::string> held_;
    std::optional<std::string> body_;
    std::chrono::milliseconds delay_{0};
    std::optional<std::chrono::milliseconds> trickle_;
    QStringList values_;
    int waiting_ = 0;
};

} // namespace splitac::testing
