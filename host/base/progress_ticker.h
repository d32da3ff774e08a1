// A step's progress shown by the time it is expected to take, for work that reports none (the solver's).
#ifndef VELIDOR_HOST_BASE_PROGRESS_TICKER_H
#define VELIDOR_HOST_BASE_PROGRESS_TICKER_H

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/progress.h"

namespace velidor::host {

// While it lives, a thread of its own gives progress the share of
// expectedSeconds gone by, in tenths and held below 100 %; nothing else may
// report to progress meanwhile. Without a thread to be had it shows nothing.
class ProgressTicker {
public:
    ProgressTicker(Progress& progress, double expectedSeconds);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace velidor::host

#endif
