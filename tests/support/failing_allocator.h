// Fault injection for the global allocation functions of a test binary: a
// scope makes the n-th allocation from its start (counted from 0) fail as if
// memory had run out, and counts live allocations so leaks show without a
// leak checker.
#ifndef VELIDOR_TESTS_SUPPORT_FAILING_ALLOCATOR_H
#define VELIDOR_TESTS_SUPPORT_FAILING_ALLOCATOR_H

namespace velidor::test {

class AllocationFailure {
public:
    explicit AllocationFailure(long failingAllocation);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    // True once the chosen allocation has been refused.
    bool triggered() const;
};

// Allocations made through the global functions and not yet freed.
long liveAllocations();

// Whether liveAllocations() sees every allocation of the library. On Windows
// the C++ runtime DLL allocates through its own functions some memory (stream
// and string internals) that the program later frees through the replacements.
#if defined(_WIN32)
constexpr bool kCountsEveryAllocation = false;
#else
constexpr bool kCountsEveryAllocation = true;
#endif

}  // namespace velidor::test

#endif
