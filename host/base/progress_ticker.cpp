/*
 * A thread waits for each tenth of the expected time and reports it, until the destructor sets the
 * flag under the mutex, wakes the thread and joins it.
 */
#include "base/progress_ticker.h"

#include <chrono>
#include <system_error>

namespace velidor::host {

ProgressTicker::ProgressTicker(Progress& progress, double expectedSeconds) {
    try {
        thread_ = std::thread([this, &progress, expectedSeconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto start = std::chrono::steady_clock::now();
            for (int tenth = 1; tenth <= 9; ++tenth) {
                // Deadlines count from the start, so delays in reporting don't add up: with 20 s
                // expected, tenth 3 falls at 6 s.
                const auto at = start + std::chrono::duration<double>(expectedSeconds * tenth / 10.0);
                if (wake_.wait_until(lock, at, [this] { return done_; })) return;
                progress.percent(10 * tenth);
            }
        });
    } catch (const std::system_error&) {
    }
}

ProgressTicker::~ProgressTicker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace velidor::host
