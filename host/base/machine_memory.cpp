#include "base/machine_memory.h"

#include <algorithm>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace velidor::host {

namespace {

// A control group's limit in bytes, 0 when none is set or it cannot be read.
double limitIn(const char* path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max") return 0.0;
    try {
        const double bytes = std::stod(text);
        return bytes > 0.0 && bytes < 1e18 ? bytes : 0.0;  // v1 reports "no limit" as a huge number
    } catch (...) {
        return 0.0;
    }
}

}  // namespace

double machineMemoryMb() {
    double bytes = 0.0;
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0) bytes = static_cast<double>(pages) * static_cast<double>(size);
    for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        const double limit = limitIn(path);
        if (limit > 0.0) bytes = bytes > 0.0 ? std::min(bytes, limit) : limit;
    }
#endif
    return bytes > 0.0 ? bytes / (1024.0 * 1024.0) : 8192.0;
}

double defaultMemoryBudgetMb() { return 0.9 * machineMemoryMb(); }

}  // namespace velidor::host
