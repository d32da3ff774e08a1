#include "http_server.h"

#include <httplib.h>

#include <optional>
#include <stdexcept>

#include "part_upload.h"
#include "request_guard.h"
#include "viewer_page.h"

namespace velidor::viewer {

struct HttpServer::Impl {
    ViewerSession& session;
    httplib::Server server;
    std::optional<RequestGuard> guard;
    explicit Impl(ViewerSession& s) : session(s) {}
};

namespace {

void send(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    if (!answer.stream) return res.set_content(answer.body, answer.type.c_str());
    res.set_chunked_content_provider(answer.type, [stream = answer.stream](std::size_t, httplib::DataSink& sink) {
        stream([&sink](const std::string& piece) { return sink.write(piece.data(), piece.size()); });
        sink.done();
        return true;
    });
}

}  // namespace

HttpServer::HttpServer(ViewerSession& session) : impl_(std::make_unique<Impl>(session)) {
    httplib::Server& s = impl_->server;
    s.set_payload_max_length(kMaxUploadBytes);
    s.set_read_timeout(60, 0);
    s.set_write_timeout(60, 0);
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"}});
    // Checked before any body is read.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string token =
            req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-Velidor-Token");
        const std::string reason = impl_->guard->refusal(token, req.get_header_value("Host"));
        if (reason.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send(res, errorAnswer(403, reason));
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* reason = res.status == 404   ? "no such resource"
                             : res.status == 413 ? "the request body is too large"
                                                 : "request refused";
        send(res, errorAnswer(res.status, reason));
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string reason = "internal error";
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::exception& x) {
            reason = x.what();
        } catch (...) {
        }
        send(res, errorAnswer(500, reason));
    });
    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; img-src data: blob:");
        res.set_content(viewerPage(), "text/html; charset=utf-8");
    });
    s.Get("/api/progress", [this](const httplib::Request&, httplib::Response& res) { send(res, impl_->session.progress()); });
    s.Get("/api/report", [this](const httplib::Request&, httplib::Response& res) { send(res, impl_->session.report()); });
    s.Get("/api/scene", [this](const httplib::Request&, httplib::Response& res) { send(res, impl_->session.scene()); });
    s.Get(R"(/api/array/([a-z0-9/\-]{1,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, impl_->session.array(req.matches[1]));
    });
    s.Post("/api/fill", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxFillBodyBytes) return send(res, errorAnswer(413, "the request body is too large"));
        send(res, impl_->session.fill(req.body));
    });
    s.Post("/api/suggest-gates", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxFillBodyBytes) return send(res, errorAnswer(413, "the request body is too large"));
        send(res, impl_->session.suggestGates(req.body));
    });
    s.Post("/api/part", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, impl_->session.openPart(req.get_param_value("name"), req.body));
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port, const std::string& token) {
    httplib::Server& s = impl_->server;
    int bound = port;
    if (port == 0) bound = s.bind_to_any_port(host);
    else if (!s.bind_to_port(host, port)) bound = -1;
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    impl_->guard.emplace(token, host, bound);
    return bound;
}

bool HttpServer::serve() { return impl_->server.listen_after_bind(); }

void HttpServer::stop() { impl_->server.stop(); }

bool HttpServer::running() const { return impl_->server.is_running(); }

}  // namespace velidor::viewer
