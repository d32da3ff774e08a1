// Worker threads for the host's own passes.
#ifndef VELIDOR_HOST_BASE_WORKER_THREADS_H
#define VELIDOR_HOST_BASE_WORKER_THREADS_H

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velidor::host {

// Cores this process may run on (its affinity mask, so a run under taskset
// does not start more workers than it has cores), at most `most`.
int availableCores(int most = 8);

// Runs work(begin, end) on `threads` contiguous slices that together cover
// [0, count); the calling thread takes the first. An exception in any slice
// (out of memory, most likely), or no thread to be had, is thrown here once
// every started slice has ended.
template <typename Work>
void parallelSlices(int threads, long long count, Work work) {
    threads = static_cast<int>(std::max(1LL, std::min<long long>(threads, count)));
    if (count <= 0) return;
    const long long slice = (count + threads - 1) / threads;
    std::mutex failureGuard;
    std::exception_ptr failure;
    auto guarded = [&](long long begin, long long end) {
        try {
            work(begin, end);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureGuard);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<std::size_t>(threads));
        for (int t = 1; t < threads; ++t) {
            const long long begin = t * slice, end = std::min(count, begin + slice);
            if (begin < end) workers.emplace_back(guarded, begin, end);
        }
    } catch (...) {
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    guarded(0LL, std::min(count, slice));
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace velidor::host

#endif
