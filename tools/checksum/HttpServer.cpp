#include "checksum/HttpServer.h"

#include "checksum/RequestStream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace splitac::tools::checksum {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kMaxPendingOutput = RequestStream::MaxPendingOutput;
constexpr milliseconds kSweepInterval{100}; // how often deadlines are checked
// After a reply that closes the connection, input is read and dropped this long so that the
// client sees the reply rather than a reset caused by its unread request bytes.
constexpr milliseconds kLinger{1000};
constexpr milliseconds kAcceptPause{100}; // after running out of file descriptors
constexpr int kAcceptBatch = 64;
constexpr int kMaxEvents = 64;
constexpr int kMaxReadsPerEvent = 16;

// One connection, owned by the loop that accepted it: its socket and the requests on it.
struct Connection : RequestStream {
    Connection(int socket, const HttpServer::Options &options, const std::string &contentType,
               const HttpServer::Handler &handler)
        : RequestStream(options, contentType, handler)
        , fd(socket) {}
    ~Connection() { ::close(fd); }

    int fd;
    bool peerClosed = false;    // the client will send nothing more
    bool lingering = false;     // all sent, writes shut down: reading to the end, then closing
    bool outputWaiting = false; // replies wait for the client to read
    std::uint32_t events = 0;   // what epoll watches for
};

} // namespace

class HttpServer::Loop {
public:
    explicit Loop(HttpServer &server)
        : server_(server) {}
    ~Loop() {
        connections_.clear();
        if (epoll_ >= 0)
            ::close(epoll_);
    }
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    bool init() {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0)
            return false;
        epoll_event wake{};
        wake.events = EPOLLIN; // level-triggered: one write wakes every loop, and keeps them awake
        wake.data.ptr = &wakeTag_;
        return epoll_ctl(epoll_, EPOLL_CTL_ADD, server_.wakeFd_, &wake) == 0 && watchListener();
    }

    void run() {
        std::array<epoll_event, kMaxEvents> events{};
        Clock::time_point nextSweep = Clock::now() + kSweepInterval;
        while (!server_.stopping_) {
            const int count = epoll_wait(epoll_, events.data(), kMaxEvents,
                                         static_cast<int>(kSweepInterval.count()));
            if (count < 0 && errno != EINTR)
                break;
            const Clock::time_point now = Clock::now();
            for (int i = 0; i < count && !server_.stopping_; ++i) {
                void *tag = events[static_cast<std::size_t>(i)].data.ptr;
                if (tag == &listenTag_)
                    acceptAll(now);
                else if (tag != &wakeTag_)
                    handle(*static_cast<Connection *>(tag),
                           events[static_cast<std::size_t>(i)].events, now);
            }
            if (now >= nextSweep) {
                sweep(now);
                nextSweep = now + kSweepInterval;
            }
        }
    }

