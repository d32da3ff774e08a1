#include "run_viewer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "base/base.h"
#include "http_server.h"
#include "open_browser.h"
#include "run/run.h"
#include "session_token.h"
#include "viewer_session.h"

namespace velidor::viewer {

namespace {

using host::kInputFailure;
using host::kRunFailure;

// SIGINT and SIGTERM go to one thread, which stops the server; before the
// server runs they end the program at once.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        // Every thread started from here on inherits the blocked mask.
        thread_ = std::thread([this] {
            int signal = 0;
            sigwait(&set_, &signal);
            std::lock_guard lock(mutex_);
            stopped_ = true;
            if (server_ == nullptr) std::_Exit(128 + signal);
            server_->stop();
        });
        thread_.detach();
    }
    // Input: the server to stop. Output: false when a signal came already.
    bool attach(HttpServer* server) {
        std::lock_guard lock(mutex_);
        server_ = server;
        return !stopped_;
    }
    void detach() {
        std::lock_guard lock(mutex_);
        server_ = nullptr;
    }
    // Detaches on every way out, an exception's too, before the server goes.
    struct Attached {
        StopSignals& signals;
        ~Attached() { signals.detach(); }
    };

private:
    sigset_t set_;
    std::thread thread_;
    std::mutex mutex_;
    HttpServer* server_ = nullptr;
    bool stopped_ = false;
};

// The first analysis, beside the server: a part that cannot be analysed
// ends the viewer as analyse would end (one line, its exit status).
class AnalysisThread {
public:
    AnalysisThread(const host::Options& options, ViewerSession& session, HttpServer& server, std::atomic<int>& failed)
        : thread_([&options, &session, &server, &failed, this] {
              try {
                  host::Progress progress(options.quiet);
                  progress.onStep([&session](const std::string& step) { session.analysing(step); });
                  session.load(host::analysePart(options, progress, "", [&session](const host::Results& voxelized) {
                      session.preview(voxelized);
                  }));
              } catch (const std::exception& e) {
                  session.fail(e.what());
                  failed = host::reportFailure(e);
                  // Done before the server stops, so that the stop is not taken for a signal's.
                  finished_ = true;
                  // Also when serve() has not begun yet: it then returns as soon as it starts.
                  server.stop();
              }
              finished_ = true;
          }) {}
    ~AnalysisThread() {
        if (thread_.joinable()) thread_.join();
    }
    bool finished() const { return finished_; }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace

int runViewer(const host::Options& options, const ViewerOptions& viewer) {
    if (!options.outDir.empty() || !options.jsonPath.empty()) {
        std::cerr << "velidor: view writes no files; use analyse for --out and --json\n";
        return kInputFailure;
    }
    static StopSignals signals;
    // The address is the only line on stdout: whatever else writes there
    // (the solver's freeze-off line) goes to stderr instead.
    std::cout.flush();
    std::fflush(stdout);
    const int addressOut = dup(STDOUT_FILENO);
    if (addressOut < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::cerr << "velidor: cannot set up standard output\n";
        return kRunFailure;
    }
    try {
        if (viewer.host != "127.0.0.1")
            std::cerr << "velidor: warning: listening on " << viewer.host
                      << ", not only on this machine's loopback address\n";
        // The address comes first and the page shows how the analysis goes.
        ViewerSession session(options);
        HttpServer server(session);
        const std::string token = newSessionToken();
        const int port = server.bind(viewer.host, viewer.port, token);
        const std::string shownHost = viewer.host.find(':') != std::string::npos ? "[" + viewer.host + "]" : viewer.host;
        const std::string url = "http://" + shownHost + ":" + std::to_string(port) + "/?token=" + token;
        const std::string lineOut = url + "\n";
        if (write(addressOut, lineOut.data(), lineOut.size()) != static_cast<ssize_t>(lineOut.size())) {
            std::cerr << "velidor: cannot write the address on standard output\n";
            return kRunFailure;
        }
        close(addressOut);
        if (viewer.openBrowser) openBrowser(url);
        if (!signals.attach(&server)) return 0;
        const StopSignals::Attached attached{signals};
        std::atomic<int> failed{0};
        AnalysisThread analysis(options, session, server, failed);
        const bool served = server.serve();
        // Stopped while the part is still analysed: nothing to wait for.
        if (!analysis.finished() && !failed) std::_Exit(0);
        const int status = failed ? failed.load() : served ? 0 : kRunFailure;
        // A fill cannot be interrupted: a stop does not wait for it.
        if (!server.closeConnections(std::chrono::milliseconds(300))) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    } catch (const std::exception& e) {
        return host::reportFailure(e);
    }
}

}  // namespace velidor::viewer
