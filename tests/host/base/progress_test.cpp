#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/progress.h"

namespace velidor::host::test {
namespace {

std::vector<std::string> names(const std::vector<std::pair<std::string, double>>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.first);
    return out;
}

// A step run beside the next ones on another thread keeps the place it began
// at, its own time and its warnings' place, so the report reads as a run one
// step after another; the observer hears of it on the caller's thread.
TEST(Progress, StepBesideTheNextOnesKeepsItsPlaceItsTimeAndItsWarnings) {
    Progress progress(true);
    std::vector<std::string> heard;
    const std::thread::id caller = std::this_thread::get_id();
    bool heardOnCaller = true;
    progress.onStep([&](const std::string& step) {
        heard.push_back(step);
        heardOnCaller = heardOnCaller && std::this_thread::get_id() == caller;
    });
    progress.begin("first");
    progress.warn("before");
    Progress beside = progress.beside("beside");
    std::thread worker([&beside] {
        beside.percent(50);
        beside.warn("from beside");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        beside.end();
    });
    progress.begin("next");
    progress.warn("from next");
    progress.record("elsewhere", 0.5);
    worker.join();
    progress.end();
    progress.join(beside);

    EXPECT_EQ(names(progress.steps()), (std::vector<std::string>{"first", "beside", "elsewhere", "next"}));
    EXPECT_EQ(names(progress.peakMemory()), (std::vector<std::string>{"first", "beside", "next"}));
    EXPECT_EQ(progress.warnings(), (std::vector<std::string>{"before", "from beside", "from next"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "beside", "next"}));
    EXPECT_TRUE(heardOnCaller);
    EXPECT_GE(progress.steps()[1].second, 0.05);
    // Joined once, it adds nothing a second time.
    progress.join(beside);
    EXPECT_EQ(progress.steps().size(), 4u);
}

}  // namespace
}  // namespace velidor::host::test
