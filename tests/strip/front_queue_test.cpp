#include "strip/front_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velidor {
namespace {

std::vector<std::int32_t> popAll(FrontQueue& q) {
    std::vector<std::int32_t> ids;
    while (!q.empty()) ids.push_back(q.pop().voxelId);
    return ids;
}

TEST(FrontQueue, KeepsTiesInTheirOrderOfArrival) {
    struct Case {
        const char* name;
        std::vector<FrontNode> pushes;
        std::vector<std::int32_t> popOrder;
    };
    const Case cases[] = {
        {"a node never passes an equal parent", {{5, 1}, {5, 2}, {5, 3}}, {1, 3, 2}},
        // Root replaced by the last node: it stays above an equal child.
        {"the moved node stops at an equal child", {{0, 1}, {5, 2}, {5, 3}}, {1, 3, 2}},
        // Two equal children under a heavier moved node: the left one rises.
        {"the left child wins a tie", {{0, 1}, {3, 2}, {3, 3}, {9, 4}}, {1, 2, 3, 4}},
        {"strictly cheaper nodes rise", {{4, 1}, {3, 2}, {2, 3}, {1, 4}}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        FrontQueue q;
        for (const FrontNode& n : c.pushes) q.push(n);
        EXPECT_EQ(popAll(q), c.popOrder) << c.name;
    }
}

// The literal heap of separately allocated nodes with swaps, against which the
// inline queue must give the same pops, ties included.
struct ReferenceHeap {
    std::vector<std::unique_ptr<FrontNode>> a;
    void push(FrontNode n) {
        a.push_back(std::make_unique<FrontNode>(n));
        std::size_t i = a.size() - 1;
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(a[i]->cost < a[p]->cost)) break;
            std::swap(a[i], a[p]);
            i = p;
        }
    }
    FrontNode pop() {
        std::unique_ptr<FrontNode> top = std::move(a[0]);
        a[0] = std::move(a.back());
        a.pop_back();
        const std::size_t n = a.size();
        std::size_t i = 0, c = 1;
        while (c < n) {
            if (c + 1 < n && a[c]->cost > a[c + 1]->cost) ++c;
            if (!(a[c]->cost < a[i]->cost)) break;
            std::swap(a[i], a[c]);
            i = c;
            c = 2 * c + 1;
        }
        return *top;
    }
};

TEST(FrontQueue, PopsLikeTheLiteralHeapUnderManyTies) {
    std::uint32_t state = 12345;
    auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
    FrontQueue q;
    ReferenceHeap r;
    // Few distinct costs, of both signs, both zeros (equal), subnormals and
    // infinities among them.
    const float inf = std::numeric_limits<float>::infinity();
    const float costs[16] = {-inf, -1e20f, -3.0f, -1.0f, -1e-40f, -0.0f, 0.0f, 1e-40f,
                             1.0f, 1.0f,   2.0f,  3.0f,  5.0f,    1e20f, inf,  0.0f};
    std::int32_t id = 0;
    for (int step = 0; step < 20000; ++step) {
        if (r.a.empty() || next() % 3 != 0) {
            const FrontNode n{costs[next() % 16], id++};
            q.push(n);
            r.push(n);
        } else {
            const FrontNode x = q.pop(), y = r.pop();
            ASSERT_EQ(x.voxelId, y.voxelId) << step;
            ASSERT_EQ(x.cost, y.cost) << step;
        }
    }
    while (!r.a.empty()) ASSERT_EQ(q.pop().voxelId, r.pop().voxelId);
    EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace velidor
