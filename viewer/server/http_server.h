// The viewer's HTTP server: routes, the token and Host rules, body limits.
#ifndef VELIDOR_VIEWER_HTTP_SERVER_H
#define VELIDOR_VIEWER_HTTP_SERVER_H

#include <chrono>
#include <memory>
#include <string>

#include "viewer_session.h"

namespace velidor::viewer {

// Largest fill or suggestion request body.
constexpr std::size_t kMaxFillBodyBytes = 64u << 10;

class HttpServer {
public:
    // Input: the session it serves (kept by reference).
    explicit HttpServer(ViewerSession& session);
    ~HttpServer();

    // Inputs: host, port (0: any free one). Output: the port bound. Throws
    // std::runtime_error when it cannot bind.
    int bind(const std::string& host, int port, const std::string& token);
    // Serves until stop(); returns false when the server failed.
    bool serve();
    // Any thread, also before serve() began: ends serve(), or has it return at once.
    void stop();
    // After serve(): closes every connection and waits up to `wait` for the
    // requests being handled. Output: false when one still runs; the process
    // must then end without destroying the server.
    bool closeConnections(std::chrono::milliseconds wait);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velidor::viewer

#endif
