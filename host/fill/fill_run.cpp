#include "fill/fill_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <locale>
#include <sstream>

#include "base/progress_ticker.h"
#include "base/stdout_capture.h"
#include "base/text_format.h"
#include "fill/gates.h"
#include "fill/materials.h"
#include "fill/meeting_lines.h"
#include "fill/weld_regions.h"
#include "VelidorInteractiveSolver.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

// The value of the solver's last "Freez off temperature: X" line, in C; NaN without one.
double solverFreezeOff(const std::string& printed) {
    const std::string key = "Freez off temperature: ";
    const std::size_t at = printed.rfind(key);
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    std::istringstream in(printed.substr(at + key.size()));
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value)) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// The solver's fill takes about this long per part voxel on this kind of
// machine, a little more on large grids whose arrays leave the caches.
double expectedFillSeconds(int partVoxels) {
    const double p = std::max(partVoxels, 1);
    return p * 260e-9 * (1.0 + 0.15 * std::max(0.0, std::log2(p / 3.6e6)));
}

// The library's weld lines take about this long per grid voxel.
double expectedWeldLineSeconds(std::size_t gridVoxels) { return static_cast<double>(gridVoxels) * 30e-9; }

// The solver's per-voxel flow resistances into `into`, on a thread of its own
// when one is allowed and can be had, else here.
std::future<bool> copyResistance(VoxelMeshStrip* strip, float* into, bool ownThread) {
    const auto copy = [strip, into] { return api::GetDebugVoxelResults(strip, into); };
    if (ownThread) {
        try {
            return std::async(std::launch::async, copy);
        } catch (const std::system_error&) {
        }
    }
    std::promise<bool> done;
    done.set_value(copy());
    return done.get_future();
}

}  // namespace

