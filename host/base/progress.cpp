#include "base/progress.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace velidor::host {

namespace {

// The process's peak of resident memory so far, MB. (Resetting it per step
// would hide the run's peak from tools that read it at exit.)
double peakMemoryMb() {
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
    return 0.0;
}

}  // namespace

void Progress::begin(const std::string& step) {
    end();
    step_ = step;
    running_ = true;
    lastPercent_ = -1;
    start_ = std::chrono::steady_clock::now();
    if (observer_) observer_(step);
    if (!quiet_) std::fprintf(stderr, "velidor: %s ...\n", step.c_str());
}

void Progress::percent(int value) {
    // Steps of ten percent keep the log short on big parts.
    if (quiet_ || !running_ || value / 10 == lastPercent_ / 10) return;
    lastPercent_ = value;
    std::fprintf(stderr, "velidor: %s %3d %%\n", step_.c_str(), value);
}

void Progress::end() {
    if (!running_) return;
    running_ = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    steps_.emplace_back(step_, seconds);
    peaks_.emplace_back(step_, peakMemoryMb());
    if (!quiet_) std::fprintf(stderr, "velidor: %s done in %.2f s\n", step_.c_str(), seconds);
}

void Progress::record(const std::string& step, double seconds) {
    steps_.emplace_back(step, seconds);
    if (!quiet_) std::fprintf(stderr, "velidor: %s done in %.2f s\n", step.c_str(), seconds);
}

Progress Progress::beside(const std::string& step) {
    end();
    if (observer_) observer_(step);
    Progress other(quiet_);
    other.silent_ = silent_;
    other.stepPlace_ = steps_.size();
    other.peakPlace_ = peaks_.size();
    other.warningPlace_ = warnings_.size();
    other.begin(step);
    return other;
}

void Progress::join(Progress& other) {
    other.end();
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(std::min(other.stepPlace_, steps_.size())),
                  other.steps_.begin(), other.steps_.end());
    peaks_.insert(peaks_.begin() + static_cast<std::ptrdiff_t>(std::min(other.peakPlace_, peaks_.size())),
                  other.peaks_.begin(), other.peaks_.end());
    warnings_.insert(warnings_.begin() + static_cast<std::ptrdiff_t>(std::min(other.warningPlace_, warnings_.size())),
                     other.warnings_.begin(), other.warnings_.end());
    solver_.insert(solver_.end(), other.solver_.begin(), other.solver_.end());
    other.steps_.clear();
    other.peaks_.clear();
    other.warnings_.clear();
    other.solver_.clear();
}

void Progress::warn(const std::string& text) {
    warnings_.push_back(text);
    if (!silent_) std::fprintf(stderr, "velidor: warning: %s\n", text.c_str());
}

}  // namespace velidor::host
