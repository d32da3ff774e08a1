#include "guarded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "request_head.h"
#include "viewer_session.h"

namespace velidor::viewer {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Output: false when fd did not become ready for `events` by the deadline.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, millisecondsUntil(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Output: false when not all was sent by the deadline.
bool sendAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// A refusal written by the server itself, before the request parser saw anything.
std::string refusalText(int status, const std::string& reason) {
    const std::string body = errorAnswer(status, reason).body;
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n\r\n" + body;
}

std::string peerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<sockaddr_in*>(&address);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// The request parser behind runs the handlers on the accepting thread's
// caller; this one only hands the socket to the event loop.
struct InlineQueue : httplib::TaskQueue {
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

class WorkerPool {
public:
    void start(std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) threads_.emplace_back([this] { work(); });
        alive_ = count;
    }
    bool post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }
    // Output: false when a job still ran after `wait`.
    bool stop(std::chrono::milliseconds wait) {
        std::deque<std::function<void()>> dropped;
        std::unique_lock lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        wake_.notify_all();
        if (!exited_.wait_for(lock, wait, [this] { return alive_ == 0; })) return false;
        lock.unlock();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        return true;
    }
    ~WorkerPool() {
        // Only reached with workers still running when the caller ignored stop().
        for (std::thread& t : threads_)
            if (t.joinable()) t.detach();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) {
                    if (--alive_ == 0) exited_.notify_all();
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, exited_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t alive_ = 0;
    bool stopping_ = false;
};

}  // namespace

struct GuardedServer::Impl {
    struct Connection;
    using Shared = std::shared_ptr<Connection>;

    // One client connection; its socket closes and its count drops with it.
    struct Connection {
        Impl& impl;
        int fd;
        std::string peer;
        std::string buffer;     // received, not yet parsed
        std::size_t used = 0;   // of buffer, taken by the parser
        Clock::time_point deadline;
        bool draining = false;  // refused: reading what the client still sends, then closing
        std::size_t requests = 0;
        Connection(Impl& i, int f, std::string p) : impl(i), fd(f), peer(std::move(p)) {}
        ~Connection() {
            // Forgotten as handled before the number can be reused.
            impl.released(fd, peer);
            close(fd);
        }
    };

