/*
 * Replaces the global operator new and delete so that a test can make one chosen allocation fail
 * and count the blocks still live. The forms of new go through allocate(), which first asks
 * shouldFail(); a null result becomes std::bad_alloc in the throwing forms and is returned as it
 * is by the nothrow ones. The counters are shared by the whole process, so allocations from other
 * threads use up the countdown too.
 */
#include "support/failing_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#  include <malloc.h>
#endif

namespace {

std::atomic<long> countdown{-1};  // negative: no failure armed
std::atomic<bool> refused{false};
std::atomic<long> live{0};

// Counts from zero: armed with 2, two allocations pass and the third fails, leaving -1, so later
// ones succeed again. A failed exchange reloads n, so two threads can't take the same count.
bool shouldFail() {
    long n = countdown.load();
    while (n >= 0) {
        if (countdown.compare_exchange_weak(n, n - 1)) {
            if (n == 0) {
                refused = true;
                return true;
            }
            return false;
        }
    }
    return false;
}

void* allocate(std::size_t size, std::size_t alignment) {
    if (shouldFail()) return nullptr;
    // malloc(0) may return null, which the callers would take for a failed allocation.
    if (size == 0) size = 1;
    void* p = nullptr;
#if defined(_WIN32)
    // Windows has no posix_memalign; its aligned blocks need _aligned_free.
    p = alignment == 0 ? std::malloc(size) : _aligned_malloc(size, alignment);
#else
    // posix_memalign rejects alignments that are not a multiple of sizeof(void*), and malloc
    // already meets the small ones.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
#endif
    if (p != nullptr) ++live;
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    --live;
    std::free(p);
}

// For blocks from the aligned forms of operator new.
void releaseAligned(void* p) {
#if defined(_WIN32)
    if (p == nullptr) return;
    --live;
    _aligned_free(p);
#else
    // Blocks from posix_memalign are released with plain free, so both kinds share one path here.
    release(p);
#endif
}

}  // namespace

namespace velidor::test {

AllocationFailure::AllocationFailure(long failingAllocation) {
    // Cleared before arming, so a failure right after the next line is not wiped out.
    refused = false;
    countdown = failingAllocation;
}
// Disarms a countdown that never ran out, so it can't hit later code.
AllocationFailure::~AllocationFailure() { countdown = -1; }
bool AllocationFailure::triggered() const { return refused; }
long liveAllocations() { return live; }

}  // namespace velidor::test

void* operator new(std::size_t size) {
    if (void* p = allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
