#pragma once

// A stand-in for the checksum web service on 127.0.0.1 (port chosen by the system), on its own
// thread for the duration of a test: GET /kelvorant/CRC16 answers with the status, content type
// and body set by the test, or never answers ("hang") until the stub is destroyed. Every query
// value of "crc" is recorded as received.

#include <httplib.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace splitac::testing {

// What the stub answers.
struct ChecksumStubAnswer {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body = "85C9";
    bool hang = false;
};

class ChecksumStub {
public:
    using Answer = ChecksumStubAnswer;

    explicit ChecksumStub(Answer answer = {})
        : answer_(std::move(answer)) {
        server_.Get("/kelvorant/CRC16",
                    [this](const httplib::Request &req, httplib::Response &res) {
                        Answer answer;
                        {
                            std::unique_lock<std::mutex> lock(mutex_);
                            values_ << QString::fromStdString(req.get_param_value("crc"));
                            answer = answer_;
                            if (answer.hang) {
                                released_.wait(lock, [this] { return stopping_; });
                                return;
                            }
                        }
                        res.status = answer.status;
                        res.set_content(answer.body, answer.contentType.c_str());
                    });
        server_.set_keep_alive_timeout(0);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~ChecksumStub() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QStringList values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }

private:
    httplib::Server server_;
    Answer answer_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    QStringList values_;
};

} // namespace splitac::testing
