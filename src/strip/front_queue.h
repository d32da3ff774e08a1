// The fill front's priority queue: a binary min-heap of (cost, voxel id) pairs
// held inline, one 64-bit word each. Sifting never moves a node past one of equal cost, and the left
// child wins a tie on the way down, so the order of pops is fixed by the order
// of pushes and pops alone.
#ifndef VELIDOR_STRIP_FRONT_QUEUE_H
#define VELIDOR_STRIP_FRONT_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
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
        const std::uint64_t* item;
        std::size_t count;
        std::size_t size() const noexcept { return count; }
        FrontNode operator[](std::size_t i) const noexcept { return unpack(item[i]); }
    };
    View nodes() const noexcept { return View{item_, count_}; }
    std::int32_t idAt(std::size_t i) const noexcept { return unpack(item_[i]).voxelId; }

    // Appends the node and sifts it up while it is strictly cheaper than its parent.
    // The cost must not be NaN.
    void push(FrontNode node) {
        if (count_ + 1 >= capacity_) resize(capacity_ < 16 ? 16 : capacity_ * 2);
        std::size_t i = count_++;
        std::uint64_t* item = item_;
        const std::uint64_t packed = pack(node);
        const std::uint64_t key = packed >> 32;
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(key < (item[p] >> 32))) break;
            item[i] = item[p];
            i = p;
        }
        item[i] = packed;
    }

    // Removes and returns the root (the queue must not be empty), leaving the
    // heap as if the last node had moved to the root and sunk while a child
    // was strictly cheaper. Done bottom-up: the hole goes down the path of
    // cheaper children (the left one on a tie) to a leaf without comparing
    // the moved node, which then rises while it is no dearer than the parent.
    // The path is sorted, so it stops where sinking would have: above the
    // first path node that is not cheaper.
    FrontNode pop() noexcept {
        std::uint64_t* item = item_;
        const std::uint64_t top = item[0];
        const std::size_t count = --count_;
        const std::uint64_t last = item[count];
        if (count == 0) return unpack(top);
        std::size_t i = 0;
        std::size_t c = 1;
        while (c < count) {
#if defined(__GNUC__) || defined(__clang__)
            // The descent is a chain of dependent loads: ask for the line of
            // the great-grandchildren (eight adjacent slots) three levels early.
            const std::size_t ahead = 8 * c + 7;
            if (ahead < count) __builtin_prefetch(item + ahead, 1);
#endif
            // Both tests without a branch; slot `count` (the old last) is still allocated.
            const bool right = (c + 1 < count) & ((item[c] >> 32) > (item[c + 1] >> 32));
            c += right;
            item[i] = item[c];
            i = c;
            c = 2 * c + 1;
        }
        const std::uint64_t lastKey = last >> 32;
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (!(lastKey <= (item[p] >> 32))) break;
            item[i] = item[p];
            i = p;
        }
        item[i] = last;
        return unpack(top);
    }

private:
    // A node as one word: the cost's order key above the id. Keys order as the
    // costs do and are equal exactly when the costs are (-0 is taken as +0),
    // so comparing the upper halves alone keeps every comparison of the costs.
    static std::uint64_t pack(FrontNode node) noexcept {
        const float cost = node.cost == 0.0f ? 0.0f : node.cost;
        std::uint32_t bits;
        std::memcpy(&bits, &cost, sizeof bits);
        const std::uint32_t key = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        return (static_cast<std::uint64_t>(key) << 32) | static_cast<std::uint32_t>(node.voxelId);
    }
    static FrontNode unpack(std::uint64_t packed) noexcept {
        const std::uint32_t key = static_cast<std::uint32_t>(packed >> 32);
        const std::uint32_t bits = (key & 0x80000000u) != 0 ? key & 0x7FFFFFFFu : ~key;
        FrontNode node;
        std::memcpy(&node.cost, &bits, sizeof bits);
        node.voxelId = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed));
        return node;
    }

    // Slot 7 starts a cache line: then a node's eight great-grandchildren
    // (8c + 7 .. 8c + 14) share one line and two children never straddle one.
    void resize(std::size_t capacity) {
        std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[capacity + 8]);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage.get() + 7);
        const std::size_t shift = ((64 - (address & 63)) & 63) / sizeof(std::uint64_t);
        std::uint64_t* item = storage.get() + shift;
        for (std::size_t k = 0; k < count_; ++k) item[k] = item_[k];
        storage_ = std::move(storage);
        item_ = item;
        capacity_ = capacity;
    }

    std::unique_ptr<std::uint64_t[]> storage_;
    std::uint64_t* item_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_FRONT_QUEUE_H