    // What the request parser reads: the buffered head, then the body from
    // the socket, no further than its length (or the chunked bound) and no
    // later than its deadline.
    class RequestStream : public httplib::Stream {
    public:
        RequestStream(Connection& c, std::uint64_t limit, Clock::time_point deadline)
            : c_(c), limit_(limit), deadline_(deadline) {}
        bool is_readable() const override {
            return c_.used < c_.buffer.size() || waitFor(c_.fd, POLLIN, deadline_);
        }
        bool is_writable() const override { return waitFor(c_.fd, POLLOUT, Clock::now() + kWriteStall); }
        ssize_t read(char* ptr, std::size_t size) override {
            if (delivered_ >= limit_) {
                cut_ = true;
                return -1;
            }
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit_ - delivered_));
            if (c_.used < c_.buffer.size()) {
                const std::size_t n = std::min(size, c_.buffer.size() - c_.used);
                std::copy_n(c_.buffer.data() + c_.used, n, ptr);
                c_.used += n;
                delivered_ += n;
                return static_cast<ssize_t>(n);
            }
            for (;;) {
                const ssize_t n = recv(c_.fd, ptr, size, MSG_DONTWAIT);
                if (n > 0) {
                    delivered_ += static_cast<std::uint64_t>(n);
                    return n;
                }
                if (n == 0) return 0;
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
                if (!waitFor(c_.fd, POLLIN, deadline_)) {
                    cut_ = true;
                    return -1;
                }
            }
        }
        ssize_t write(const char* ptr, std::size_t size) override {
            // A client that takes nothing for this long is given up on.
            if (!sendAll(c_.fd, ptr, size, Clock::now() + kWriteStall)) return -1;
            return static_cast<ssize_t>(size);
        }
        void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, true, ip, port); }
        void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(c_.fd, false, ip, port); }
        socket_t socket() const override { return c_.fd; }

        std::uint64_t delivered() const { return delivered_; }
        bool cut() const { return cut_; }

    private:
        static constexpr std::chrono::seconds kWriteStall{10};
        Connection& c_;
        std::uint64_t limit_;          // bytes after the head's first byte
        Clock::time_point deadline_;
        std::uint64_t delivered_ = 0;
        bool cut_ = false;
    };

    GuardedServer& server;
    BodyLimit bodyLimit;
    ConnectionLimits limits;
    WorkerPool workers;
    int epoll = -1, wake = -1;
    std::thread loop;
    std::atomic<bool> stopping{false};
    // A second descriptor of the listening socket, open until the server
    // goes: shutting it down ends every accept, now or later, and its number
    // cannot be reused while the parser closes its own.
    std::atomic<int> listener{-1};
    std::atomic<bool> stopRequested{false};

    std::mutex mutex;                       // everything below
    std::map<std::string, std::size_t> perClient;
    std::size_t open = 0;
    std::vector<Shared> arriving;           // for the loop to watch
    std::set<int> handled;                  // sockets in a worker

    Impl(GuardedServer& s, BodyLimit b, ConnectionLimits l) : server(s), bodyLimit(std::move(b)), limits(l) {}

    // Takes the mutex: a Connection must never be destroyed while it is held.
    void released(int fd, const std::string& peer) {
        std::lock_guard lock(mutex);
        handled.erase(fd);
        --open;
        auto at = perClient.find(peer);
        if (at != perClient.end() && --at->second == 0) perClient.erase(at);
    }

    void start() {
        epoll = epoll_create1(EPOLL_CLOEXEC);
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll < 0 || wake < 0) throw std::runtime_error("cannot set up the connection loop");
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake;
        epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event);
        workers.start(limits.workers);
        loop = std::thread([this] { run(); });
    }

    void nudge() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }

    // Any thread: the loop watches c again, for its next head or its end.
    void watch(Shared c) {
        {
            std::lock_guard lock(mutex);
            handled.erase(c->fd);
            if (stopping) return;
            arriving.push_back(std::move(c));
        }
        nudge();
    }

    void accept(int fd) {
        const std::string peer = peerAddress(fd);
        bool taken = false;
        {
            std::lock_guard lock(mutex);
            std::size_t& fromPeer = perClient[peer];
            taken = !stopping && open < limits.total && fromPeer < limits.perClient;
            if (taken) {
                ++open;
                ++fromPeer;
            } else if (fromPeer == 0) {
                perClient.erase(peer);
            }
        }
        if (!taken) {
            const std::string text = refusalText(503, "too many connections from this address");
            sendAll(fd, text.data(), text.size(), Clock::now() + std::chrono::milliseconds(100));
            close(fd);
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto c = std::make_shared<Connection>(*this, fd, peer);
        c->deadline = Clock::now() + limits.headTime;
        watch(std::move(c));
    }

    void refuse(Connection& c, int status, const std::string& reason) {
        const std::string text = refusalText(status, reason);
        sendAll(c.fd, text.data(), text.size(), Clock::now() + std::chrono::seconds(2));
        lingerThenClose(c);
    }

    // A close with unread input resets the connection, and the client may
    // lose the answer: the loop reads and drops what still comes, briefly.
    void lingerThenClose(Connection& c) {
        shutdown(c.fd, SHUT_WR);
        c.draining = true;
        c.buffer.clear();
        c.used = 0;
        c.deadline = Clock::now() + std::chrono::seconds(2);
    }

    void run() {
        std::map<int, Shared> watched;
        std::vector<epoll_event> events(64);
        char scratch[16384];
        std::vector<Shared> fresh;
        while (!stopping) {
            {
                std::lock_guard lock(mutex);
                fresh.swap(arriving);
            }
            for (Shared& c : fresh) {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.fd = c->fd;
                epoll_ctl(epoll, EPOLL_CTL_ADD, c->fd, &event);
                watched[c->fd] = std::move(c);
            }
            fresh.clear();
            // A keep-alive connection may hold its next head already.
            for (auto it = watched.begin(); it != watched.end();) {
                Connection& c = *it->second;
                if (!c.draining && headLength(c.buffer) > 0) it = dispatch(watched, it);
                else ++it;
            }
            const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
            for (int k = 0; k < n; ++k) {
                const int fd = events[k].data.fd;
                if (fd == wake) {
                    std::uint64_t count;
                    [[maybe_unused]] const ssize_t r = ::read(wake, &count, sizeof count);
                    continue;
                }
                auto it = watched.find(fd);
                if (it == watched.end()) continue;
                Connection& c = *it->second;
                bool closed = false;
                for (;;) {
                    const std::size_t room =
                        c.draining ? sizeof scratch : std::min(sizeof scratch, limits.headBytes - c.buffer.size());
                    if (room == 0) break;
                    const ssize_t got = recv(fd, scratch, room, MSG_DONTWAIT);
                    if (got > 0) {
                        if (!c.draining) c.buffer.append(scratch, static_cast<std::size_t>(got));
                        continue;
                    }
                    if (got < 0 && errno == EINTR) continue;
                    closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
                if (!c.draining && headLength(c.buffer) > 0) {
                    dispatch(watched, it);
                } else if (closed) {
                    forget(watched, it);
                } else if (!c.draining && c.buffer.size() >= limits.headBytes) {
                    refuseHere(c, 431, "the request head is larger than " + std::to_string(limits.headBytes) + " bytes");
                }
            }
            const auto now = Clock::now();
            for (auto it = watched.begin(); it != watched.end();) {
                Connection& c = *it->second;
                if (now < c.deadline) {
                    ++it;
                } else if (c.draining || c.buffer.empty()) {
                    it = forget(watched, it);
                } else {
                    refuseHere(c, 408, "the request head did not arrive within " +
                                           std::to_string(limits.headTime.count() / 1000) + " s");
                    ++it;
                }
            }
        }
        for (auto& entry : watched) epoll_ctl(epoll, EPOLL_CTL_DEL, entry.first, nullptr);
        watched.clear();
        // A connection a worker handed back just before the stop closes here,
        // outside the mutex its destructor takes.
        {
            std::lock_guard lock(mutex);
            fresh.swap(arriving);
        }
        fresh.clear();
    }

    void refuseHere(Connection& c, int status, const std::string& reason) {
        // Short enough for the socket's empty send buffer.
        const std::string text = refusalText(status, reason);
        sendAll(c.fd, text.data(), text.size(), Clock::now());
        lingerThenClose(c);
    }

    std::map<int, Shared>::iterator forget(std::map<int, Shared>& watched, std::map<int, Shared>::iterator it) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, it->first, nullptr);
        return watched.erase(it);
    }

    std::map<int, Shared>::iterator dispatch(std::map<int, Shared>& watched, std::map<int, Shared>::iterator it) {
        Shared c = it->second;
        it = forget(watched, it);
        {
            std::lock_guard lock(mutex);
            handled.insert(c->fd);
        }
        if (!workers.post([this, c] { handle(c); })) {
            std::lock_guard lock(mutex);
            handled.erase(c->fd);
        }
        return it;
    }

    // A worker: the requests whose heads are buffered, one after another.
    void handle(const Shared& shared) {
        Connection& c = *shared;
        const RequestHead head = parseRequestHead(c.buffer);
        if (!head.refusal.empty()) {
            refuse(c, 400, head.refusal);
            return watch(shared);
        }
        const std::size_t limit = bodyLimit(head.method, head.path);
        if (!head.chunked && head.contentLength > limit) {
            refuse(c, 413, "the request body is too large (at most " + std::to_string(limit) + " bytes)");
            return watch(shared);
        }
        // A chunked body's framing is bounded here, its data by the handler.
        const std::uint64_t body = head.chunked ? 2 * static_cast<std::uint64_t>(limit) + (64u << 10) : head.contentLength;
        const auto deadline = Clock::now() + limits.bodyBaseTime +
                              std::chrono::milliseconds(1000 * body / limits.bodyBytesPerSecond);
        RequestStream stream(c, head.headBytes + body, deadline);
        const bool last = ++c.requests >= limits.requestsPerConnection || stopping;
        bool closedByRequest = false;
        const bool ok = server.process_request(stream, last, closedByRequest, nullptr);
        const bool inStep = !head.chunked && stream.delivered() == head.headBytes + body && !stream.cut();
        if (!ok || closedByRequest || last || !inStep) {
            lingerThenClose(c);
            return watch(shared);
        }
        c.buffer.erase(0, c.used);
        c.used = 0;
        c.deadline = Clock::now() + limits.headTime;
        watch(shared);
    }

    bool closeAll(std::chrono::milliseconds wait) {
        const auto until = Clock::now() + wait;
        stopping = true;
        nudge();
        if (loop.joinable()) loop.join();
        {
            // Wakes workers waiting on a slow client.
            std::lock_guard lock(mutex);
            for (const int fd : handled) shutdown(fd, SHUT_RDWR);
        }
        return workers.stop(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    }
};

