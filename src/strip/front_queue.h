// The fill front's priority queue: a binary min-heap of (cost, voxel id) pairs
// held inline. Sifting never moves a node past one of equal cost, and the left
// child wins a tie on the way down, so the order of pops is fixed by the order
// of pushes and pops alone.
#ifndef VELIDOR_STRIP_FRONT_QUEUE_H
#define VELIDOR_STRIP_FRONT_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace velidor {

struct FrontNode {
    float cost;             // the voxel's fillCost when it joined the front
    std::int32_t voxelId;
};

class FrontQueue {
public:
    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }
    void clear() noexcept { count_ = 0; }
    // Room for n nodes (plus the spare slot pop reads), allocated once.
    void reserve(std::size_t n) {
        if (n + 1 > capacity_) resize(n + 1);
    }
    // The waiting nodes in heap order.
    struct View {
        const float* cost;
        const std::int32_t* id;
        std::size_t count;
        std::size_t size() const noexcept { return count; }
        FrontNode operator[](std::size_t i) const noexcept { return FrontNode{cost[i], id[i]}; }
    };
    View nodes() const noexcept { return View{costs_.get(), ids_.get(), count_}; }
    std::int32_t idAt(std::size_t i) const noexcept { return ids_[i]; }

    // Appends the node and sifts it up while it is strictly cheaper than its parent.
    void push(FrontNode node) {
        if (count_ + 1 >= capacity_) resize(capacity_ < 16 ? 16 : capacity_ * 2);
        std::size_t i = count_++;
        float* cost = costs_.get();
        std::int32_t* id = ids_.get();
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(node.cost < cost[p])) break;
            cost[i] = cost[p];
            id[i] = id[p];
            i = p;
        }
        cost[i] = node.cost;
        id[i] = node.voxelId;
    }

    // Removes and returns the root (the queue must not be empty), leaving the
    // heap as if the last node had moved to the root and sunk while a child
    // was strictly cheaper. Done bottom-up: the hole goes down the path of
    // cheaper children (the left one on a tie) to a leaf without comparing
    // the moved node, which then rises while it is no dearer than the parent.
    // The path is sorted, so it stops where sinking would have: above the
    // first path node that is not cheaper (costs are never NaN).
    FrontNode pop() noexcept {
        float* cost = costs_.get();
        std::int32_t* id = ids_.get();
        const FrontNode top{cost[0], id[0]};
        const std::size_t count = --count_;
        const float lastCost = cost[count];
        const std::int32_t lastId = id[count];
        if (count == 0) return top;
        std::size_t i = 0;
        std::size_t c = 1;
        while (c < count) {
#if defined(__GNUC__) || defined(__clang__)
            // The descent is a chain of dependent loads: ask for the line of
            // the great-grandchildren (eight adjacent slots) three levels early.
            const std::size_t ahead = 8 * c + 7;
            if (ahead < count) {
                __builtin_prefetch(cost + ahead);
                __builtin_prefetch(id + ahead, 1);
            }
#endif
            // Both tests without a branch; slot `count` (the old last) is still allocated.
            const bool right = (c + 1 < count) & (cost[c] > cost[c + 1]);
            c += right;
            cost[i] = cost[c];
            id[i] = id[c];
            i = c;
            c = 2 * c + 1;
        }
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(lastCost <= cost[p])) break;
            cost[i] = cost[p];
            id[i] = id[p];
            i = p;
        }
        cost[i] = lastCost;
        id[i] = lastId;
        return top;
    }

private:
    void resize(std::size_t capacity) {
        std::unique_ptr<float[]> c(new float[capacity]);
        std::unique_ptr<std::int32_t[]> d(new std::int32_t[capacity]);
        for (std::size_t k = 0; k < count_; ++k) {
            c[k] = costs_[k];
            d[k] = ids_[k];
        }
        costs_ = std::move(c);
        ids_ = std::move(d);
        capacity_ = capacity;
    }

    // Costs apart from ids: the sifts compare only costs, so these stay in cache.
    std::unique_ptr<float[]> costs_;
    std::unique_ptr<std::int32_t[]> ids_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_FRONT_QUEUE_H
