/*
 * Picks the block scan's width from the build, the environment and the processor, with the plain
 * scan as the fallback.
 */
#include "strip/wide_scan.h"

#include <cstdlib>

namespace velidor {

#if VELIDOR_WIDE_SCAN
namespace {

// Only emptiness is tested, so a value of 0 also counts as set.
bool set(const char* name) noexcept {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace
#endif

ScanWidth chosenScanWidth() noexcept {
#if VELIDOR_WIDE_SCAN
    if (set("VELIDOR_PLAIN_SCAN") || !__builtin_cpu_supports("avx2")) return ScanWidth::plain;
    if (set("VELIDOR_NO_AVX512")) return ScanWidth::avx2;
    // The AVX-512 scan is compiled for all five features, so one missing drops the choice to AVX2.
    const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2") &&
                      __builtin_cpu_supports("popcnt");
    return wide ? ScanWidth::avx512 : ScanWidth::avx2;
#else
    return ScanWidth::plain;
#endif
}

}  // namespace velidor
