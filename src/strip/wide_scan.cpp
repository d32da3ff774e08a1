#include "strip/wide_scan.h"

#include <cstdlib>

namespace velidor {

bool wideScanChosen() noexcept {
#if VELIDOR_WIDE_SCAN
    const char* plain = std::getenv("VELIDOR_PLAIN_SCAN");
    if (plain != nullptr && plain[0] != '\0') return false;
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace velidor
