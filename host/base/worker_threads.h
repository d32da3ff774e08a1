// Worker threads for the host's own passes.
#ifndef VELIDOR_HOST_BASE_WORKER_THREADS_H
#define VELIDOR_HOST_BASE_WORKER_THREADS_H

#include <algorithm>
#include <thread>
#include <vector>

namespace velidor::host {

// Cores this process may run on (its affinity mask, so a run under taskset
// does not start more workers than it has cores), at most `most`.
int availableCores(int most = 8);

// Runs work(begin, end) on `threads` contiguous slices that together cover
// [0, count); the calling thread takes the first.
template <typename Work>
void parallelSlices(int threads, long long count, Work work) {
    threads = static_cast<int>(std::max(1LL, std::min<long long>(threads, count)));
    if (count <= 0) return;
    const long long slice = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        const long long begin = t * slice, end = std::min(count, begin + slice);
        if (begin < end) workers.emplace_back(work, begin, end);
    }
    work(0LL, std::min(count, slice));
    for (std::thread& worker : workers) worker.join();
}

}  // namespace velidor::host

#endif
