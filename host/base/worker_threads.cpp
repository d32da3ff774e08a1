/*
 * Counts the cores open to the process; if the affinity query fails, hardware_concurrency's count
 * stands, and the clamp raises a 0 to 1.
 */
#include "base/worker_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace velidor::host {

int availableCores(int most) {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::clamp(cores, 1, std::max(1, most));
}

}  // namespace velidor::host