void runFill(Grid& grid, ThicknessResult& thickness, const Options& options, const Resin& resin, FillResult& fill,
             Progress& progress) {
    VoxelPart& part = grid.part;
    const GridPlan& g = part.grid;
    Material material = toMaterial(resin);
    fill.material = resin.name;
    fill.freezeOffC = freezeOffCelsius(resin);
    fill.injectionTime = options.injectionTime;
    fill.gateVoxels = snapGates(options.gates, part);
    std::vector<unsigned int> gates;
    for (const auto& gate : fill.gateVoxels) gates.insert(gates.end(), gate.begin(), gate.end());
    int segmentCount = 0;
    const double referenceThickness = thickness.nominal / g.voxelSize;
    // The solver prints its freeze-off line on stdout; it belongs in the report, not before it.
    VoxelMeshStrip* strip = nullptr;
    const auto start = std::chrono::steady_clock::now();
    std::string printed;
    {
        // One thread asked for: no thread of its own for the progress either.
        std::optional<ProgressTicker> ticker;
        if (options.threads != 1) ticker.emplace(progress, expectedFillSeconds(part.partVoxelCount));
        printed = captureStdout([&] {
            strip = api::BuildStrip(part.voxels.data(), referenceThickness, g.voxelSize, g.gridX, g.gridY, g.gridZ,
                                    thickness.values.data(), part.partVoxelCount, &material, options.injectionTime,
                                    options.pullAxis, segmentCount, gates.empty() ? nullptr : gates.data(),
                                    static_cast<int>(gates.size()));
        });
    }
    progress.solver("fill", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fill.solverFreezeOffC = solverFreezeOff(printed);
    if (strip == nullptr) {
        progress.warn("the fill solver returned no result");
        return;
    }
    // Released however this ends (an allocation below may throw).
    const std::unique_ptr<VoxelMeshStrip, void (*)(VoxelMeshStrip*)> held(strip, api::ReleseStrip);
    const std::size_t n = static_cast<std::size_t>(part.partVoxelCount);
    const std::size_t s = static_cast<std::size_t>(std::max(segmentCount, 0));
    std::vector<double> segmentThickness(s), length(s), width(s), area(s), cost(s);
    // The solver's arrays are written straight into the fill's own, then cut to the reached voxels.
    // Both getters only read the strip: the resistances are copied beside the order and costs.
    fill.order.resize(n);
    fill.cost.resize(n);
    fill.flowResistance.resize(n);
    std::future<bool> resistance = copyResistance(strip, fill.flowResistance.data(), options.threads != 1);
    const bool got = api::GetStrip(strip, segmentThickness.data(), length.data(), width.data(), area.data(),
                                   cost.data(), fill.order.data(), fill.cost.data());
    resistance.wait();
    if (got) {
        fill.built = true;
        for (std::size_t k = 0; k < s; ++k) {
            fill.segments.push_back({segmentThickness[k], length[k], width[k], area[k], cost[k]});
            fill.stripLength += length[k];
        }
        // Entries past the voxels the front reached repeat voxel 0, which lies in
        // the empty margin: the reached voxels are the leading part voxels.
        std::size_t reached = 0;
        while (reached < n && fill.order[reached] < part.voxels.size() && part.voxels[fill.order[reached]] != kOutsideByte)
            ++reached;
        fill.order.resize(reached);
        fill.cost.resize(reached);
        fill.flowResistance.resize(reached);
        if (reached < n) {
            fill.order.shrink_to_fit();
            fill.cost.shrink_to_fit();
            fill.flowResistance.shrink_to_fit();
        }
        if (fill.gateVoxels.empty() && reached > 0) {
            const std::array<std::size_t, 3> c = g.coordinates(fill.order.front());
            fill.gateVoxels.push_back(
                {static_cast<unsigned int>(c[0]), static_cast<unsigned int>(c[1]), static_cast<unsigned int>(c[2])});
            fill.gateChosenBySolver = true;
        }
    } else {
        fill.order.clear();
        fill.cost.clear();
        fill.flowResistance.clear();
        progress.warn("the fill solver returned no result");
    }
}

std::vector<unsigned int> fillPositions(const GridPlan& g, const FillResult& fill) {
    std::vector<unsigned int> index(g.voxelCount(), static_cast<unsigned int>(fill.order.size()));
    for (std::size_t k = 0; k < fill.order.size(); ++k)
        if (fill.order[k] < index.size()) index[fill.order[k]] = static_cast<unsigned int>(k);
    return index;
}

WeldLines runWeldLines(Grid& grid, FillResult& fill, double wallMm, double* solverSeconds,
                       const std::vector<unsigned int>* position, bool meetingLines, Progress* progress) {
    WeldLines weld;
    if (fill.order.empty()) return weld;
    const GridPlan& g = grid.part.grid;
    // Part voxels the front never reached get the largest value, so that no
    // reached voxel counts as later than them: fill.order.size() in the index
    // points at it.
    std::vector<unsigned int> own;
    if (position == nullptr || position->size() != g.voxelCount()) own = fillPositions(g, fill);
    // The solver only reads the index (the interface takes it unqualified).
    std::vector<unsigned int>& index = own.empty() ? const_cast<std::vector<unsigned int>&>(*position) : own;
    unsigned int weldCount = 0;
    VoxelMeshWeldLines* found = nullptr;
    {
        // Sized exactly and gone before the meeting lines: the step's peak holds it.
        std::vector<float> values;
        values.reserve(fill.cost.size() + 1);
        values.assign(fill.cost.begin(), fill.cost.end());
        values.push_back(std::numeric_limits<float>::max());
        std::optional<ProgressTicker> ticker;
        if (progress != nullptr) ticker.emplace(*progress, expectedWeldLineSeconds(g.voxelCount()));
        const auto start = std::chrono::steady_clock::now();
        found = api::CreateWeldLines(grid.part.voxels.data(), g.gridX, g.gridY, g.gridZ,
                                     static_cast<int>(fill.order.size()), fill.order.data(), values.data(),
                                     index.data(), weldCount);
        if (solverSeconds)
            *solverSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (found == nullptr) return weld;
    weld.ids.resize(weldCount);
    weld.scores.resize(weldCount);
    if (!api::GetVoxelsOnWeldLines(found, weld.ids.data(), weld.scores.data())) {
        weld.ids.clear();
        weld.scores.clear();
    }
    api::ReleseWeldLines(found);
    findWeldRegions(grid.part, weld);
    if (meetingLines) findMeetingLines(grid.part, fill, wallMm, weld, &index);
    return weld;
}

}  // namespace velidor::host
