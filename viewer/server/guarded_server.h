// The viewer's HTTP server below its routes: connections are taken by one
// event loop that waits for each request's head under a deadline and a size
// bound, so slow or idle clients cost a socket, not a worker; only complete,
// well-framed heads reach the request parser, on a pool of workers, with the
// body bounded in size and time before any of it is read.
#ifndef VELIDOR_VIEWER_GUARDED_SERVER_H
#define VELIDOR_VIEWER_GUARDED_SERVER_H

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velidor::viewer {

struct ConnectionLimits {
    std::size_t headBytes = 16u << 10;              // request line and headers
    std::chrono::milliseconds headTime{5000};       // for them, also the idle keep-alive time
    std::chrono::milliseconds bodyBaseTime{10000};  // for a body, plus its size at bodyBytesPerSecond
    std::size_t bodyBytesPerSecond = 1u << 20;
    std::size_t perClient = 128;                    // open connections from one address
    std::size_t total = 1024;
    std::size_t workers = 64;
    std::size_t requestsPerConnection = 100;
    int backlog = 256;
};

class GuardedServer : public httplib::Server {
public:
    // Input: the largest body a request may send, by method and path (before '?').
    using BodyLimit = std::function<std::size_t(const std::string& method, const std::string& path)>;

    explicit GuardedServer(BodyLimit bodyLimit, ConnectionLimits limits = {});
    ~GuardedServer() override;

    // After bind_to_port or bind_to_any_port: the listen queue holds a burst
    // of limits.backlog connections, and stopServing() can reach the socket.
    void adoptListener();
    // Serves until stopServing(); returns false when the server failed.
    bool serve();
    // Any thread, at any time, also before serve() began: serve() returns
    // at once or as soon as it starts. The parser's own stop() is lost when
    // it comes before serve() runs.
    void stopServing();
    // After serve() returned: closes every connection and waits up
    // to `wait` for the requests being handled. Output: false when one still
    // runs (a fill cannot be interrupted); the caller must then end the
    // process rather than destroy the server.
    bool closeConnections(std::chrono::milliseconds wait);

private:
    bool process_and_close_socket(socket_t sock) override;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velidor::viewer

#endif
