#include "strip/wide_scan.h"

#include <cstdlib>

namespace velidor {

namespace {

bool set(const char* name) noexcept {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

ScanWidth chosenScanWidth() noexcept {
#if VELIDOR_WIDE_SCAN
    if (set("VELIDOR_PLAIN_SCAN") || !__builtin_cpu_supports("avx2")) return ScanWidth::plain;
    return ScanWidth::avx2;
#else
    return ScanWidth::plain;
#endif
}

}  // namespace velidor