private:
    bool watchListener() {
        epoll_event listen{};
        // Only one loop wakes for each new connection.
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        listen.data.ptr = &listenTag_;
        return epoll_ctl(epoll_, EPOLL_CTL_ADD, server_.listenFd_, &listen) == 0;
    }

    void acceptAll(Clock::time_point now) {
        for (int i = 0; i < kAcceptBatch; ++i) {
            const int fd =
                accept4(server_.listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Stop watching the listener for a moment rather than spin on it.
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, server_.listenFd_, nullptr);
                    acceptPausedUntil_ = now + kAcceptPause;
                }
                return;
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto connection = std::make_unique<Connection>(fd, server_.options_,
                                                           server_.contentType_, server_.handler_);
            connection->deadline = now + milliseconds(server_.options_.headerTimeoutMs);
            connection->events = EPOLLIN;
            epoll_event event{};
            event.events = connection->events;
            event.data.ptr = connection.get();
            if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0)
                continue; // closed by the connection's destructor
            Connection *raw = connection.get();
            connections_.emplace(raw, std::move(connection));
        }
    }

    void handle(Connection &c, std::uint32_t events, Clock::time_point now) {
        if (events & EPOLLERR)
            return close(c);
        if ((events & EPOLLOUT) && !flush(c, now))
            return;
        if ((events & (EPOLLIN | EPOLLHUP)) && !read(c))
            return;
        c.serve(now, server_.stopping_);
        if (flush(c, now))
            watch(c);
    }

    // Takes what the kernel holds for `c`, up to a bound; false when `c` was closed.
    bool read(Connection &c) {
        const std::size_t bound = server_.options_.limits.maxHeadBytes + kReadChunk;
        // A bounded number of reads, so that one fast sender cannot hold the loop.
        for (int reads = 0; reads < kMaxReadsPerEvent && (c.lingering || c.in.size() < bound);
             ++reads) {
            const ssize_t got = recv(c.fd, buffer_.data(), buffer_.size(), 0);
            if (got > 0) {
                if (!c.lingering && !c.closeAfterReply)
                    c.in.append(buffer_.data(), static_cast<std::size_t>(got));
                if (static_cast<std::size_t>(got) < buffer_.size())
                    return true;
                continue;
            }
            if (got == 0) {
                c.peerClosed = true;
                return true;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            close(c);
            return false;
        }
        return true;
    }

    // Hands the kernel what it takes of the output; false when `c` was closed.
    bool flush(Connection &c, Clock::time_point now) {
        bool progress = false;
        while (c.pendingOutput() > 0) {
            const ssize_t sent =
                send(c.fd, c.out.data() + c.outSent, c.pendingOutput(), MSG_NOSIGNAL);
            if (sent > 0) {
                c.outSent += static_cast<std::size_t>(sent);
                progress = true;
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                close(c);
                return false;
            }
        }
        if (c.pendingOutput() > 0) {
            // A client gets the head time-out to start taking its replies, and keeps its
            // connection while it takes them, however slowly.
            if (progress || !c.outputWaiting)
                c.deadline = now + milliseconds(server_.options_.headerTimeoutMs);
            c.outputWaiting = true;
            return true;
        }
        c.outputWaiting = false;
        c.out.clear();
        c.outSent = 0;
        if (c.closeAfterReply && !c.lingering) {
            if (c.peerClosed) {
                close(c);
                return false;
            }
            ::shutdown(c.fd, SHUT_WR);
            c.lingering = true;
            c.deadline = now + kLinger;
        }
        return true;
    }

    // Watches `c` for what it waits on, or closes it when it waits on nothing.
    void watch(Connection &c) {
        std::uint32_t wanted = 0;
        const bool roomToRead =
            c.lingering || (c.pendingOutput() <= kMaxPendingOutput &&
                            c.in.size() < server_.options_.limits.maxHeadBytes + kReadChunk);
        if (!c.peerClosed && roomToRead)
            wanted |= EPOLLIN;
        if (c.pendingOutput() > 0)
            wanted |= EPOLLOUT;
        if (wanted == 0 && c.peerClosed)
            return close(c); // nothing left to send, and no request can be finished
        if (wanted == c.events)
            return;
        epoll_event event{};
        event.events = wanted;
        event.data.ptr = &c;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event);
        c.events = wanted;
    }

    void sweep(Clock::time_point now) {
        std::vector<Connection *> expired;
        for (const auto &[raw, connection] : connections_) {
            if (now >= connection->deadline)
                expired.push_back(raw);
        }
        for (Connection *c : expired) {
            // A head cut short is told why; a body that stops coming follows its answer already.
            if (c->requestStarted && c->bodyLeft == 0 && !c->closeAfterReply &&
                c->pendingOutput() == 0) {
                c->refuse(408); // one try: the connection closes whether or not it goes out
                send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            close(*c);
        }
        if (acceptPausedUntil_ && now >= *acceptPausedUntil_) {
            acceptPausedUntil_.reset();
            watchListener();
        }
    }

    void close(Connection &c) { connections_.erase(&c); }

    HttpServer &server_;
    int epoll_ = -1;
    char listenTag_ = 0;
    char wakeTag_ = 0;
    std::optional<Clock::time_point> acceptPausedUntil_;
    std::unordered_map<Connection *, std::unique_ptr<Connection>> connections_;
    std::array<char, kReadChunk> buffer_{};
};

HttpServer::HttpServer(Options options, std::string contentType, Handler handler)
    : options_(std::move(options))
    , contentType_(std::move(contentType))
    , handler_(std::move(handler)) {}

HttpServer::~HttpServer() {
    stop();
}

std::uint16_t HttpServer::start(const std::string &host, std::uint16_t port,
                                std::string *errorText) {
    const auto fail = [&](const std::string &text) -> std::uint16_t {
        if (errorText)
            *errorText = text;
        stop();
        return 0;
    };
    if (isRunning() || listenFd_ >= 0)
        return fail("already running");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0)
        return fail(gai_strerror(status));
    std::vector<const addrinfo *> addresses;
    for (const addrinfo *info = found; info; info = info->ai_next)
        addresses.push_back(info);
    std::stable_partition(addresses.begin(), addresses.end(),
                          [](const addrinfo *info) { return info->ai_family == AF_INET; });
    std::string lastError = "no address";
    for (const addrinfo *info : addresses) {
        const int fd = socket(info->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // Reusing a port in TIME_WAIT is enough; no SO_REUSEPORT, which would let a second server
        // bind the same port and silently take half of the connections.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, info->ai_addr, info->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            listenFd_ = fd;
            break;
        }
        lastError = std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (listenFd_ < 0)
        return fail(lastError);

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&bound), &length);
    const std::uint16_t boundPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);

    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail(std::strerror(errno));
    stopping_ = false;
    for (int i = 0; i < std::max(1, options_.threads); ++i) {
        auto loop = std::make_unique<Loop>(*this);
        if (!loop->init())
            return fail(std::strerror(errno));
        loops_.push_back(std::move(loop));
    }
    for (const auto &loop : loops_)
        threads_.emplace_back([raw = loop.get()] { raw->run(); });
    return boundPort;
}

void HttpServer::stop() {
    stopping_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
    for (std::thread &thread : threads_)
        thread.join();
    threads_.clear();
    loops_.clear(); // closes every connection
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    listenFd_ = -1;
    wakeFd_ = -1;
}

const char *HttpServer::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

} // namespace splitac::tools::checksum
