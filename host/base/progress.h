// Step progress on stderr and the time each step took, for the closing note.
#ifndef VELIDOR_TOOLS_VELIDOR_PROGRESS_H
#define VELIDOR_TOOLS_VELIDOR_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velidor::host {

class Progress {
public:
    explicit Progress(bool quiet) : quiet_(quiet) {}
    // A silent progress prints nothing, warnings included; for inner runs whose
    // warnings the caller reports in its own words.
    static Progress silent() {
        Progress p(true);
        p.silent_ = true;
        return p;
    }

    // Starts a named step; the previous one, if any, ends here.
    void begin(const std::string& step);
    // Reports how far the current step has come (0..100).
    void percent(int value);
    // Ends the current step and records its duration.
    void end();
    // Records a step timed elsewhere (on another thread), seconds.
    void record(const std::string& step, double seconds);
    // A step that runs on another thread beside the next ones: it begins here,
    // on the caller's thread (the observer hears of it), and the returned
    // progress shows its percentages from that thread. join(it), once it has
    // ended, records its own time, memory peak and warnings in the place it
    // began at, so the steps read in the order of a run one after another.
    Progress beside(const std::string& step);
    void join(Progress& beside);

    const std::vector<std::pair<std::string, double>>& steps() const { return steps_; }
    // Input: called with each step's name as it begins (for a page showing
    // how far a run on another thread has come).
    void onStep(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }
    // Per step, the process's peak resident memory at its end, MB: the step
    // that raised it is the one that needed it.
    const std::vector<std::pair<std::string, double>>& peakMemory() const { return peaks_; }
    // Records how long the library's own call took within a step, seconds.
    void solver(const std::string& step, double seconds) { solver_.emplace_back(step, seconds); }
    const std::vector<std::pair<std::string, double>>& solverSteps() const { return solver_; }
    // Warnings go to stderr even with --quiet and are kept for the report.
    void warn(const std::string& text);
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    bool quiet_;
    bool silent_ = false;
    bool running_ = false;
    int lastPercent_ = -1;
    std::string step_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::pair<std::string, double>> steps_;
    std::vector<std::pair<std::string, double>> peaks_;
    std::vector<std::pair<std::string, double>> solver_;
    std::vector<std::string> warnings_;
    std::function<void(const std::string&)> observer_;
    // Of a step begun by beside(): where its records go in the caller's lists.
    std::size_t stepPlace_ = 0, peakPlace_ = 0, warningPlace_ = 0;
};

}  // namespace velidor::host

#endif