GuardedServer::GuardedServer(BodyLimit bodyLimit, ConnectionLimits limits)
    : impl_(std::make_unique<Impl>(*this, std::move(bodyLimit), limits)) {
    new_task_queue = [] { return new InlineQueue; };
    impl_->start();
}

GuardedServer::~GuardedServer() {
    // Idle workers must have left before the pool goes; after closeConnections this returns at once.
    impl_->closeAll(std::chrono::hours(24));
    if (impl_->epoll >= 0) close(impl_->epoll);
    if (impl_->wake >= 0) close(impl_->wake);
    if (impl_->listener >= 0) close(impl_->listener);
}

void GuardedServer::adoptListener() {
    const socket_t sock = svr_sock_;
    if (sock == INVALID_SOCKET || impl_->listener >= 0) return;
    // The parser behind listens with a queue of five; a second listen() on a
    // listening socket only resizes its queue.
    ::listen(sock, impl_->limits.backlog);
    const int listener = fcntl(sock, F_DUPFD_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("cannot set up the listening socket");
    impl_->listener = listener;
    // Set, then checked, as stopServing does the other way round: one of them shuts it down.
    if (impl_->stopRequested) shutdown(listener, SHUT_RDWR);
}

bool GuardedServer::serve() {
    // A shut-down listener fails the parser's accept: that ends a stop, not a failure.
    const bool served = listen_after_bind();
    return served || impl_->stopRequested;
}

void GuardedServer::stopServing() {
    impl_->stopRequested = true;
    const int listener = impl_->listener;
    if (listener >= 0) shutdown(listener, SHUT_RDWR);
}

bool GuardedServer::closeConnections(std::chrono::milliseconds wait) { return impl_->closeAll(wait); }

bool GuardedServer::process_and_close_socket(socket_t sock) {
    impl_->accept(sock);
    return true;
}

}  // namespace velidor::viewer
