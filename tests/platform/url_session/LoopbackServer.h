#pragma once

// An HTTP server on 127.0.0.1 (port chosen by the system) running on its own thread for the
// duration of a test, with a few fixed routes:
//   /kelvorant/CRC16          "C5CD" as text/plain
//   /reply?status=&type=&body=&delay=   that status, Content-Type (none when absent) and body,
//                                       after delay milliseconds
//   /chunked                  "abc", "def", "ghi" as separate chunks, 100 ms apart
//   /size?n=&chunked=         n bytes of 'x', with Content-Length or chunked
//   /redirect?to=&status=     that status (302 when absent) with Location: to
// Every request is recorded (method, raw target, header fields).

#include <httplib.h>

#include <QString>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    struct Seen {
        std::string method;
        std::string target;
        httplib::Headers headers;
        std::string body;
    };

    // closeIdleConnections: keep-alive connections close at once, so that stopping the server
    // never waits for an idle one (tests); false keeps them open (benchmarks).
    explicit LoopbackServer(bool closeIdleConnections = true) {
        server_.Get("/kelvorant/CRC16",
                    [this](const httplib::Request &req, httplib::Response &res) {
                        record(req);
                        res.set_content("C5CD", "text/plain");
                    });
        auto reply = [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            if (req.has_param("delay"))
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::stoi(req.get_param_value("delay"))));
            res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 200;
            res.body = req.get_param_value("body");
            if (req.has_param("type"))
                res.set_header("Content-Type", req.get_param_value("type"));
        };
        server_.Get("/redirect", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 302;
            res.set_header("Location", req.get_param_value("to"));
        });
        server_.Get("/reply", reply);
        server_.Post("/reply", reply);
        server_.Get("/chunked", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_chunked_content_provider(
                "text/plain", [](size_t offset, httplib::DataSink &sink) {
                    static const char *const pieces[] = {"abc", "def", "ghi"};
                    const size_t index = offset / 3;
                    if (index > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (index < 3)
                        sink.write(pieces[index], 3);
                    else
                        sink.done();
                    return true;
                });
        });
        server_.Get("/size", [this](const httplib::Request &req, httplib::Response &res) {
            record(req);
            const size_t size = std::stoul(req.get_param_value("n"));
            if (req.get_param_value("chunked") == "1") {
                res.set_chunked_content_provider(
                    "text/plain", [size](size_t offset, httplib::DataSink &sink) {
                        if (offset >= size) {
                            sink.done();
                            return true;
                        }
                        const std::string piece(std::min<size_t>(size - offset, 16384), 'x');
                        sink.write(piece.data(), piece.size());
                        return true;
                    });
            } else {
                res.set_content(std::string(size, 'x'), "text/plain");
            }
        });
        if (closeIdleConnections)
            server_.set_keep_alive_timeout(0);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    QString url(const QString &pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery);
    }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void record(const httplib::Request &req) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({req.method, req.target, req.headers, req.body});
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};
