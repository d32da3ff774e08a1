// The session the server's request threads share: fills, streamed fills and a
// gate suggestion run while other requests read the part shown.
#include "viewer_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "part_fixtures.h"
#include "run/run.h"

namespace velidor::viewer {
namespace {

// A plate 12 x 6 x 2 mm with a hole, on a grid of 0.4 mm.
host::PartMesh plate() {
    // Sizes are in cells of 0.5 mm: 24 x 12 x 4 cells make 12 x 6 x 2 mm. The second box, passed
    // with false, cuts cells 9 to 13 by 4 to 8 through the full height, a hole from x = 4.5 to 6.5
    // and y = 2 to 4 mm.
    host::test::CellShape shape(24, 12, 4, 0.5);
    shape.box(0, 0, 0, 24, 12, 4).box(9, 4, 0, 13, 8, 4, false);
    return shape.mesh();
}

host::Options plateOptions(std::vector<std::array<double, 3>> gates) {
    host::Options options;
    options.voxelSize = 0.4;
    options.quiet = true;
    options.gates = std::move(gates);
    return options;
}

host::Results analysed(const host::Options& options) {
    host::Progress progress = host::Progress::silent();
    return host::analyseMesh(options, plate(), "plate", progress);
}

std::string fillBody(const std::array<double, 3>& gate, const char* answer) {
    // The doubled braces make "gates" a list holding one x, y, z triple, the shape a request with
    // several gates would extend.
    return nlohmann::json{{"gates", {{gate[0], gate[1], gate[2]}}}, {"answer", answer}}.dump();
}

// In mm on the plate. The middle gate sits at y = 0.5 because (6, 3) would fall inside the hole.
const std::array<double, 3> kLeft{0.5, 3.0, 1.0}, kRight{11.5, 3.0, 1.0}, kMiddle{6.0, 0.5, 1.0};

TEST(ViewerSession, RequestsReadThePartShownWhileFillsAndASuggestionRun) {
    ViewerSession session(plateOptions({kLeft}), analysed(plateOptions({kLeft})));
    // One count per working thread below. The readers loop until it reaches 0, so a thread added
    // or removed must change this number too.
    std::atomic<int> filling{3};
    std::vector<std::thread> threads;
    // A fill superseded while it waited is refused with 409; any other answer is a fault.
    threads.emplace_back([&] {
        for (int k = 0; k < 4; ++k) {
            // Starts with the right gate, since the session opens on the left one, so the first
            // fill already asks for a different result.
            const Answer a = session.fill(fillBody(k % 2 ? kLeft : kRight, "page"));
            EXPECT_TRUE(a.status == 200 || a.status == 409) << a.status << " " << a.body;
        }
        --filling;
    });
    threads.emplace_back([&] {
        for (int k = 0; k < 3; ++k) {
            const Answer a = session.fill(fillBody(k % 2 ? kRight : kMiddle, "stream"));
            ASSERT_EQ(a.status, 200) << a.body;
            ASSERT_TRUE(a.stream);
            std::size_t bytes = 0;
            a.stream([&bytes](const std::string& piece) {
                bytes += piece.size();
                return true;
            });
            EXPECT_GT(bytes, 0u);
        }
        --filling;
    });
    threads.emplace_back([&] {
        const Answer a = session.suggestGates(R"({"count": 1, "candidates": 2})");
        EXPECT_EQ(a.status, 200) << a.body;
        --filling;
    });
    for (int reader = 0; reader < 2; ++reader)
        threads.emplace_back([&] {
            // The body runs before the test of the counter, so each reader makes at least one pass
            // even if the work has already ended.
            do {
                EXPECT_EQ(session.progress().status, 200);
                EXPECT_EQ(session.scene().status, 200);
                const Answer order = session.array("layer/fill-order");
                EXPECT_EQ(order.status, 200);
                EXPECT_FALSE(order.body.empty());
                EXPECT_EQ(session.array("weld-line-segments").status, 200);
                const Answer report = session.report();
                // Must stop here on a bad status: parse throws on a body that is not JSON, and an
                // exception leaving a thread ends the whole test program.
                ASSERT_EQ(report.status, 200);
                // A missing "fill" fails as well, because indexing a non-const object inserts null
                // for an absent key.
                EXPECT_FALSE(nlohmann::json::parse(report.body)["fill"].is_null());
            } while (filling > 0);
        });
    for (std::thread& t : threads) t.join();

    // Whatever ran before, the last fill shows what a fresh analysis with its gate shows.
    ASSERT_EQ(session.fill(fillBody(kRight, "report")).status, 200);
    ViewerSession fresh(plateOptions({kRight}), analysed(plateOptions({kRight})));
    for (const char* layer : {"layer/fill-order", "layer/fill-cost", "layer/weld-lines", "weld-line-segments"})
        EXPECT_EQ(session.array(layer).body, fresh.array(layer).body) << layer;
    EXPECT_EQ(nlohmann::json::parse(session.report().body)["fill"], nlohmann::json::parse(fresh.report().body)["fill"]);
}

}  // namespace
}  // namespace velidor::viewer
