// The server's stop: it must end serve() whenever it comes, and the close
// that follows must end even when a worker hands a connection back meanwhile.
#include "guarded_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace velidor::viewer {
namespace {

// A hang is the fault these tests look for: report it and end, rather than
// leave ctest waiting on a thread that cannot be stopped.
template <class Run>
auto within(const char* what, Run run) {
    auto done = std::async(std::launch::async, run);
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not end\n", what);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return done.get();
}

ConnectionLimits fewWorkers() {
    ConnectionLimits limits;
    limits.workers = 2;
    return limits;
}

struct Server {
    GuardedServer server{[](const std::string&, const std::string&) { return std::size_t{64}; }, fewWorkers()};
    int port = 0;
    Server() {
        server.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
        port = server.bind_to_any_port("127.0.0.1");
        server.adoptListener();
    }
};

TEST(GuardedServerStop, BeforeServeBeganServeReturnsAtOnce) {
    Server s;
    s.server.stopServing();
    EXPECT_TRUE(within("serve() after a stop", [&] { return s.server.serve(); }));
    EXPECT_TRUE(s.server.closeConnections(std::chrono::milliseconds(1000)));
    // A second stop, as a signal after a failed analysis's, changes nothing.
    s.server.stopServing();
}

TEST(GuardedServerStop, BeforeTheSocketIsAdoptedStillStops) {
    GuardedServer server{[](const std::string&, const std::string&) { return std::size_t{64}; }, fewWorkers()};
    ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
    server.stopServing();
    server.adoptListener();
    EXPECT_TRUE(within("serve() after an early stop", [&] { return server.serve(); }));
}

// Clients keep asking on keep-alive connections while the server stops, so
// workers hand connections back to the event loop as it ends.
TEST(GuardedServerStop, WhileAnsweringEndsServeAndTheClose) {
    for (int round = 0; round < 20; ++round) {
        Server s;
        auto served = std::async(std::launch::async, [&] { return s.server.serve(); });
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int k = 0; k < 6; ++k)
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", s.port);
                client.set_keep_alive(true);
                while (client.Get("/ping")) ++answered;
            });
        within("the first answers", [&] {
            while (answered < 12) std::this_thread::yield();
        });
        s.server.stopServing();
        EXPECT_TRUE(within("serve() stopped while serving", [&] { return served.get(); })) << "round " << round;
        EXPECT_TRUE(within("closing the connections", [&] {
            return s.server.closeConnections(std::chrono::milliseconds(2000));
        })) << "round " << round;
        for (std::thread& t : clients) t.join();
    }
}

}  // namespace
}  // namespace velidor::viewer
