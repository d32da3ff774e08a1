/*
 * Routes requests to a viewer session and turns its answers into HTTP responses. bind() must come
 * before serve(): it opens the port and then fills in the guard that the pre-routing handler
 * dereferences. A request passes that handler first; a refusal ends it with 403, otherwise its
 * route runs. Small JSON bodies are collected in memory before the session sees them, while an
 * uploaded part is stored piece by piece and then handed over.
 */
#include "http_server.h"

#include <httplib.h>

#include <optional>
#include <stdexcept>

#include "guarded_server.h"
#include "part_upload.h"
#include "request_guard.h"
#include "viewer_page.h"

namespace velidor::viewer {

namespace {

// The largest body each route takes; anything else takes no more than a fill.
std::size_t bodyLimit(const std::string& method, const std::string& path) {
    if (method == "POST" && path == "/api/part") return kMaxUploadBytes;
    return kMaxFillBodyBytes;
}

// Copies an answer into the response, either whole or as a chunked body. The stream is captured by
// value because the library calls the provider while writing the response, after the handler and
// its temporary Answer are gone.
void send(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    if (!answer.stream) return res.set_content(answer.body, answer.type.c_str());
    res.set_chunked_content_provider(answer.type, [stream = answer.stream](std::size_t, httplib::DataSink& sink) {
        stream([&sink](const std::string& piece) { return sink.write(piece.data(), piece.size()); });
        sink.done();
        return true;
    });
}

// Input: reader, the request's body as it arrives. Output: the body, or
// false with res set to the refusal when it is longer than limit (a chunked
// body is cut there) or broke off.
bool readSmallBody(const httplib::ContentReader& reader, httplib::Response& res, std::string& body) {
    bool tooLarge = false;
    const bool whole = reader([&](const char* data, std::size_t size) {
        // body never exceeds the limit, so the subtraction cannot wrap. With 65000 of 65536 bytes
        // held, a piece of 536 still fits and one of 537 is refused before it is appended.
        if (size > kMaxFillBodyBytes - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    if (whole) return true;
    // Refusing a piece also makes the reader return false, so tooLarge is what tells the 413 from
    // the 400.
    send(res, tooLarge ? errorAnswer(413, "the request body is too large")
                       : errorAnswer(400, "the request body broke off"));
    return false;
}

}  // namespace

struct HttpServer::Impl {
    ViewerSession& session;
    GuardedServer server{bodyLimit};
    std::optional<RequestGuard> guard;
    explicit Impl(ViewerSession& s) : session(s) {}
};

HttpServer::HttpServer(ViewerSession& session) : impl_(std::make_unique<Impl>(session)) {
    httplib::Server& s = impl_->server;
    // One ceiling for the whole server, so it has to be the larger one; the smaller limit for JSON
    // bodies comes from bodyLimit and readSmallBody.
    s.set_payload_max_length(kMaxUploadBytes);
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"}});
    // Checked before any body is read.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A token parameter wins over the header, even an empty one.
        const std::string token =
            req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-Velidor-Token");
        const std::string reason = impl_->guard->refusal(token, req.get_header_value("Host"));
        if (reason.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send(res, errorAnswer(403, reason));
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // An answer a handler already filled in keeps its own text; this covers statuses set
        // without a body, such as 404 for an unmatched path.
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
            // std::bad_alloc is caught ahead of its base std::exception, or this text would not be
            // reached.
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
    // The name must match in full: lower-case letters, digits, '/' and '-', 1 to 64 of them.
    // Others find no route and get the 404 text.
    s.Get(R"(/api/array/([a-z0-9/\-]{1,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, impl_->session.array(req.matches[1]));
    });
    // Taking a ContentReader makes the library leave the body unread until the handler asks for
    // it. When readSmallBody returns false the refusal is already in res.
    s.Post("/api/fill", [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        if (readSmallBody(reader, res, body)) send(res, impl_->session.fill(body));
    });
    s.Post("/api/pull", [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        if (readSmallBody(reader, res, body)) send(res, impl_->session.repull(body));
    });
    s.Post("/api/find-pull",
           [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
               std::string body;
               if (readSmallBody(reader, res, body)) send(res, impl_->session.findPull(body));
           });
    s.Post("/api/suggest-gates",
           [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
               std::string body;
               if (readSmallBody(reader, res, body)) send(res, impl_->session.suggestGates(body));
           });
    // The part goes to a file as it arrives; a chunked one is cut at the limit.
    s.Post("/api/part", [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
        // openPart takes the pointer over, and the file goes with its last holder; on an early
        // return that is this handler, so a refused upload is removed.
        std::shared_ptr<UploadedPart> part;
        try {
            part = std::make_shared<UploadedPart>(req.get_param_value("name"));
        } catch (const host::InputError& e) {
            return send(res, errorAnswer(400, e.what()));
        }
        std::size_t received = 0;
        bool tooLarge = false, unstored = false;
        const bool whole = reader([&](const char* data, std::size_t size) {
            // received stays within the limit until a piece is refused, and a refusal ends the
            // reading, so the subtraction does not wrap.
            tooLarge = size > kMaxUploadBytes - received;
            unstored = !tooLarge && !part->append(data, size);
            received += size;
            return !tooLarge && !unstored;
        });
        // The specific causes come first, since either of them also leaves whole false.
        if (tooLarge)
            return send(res, errorAnswer(413, part->name() + ": larger than the upload limit of " +
                                                  std::to_string(kMaxUploadBytes) + " bytes"));
        if (unstored) return send(res, errorAnswer(500, part->name() + ": cannot be stored for reading"));
        if (!whole) return send(res, errorAnswer(400, part->name() + ": the upload broke off"));
        try {
            part->finish();
        } catch (const host::InputError& e) {
            return send(res, errorAnswer(400, e.what()));
        }
        send(res, impl_->session.openPart(std::move(part)));
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port, const std::string& token) {
    httplib::Server& s = impl_->server;
    int bound = port;
    if (port == 0) bound = s.bind_to_any_port(host);
    else if (!s.bind_to_port(host, port)) bound = -1;
    // Either bind call failing leaves -1 here, and nothing below runs, so the guard stays empty.
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    impl_->server.adoptListener();
    // With port 0 the number is known only now; the guard takes the bound one, not the requested
    // 0.
    impl_->guard.emplace(token, host, bound);
    return bound;
}

bool HttpServer::serve() { return impl_->server.serve(); }

bool HttpServer::closeConnections(std::chrono::milliseconds wait) { return impl_->server.closeConnections(wait); }

void HttpServer::stop() { impl_->server.stopServing(); }


}  // namespace velidor::viewer
