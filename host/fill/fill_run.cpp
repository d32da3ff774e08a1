#include "fill/fill_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <utility>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

#include "VelidorInteractiveSolver.h"
#include "grid/bodies.h"
#include "estimates/compute_estimates.h"
#include "fill/gates.h"
#include "fill/materials.h"
#include "base/stdout_capture.h"
#include "base/text_format.h"
#include "fill/weld_regions.h"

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

void runFill(Results& r, const Options& options, const Resin& resin, Progress& progress) {
    VoxelPart& part = r.grid.part;
    const GridPlan& g = part.grid;
    Material material = toMaterial(resin);
    r.fill.material = resin.name;
    r.fill.freezeOffC = freezeOffCelsius(resin);
    r.fill.injectionTime = options.injectionTime;
    r.fill.gateVoxels = snapGates(options.gates, part);
    std::vector<unsigned int> gates;
    for (const auto& gate : r.fill.gateVoxels) gates.insert(gates.end(), gate.begin(), gate.end());
    int segmentCount = 0;
    const double referenceThickness = r.thickness.nominal / g.voxelSize;
    // The solver prints its freeze-off line on stdout; it belongs in the report, not before it.
    VoxelMeshStrip* strip = nullptr;
    const std::string printed = captureStdout([&] {
        strip = api::BuildStrip(part.voxels.data(), referenceThickness, g.voxelSize, g.gridX, g.gridY, g.gridZ,
                                r.thickness.values.data(), part.partVoxelCount, &material, options.injectionTime,
                                options.pullAxis, segmentCount, gates.empty() ? nullptr : gates.data(),
                                static_cast<int>(gates.size()));
    });
    r.fill.solverFreezeOffC = solverFreezeOff(printed);
    if (strip == nullptr) {
        progress.warn("the fill solver returned no result");
        return;
    }
    const std::size_t n = static_cast<std::size_t>(part.partVoxelCount);
    const std::size_t s = static_cast<std::size_t>(std::max(segmentCount, 0));
    std::vector<double> thickness(s), length(s), width(s), area(s), cost(s);
    std::vector<unsigned int> order(n);
    std::vector<float> fillCost(n), resistance(n);
    if (api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(), order.data(),
                      fillCost.data())) {
        r.fill.built = true;
        for (std::size_t k = 0; k < s; ++k) {
            r.fill.segments.push_back({thickness[k], length[k], width[k], area[k], cost[k]});
            r.fill.stripLength += length[k];
        }
        api::GetDebugVoxelResults(strip, resistance.data());
        // Entries past the voxels the front reached repeat voxel 0, which lies in
        // the empty margin: the reached voxels are the leading part voxels.
        std::size_t reached = 0;
        while (reached < n && order[reached] < part.voxels.size() && part.voxels[order[reached]] != kOutsideByte)
            ++reached;
        r.fill.order.assign(order.begin(), order.begin() + reached);
        r.fill.cost.assign(fillCost.begin(), fillCost.begin() + reached);
        r.fill.flowResistance.assign(resistance.begin(), resistance.begin() + reached);
        if (r.fill.gateVoxels.empty() && reached > 0) {
            const std::array<std::size_t, 3> c = g.coordinates(r.fill.order.front());
            r.fill.gateVoxels.push_back({static_cast<unsigned int>(c[0]), static_cast<unsigned int>(c[1]),
                                    static_cast<unsigned int>(c[2])});
            r.fill.gateChosenBySolver = true;
        }
    } else {
        progress.warn("the fill solver returned no result");
    }
    api::ReleseStrip(strip);
}

void runWeldLines(Results& r) {
    if (r.fill.order.empty()) return;
    const GridPlan& g = r.grid.part.grid;
    // Part voxels the front never reached get the largest value, so that no
    // reached voxel counts as later than them.
    std::vector<float> values(r.fill.cost);
    const unsigned int unreached = static_cast<unsigned int>(values.size());
    values.push_back(std::numeric_limits<float>::max());
    std::vector<unsigned int> index(g.voxelCount(), unreached);
    for (std::size_t k = 0; k < r.fill.order.size(); ++k) index[r.fill.order[k]] = static_cast<unsigned int>(k);
    unsigned int weldCount = 0;
    VoxelMeshWeldLines* weld = api::CreateWeldLines(r.grid.part.voxels.data(), g.gridX, g.gridY, g.gridZ,
                                                    static_cast<int>(r.fill.order.size()), r.fill.order.data(),
                                                    values.data(), index.data(), weldCount);
    if (weld == nullptr) return;
    r.weld.ids.resize(weldCount);
    r.weld.scores.resize(weldCount);
    if (!api::GetVoxelsOnWeldLines(weld, r.weld.ids.data(), r.weld.scores.data())) {
        r.weld.ids.clear();
        r.weld.scores.clear();
    }
    api::ReleseWeldLines(weld);
    findWeldRegions(r);
    findWeldLines(r);
}

}  // namespace

void runFillAndWeldLines(Results& r, const Options& options, Progress& progress) {
    const Resin* resin = findResin(options.material);
    if (resin == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.fill.pullAxis = options.pullAxis;
    r.fill.gateVoxels.clear();
    r.fill.gateChosenBySolver = false;
    r.fill.bodies.clear();
    r.fill.built = false;
    r.fill.segments.clear();
    r.fill.order.clear();
    r.fill.cost.clear();
    r.fill.flowResistance.clear();
    r.fill.stripLength = 0.0;
    r.weld.ids.clear();
    r.weld.scores.clear();
    r.weld.regions.clear();
    r.weld.lines.clear();
    progress.begin("fill");
    runFill(r, options, *resin, progress);
    r.fill.bodies = findBodies(r.grid.part, r.fill.order);
    std::size_t unreachedBodies = 0;
    for (const Body& b : r.fill.bodies) unreachedBodies += b.voxelsReached == 0;
    if (unreachedBodies > 0)
        progress.warn(format("the fill reached %.0f of %.0f part voxels: ", static_cast<double>(r.fill.order.size()),
                             static_cast<double>(r.grid.part.partVoxelCount)) +
                      format("%.0f of the part's %.0f separate bodies have no gate; give a --gate on each body",
                             static_cast<double>(unreachedBodies), static_cast<double>(r.fill.bodies.size())));
    else if (r.fill.order.size() < static_cast<std::size_t>(r.grid.part.partVoxelCount))
        progress.warn(format("the fill reached %.0f of %.0f part voxels", static_cast<double>(r.fill.order.size()),
                             static_cast<double>(r.grid.part.partVoxelCount)));
    // The estimates read the fill, not the weld lines: both run at once.
    EstimateSettings settings;
    settings.cavityPressureMPa = options.cavityPressureMPa;
    settings.ribFraction = options.ribFraction;
    std::future<std::pair<Estimates, double>> estimates = std::async(std::launch::async, [&r, resin, settings] {
        const auto start = std::chrono::steady_clock::now();
        Estimates e = computeEstimates(r, resin->name, settings);
        return std::make_pair(std::move(e), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    progress.begin("weld lines");
    try {
        runWeldLines(r);
    } catch (...) {
        estimates.wait();
        throw;
    }
    progress.end();
    std::pair<Estimates, double> done = estimates.get();
    r.estimates = std::move(done.first);
    progress.record("estimates", done.second);
    progress.end();
}

}  // namespace velidor::host
