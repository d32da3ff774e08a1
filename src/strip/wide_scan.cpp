#include "strip/wide_scan.h"

#include <cstdlib>

namespace velidor {

ScanWidth chosenScanWidth() noexcept {
#if VELIDOR_WIDE_SCAN
    const char* plain = std::getenv("VELIDOR_PLAIN_SCAN");
    if ((plain != nullptr && plain[0] != '\0') || !__builtin_cpu_supports("avx2")) return ScanWidth::plain;
    return ScanWidth::avx2;
#else
    return ScanWidth::plain;
#endif
}

}  // namespace velidor
