#include "checksum/ChecksumService.h"

#include "modbus/ModbusCrc16.h"

#include <httplib.h>

#include <thread>

#include <sys/socket.h>

namespace splitac::tools::checksum {

ChecksumAnswer answerCrcQuery(const std::optional<std::string> &value) {
    if (!value)
        return {400, "missing query value crc\n"};
    if (value->size() % 2 != 0)
        return {400, "crc needs an even number of hexadecimal digits\n"};
    const auto bytes = modbus::bytesFromHex(*value);
    if (!bytes)
        return {400, "crc is not hexadecimal\n"};
    return {200, modbus::crc16FrameText(modbus::crc16(*bytes))};
}

struct ChecksumService::Running {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenReturned = false;
    std::atomic<int> listenSocket = -1;
};

ChecksumService::ChecksumService()
    : ChecksumService(Options{}) {}

ChecksumService::ChecksumService(Options options)
    : options_(options) {}

ChecksumService::~ChecksumService() {
    stop();
}

quint16 ChecksumService::start(const QString &host, quint16 port, platform::Error *error) {
    if (running_) {
        if (error)
            *error =
                platform::Error::make(ErrorDomain, AlreadyRunning,
                                      QStringLiteral("The checksum service is already running."));
        return 0;
    }
    auto running = std::make_unique<Running>();
    httplib::Server &server = running->server;
    const auto threads = static_cast<std::size_t>(std::max(1, options_.threads));
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_keep_alive_timeout(options_.keepAliveTimeoutSeconds);
    server.set_keep_alive_max_count(
        static_cast<std::size_t>(std::max(1, options_.keepAliveMaxCount)));
    server.set_tcp_nodelay(true);
    // The library's default adds SO_REUSEPORT, which would let a second service bind the same
    // port and silently take half of the requests. Reusing a port in TIME_WAIT is enough.
    Running *raw = running.get();
    server.set_socket_options([raw](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        raw->listenSocket = sock;
    });
    server.Get(Path, [](const httplib::Request &request, httplib::Response &response) {
        std::optional<std::string> value;
        if (request.has_param("crc"))
            value = request.get_param_value("crc");
        const ChecksumAnswer answer = answerCrcQuery(value);
        response.status = answer.status;
        // A sized content provider goes out as it is: a plain body would be brotli- or
        // gzip-compressed for every client that accepts it, which for a four-byte answer costs
        // far more time than it saves.
        response.set_content_provider(
            answer.body.size(), ChecksumAnswer::ContentType,
            [body = answer.body](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(body.data() + offset, length);
            });
    });
    server.set_error_handler(
        httplib::Server::Handler([](const httplib::Request &, httplib::Response &response) {
            if (response.status == 404 && response.body.empty())
                response.set_content("not found\n", ChecksumAnswer::ContentType);
        }));
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            response.status = 500;
            response.set_content("internal error\n", ChecksumAnswer::ContentType);
        });

    const std::string hostText = host.toStdString();
    int bound = 0;
    if (port == 0)
        bound = server.bind_to_any_port(hostText);
    else
        bound = server.bind_to_port(hostText, port) ? port : -1;
    if (bound <= 0) {
        if (error)
            *error = platform::Error::make(
                ErrorDomain, ListenFailed,
                QStringLiteral("Could not listen on %1 port %2.").arg(host).arg(port));
        return 0;
    }
    // The library listens with a backlog of 5: a burst of connections would overflow it and wait
    // for SYN retransmissions (a second or more). Listening again on Linux only raises it.
    ::listen(running->listenSocket, SOMAXCONN);
    running->thread = std::thread([raw] {
        raw->server.listen_after_bind();
        raw->listenReturned = true;
    });
    running_ = std::move(running);
    port_ = static_cast<quint16>(bound);
    return port_;
}

void ChecksumService::stop() {
    if (!running_)
        return;
    // stop() does nothing until the accept loop has begun, so wait for it (or for its end).
    while (!running_->server.is_running() && !running_->listenReturned)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running_->server.stop();
    running_->thread.join();
    running_.reset();
    port_ = 0;
}

bool ChecksumService::isRunning() const {
    return running_ != nullptr;
}

} // namespace splitac::tools::checksum
