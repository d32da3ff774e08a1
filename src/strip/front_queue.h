// The fill front's priority queue: a binary min-heap of (cost, voxel id) records
// held inline. Sifting never moves a node past one of equal cost, and the left
// child wins a tie on the way down, so the order of pops is fixed by the order
// of pushes and pops alone.
#ifndef VELIDOR_STRIP_FRONT_QUEUE_H
#define VELIDOR_STRIP_FRONT_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velidor {

struct FrontNode {
    float cost;             // the voxel's fillCost when it joined the front
    std::int32_t voxelId;
};

class FrontQueue {
public:
    bool empty() const noexcept { return nodes_.empty(); }
    std::size_t size() const noexcept { return nodes_.size(); }
    void clear() noexcept { nodes_.clear(); }
    void reserve(std::size_t n) { nodes_.reserve(n); }
    // The waiting nodes in heap order.
    const std::vector<FrontNode>& nodes() const noexcept { return nodes_; }

    // Appends the node and sifts it up while it is strictly cheaper than its parent.
    void push(FrontNode node) {
        nodes_.push_back(node);
        std::size_t i = nodes_.size() - 1;
        FrontNode* h = nodes_.data();
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(node.cost < h[p].cost)) break;
            h[i] = h[p];
            i = p;
        }
        h[i] = node;
    }

    // Removes and returns the root (the queue must not be empty): the last node
    // moves to the root and sinks while a child is strictly cheaper.
    FrontNode pop() noexcept {
        FrontNode* h = nodes_.data();
        const FrontNode top = h[0];
        const FrontNode last = h[nodes_.size() - 1];
        nodes_.pop_back();
        const std::size_t count = nodes_.size();
        if (count == 0) return top;
        std::size_t i = 0;
        std::size_t c = 1;
        while (c < count) {
            if (c + 1 < count && h[c].cost > h[c + 1].cost) ++c;
            if (!(h[c].cost < last.cost)) break;
            h[i] = h[c];
            i = c;
            c = 2 * c + 1;
        }
        h[i] = last;
        return top;
    }

private:
    std::vector<FrontNode> nodes_;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_FRONT_QUEUE_H
