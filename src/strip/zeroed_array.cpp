#include "strip/zeroed_array.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velidor {

namespace {
// Below this the C heap is cheaper than a mapping.
constexpr std::size_t kMapThreshold = std::size_t{1} << 21;
}  // namespace

void* allocateZeroed(std::size_t bytes, Pages pages) {
    (void)pages;  // only a hint, and only where the system takes it
    if (bytes == 0) return nullptr;
#if defined(__linux__)
    if (bytes >= kMapThreshold) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        if (pages == Pages::huge) madvise(p, bytes, MADV_HUGEPAGE);  // failure only costs speed
#endif
        return p;
    }
#endif
    void* p = std::calloc(bytes, 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void releaseZeroed(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
#if defined(__linux__)
    if (bytes >= kMapThreshold) {
        munmap(memory, bytes);
        return;
    }
#else
    (void)bytes;
#endif
    std::free(memory);
}

}  // namespace velidor
