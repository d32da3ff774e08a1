/*
 * Runs the solver's fill on a voxelized part, then derives bodies, weld lines and estimates from
 * it, all through one shared Results object. runFillAndWeldLines clears the old fields, runFill
 * refills the fill order and costs, and the later steps read those. The fill therefore has to
 * finish first, while the weld lines and the estimates run side by side. A solver that returns
 * nothing leads to a warning and empty fill fields rather than an exception.
 */
#include "fill_run.h"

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
#include "bodies.h"
#include "compute_estimates.h"
#include "gates.h"
#include "materials.h"
#include "stdout_capture.h"
#include "text_format.h"
#include "weld_regions.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

// The value of the solver's last "Freez off temperature: X" line, in C; NaN without one.
double solverFreezeOff(const std::string& printed) {
    const std::string key = "Freez off temperature: ";
    // Searching from the end picks the last such line when the solver printed several.
    const std::size_t at = printed.rfind(key);
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    std::istringstream in(printed.substr(at + key.size()));
    // The classic locale makes the number parse with a decimal point whatever the global locale
    // is.
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value)) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

void runFill(Results& r, const Options& options, const Resin& resin, Progress& progress) {
    VoxelPart& part = r.part;
    const GridPlan& g = part.grid;
    Material material = toMaterial(resin);
    r.material = resin.name;
    r.freezeOffC = freezeOffCelsius(resin);
    r.injectionTime = options.injectionTime;
    r.gateVoxels = snapGates(options.gates, part);
    std::vector<unsigned int> gates;
    // The solver takes gates as one flat list of x, y, z, and the count passed with it is the
    // number of values: two gates give 6.
    for (const auto& gate : r.gateVoxels) gates.insert(gates.end(), gate.begin(), gate.end());
    int segmentCount = 0;
    // The nominal wall in voxel edges, not mm: a 2 mm wall on 0.5 mm voxels gives 4.
    const double referenceThickness = r.nominalThickness / g.voxelSize;
    // The solver prints its freeze-off line on stdout; it belongs in the report, not before it.
    VoxelMeshStrip* strip = nullptr;
    const std::string printed = captureStdout([&] {
        strip = api::BuildStrip(part.voxels.data(), referenceThickness, g.voxelSize, g.gridX, g.gridY, g.gridZ,
                                r.thickness.data(), part.partVoxelCount, &material, options.injectionTime,
                                options.pullAxis, segmentCount, gates.empty() ? nullptr : gates.data(),
                                static_cast<int>(gates.size()));
    });
    // Parsed before the null check, so the printed temperature is kept even when no strip came
    // back.
    r.solverFreezeOffC = solverFreezeOff(printed);
    if (strip == nullptr) {
        progress.warn("the fill solver returned no result");
        return;
    }
    const std::size_t n = static_cast<std::size_t>(part.partVoxelCount);
    // A negative count would turn into a huge size_t, so it is raised to 0 before it sizes the
    // buffers.
    const std::size_t s = static_cast<std::size_t>(std::max(segmentCount, 0));
    std::vector<double> thickness(s), length(s), width(s), area(s), cost(s);
    std::vector<unsigned int> order(n);
    std::vector<float> fillCost(n), resistance(n);
    if (api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(), order.data(),
                      fillCost.data())) {
        r.fillBuilt = true;
        for (std::size_t k = 0; k < s; ++k) {
            r.segments.push_back({thickness[k], length[k], width[k], area[k], cost[k]});
            r.stripLength += length[k];
        }
        api::GetDebugVoxelResults(strip, resistance.data());
        // Entries past the voxels the front reached repeat voxel 0, which lies in
        // the empty margin: the reached voxels are the leading part voxels.
        std::size_t reached = 0;
        // The range test has to come before the lookup, because order[reached] is used as an index
        // into the voxels.
        while (reached < n && order[reached] < part.voxels.size() && part.voxels[order[reached]] != kOutsideByte)
            ++reached;
        r.fillOrder.assign(order.begin(), order.begin() + reached);
        r.fillCost.assign(fillCost.begin(), fillCost.begin() + reached);
        r.flowResistance.assign(resistance.begin(), resistance.begin() + reached);
        // Without gates from the user the solver got a null pointer; the first voxel in its fill
        // order is then recorded as the gate.
        if (r.gateVoxels.empty() && reached > 0) {
            const std::array<std::size_t, 3> c = g.coordinates(r.fillOrder.front());
            r.gateVoxels.push_back({static_cast<unsigned int>(c[0]), static_cast<unsigned int>(c[1]),
                                    static_cast<unsigned int>(c[2])});
            r.gateChosenBySolver = true;
        }
    } else {
        progress.warn("the fill solver returned no result");
    }
    api::ReleseStrip(strip);
}

void runWeldLines(Results& r) {
    if (r.fillOrder.empty()) return;
    const GridPlan& g = r.part.grid;
    // Part voxels the front never reached get the largest value, so that no
    // reached voxel counts as later than them.
    std::vector<float> values(r.fillCost);
    // With 3 reached voxels, values gets a fourth entry holding the float maximum, and index
    // starts out as 3 everywhere. The loop below then overwrites only the reached voxels with
    // their place in the fill order.
    const unsigned int unreached = static_cast<unsigned int>(values.size());
    values.push_back(std::numeric_limits<float>::max());
    std::vector<unsigned int> index(g.voxelCount(), unreached);
    for (std::size_t k = 0; k < r.fillOrder.size(); ++k) index[r.fillOrder[k]] = static_cast<unsigned int>(k);
    unsigned int weldCount = 0;
    VoxelMeshWeldLines* weld = api::CreateWeldLines(r.part.voxels.data(), g.gridX, g.gridY, g.gridZ,
                                                    static_cast<int>(r.fillOrder.size()), r.fillOrder.data(),
                                                    values.data(), index.data(), weldCount);
    if (weld == nullptr) return;
    r.weldIds.resize(weldCount);
    r.weldScores.resize(weldCount);
    // The arrays were already sized for the solver to write into, so a failed read has to empty
    // them again or zeros would pass for weld voxels.
    if (!api::GetVoxelsOnWeldLines(weld, r.weldIds.data(), r.weldScores.data())) {
        r.weldIds.clear();
        r.weldScores.clear();
    }
    api::ReleseWeldLines(weld);
    findWeldRegions(r);
    findWeldLines(r);
}

}  // namespace

void runFillAndWeldLines(Results& r, const Options& options, Progress& progress) {
    const Resin* resin = findResin(options.material);
    // Thrown before the first change to r, so an unknown material leaves the earlier results
    // intact.
    if (resin == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.pullAxis = options.pullAxis;
    r.gateVoxels.clear();
    r.gateChosenBySolver = false;
    r.bodies.clear();
    r.fillBuilt = false;
    r.segments.clear();
    r.fillOrder.clear();
    r.fillCost.clear();
    r.flowResistance.clear();
    r.stripLength = 0.0;
    r.weldIds.clear();
    r.weldScores.clear();
    r.weldRegions.clear();
    r.weldLines.clear();
    progress.begin("fill");
    // snapGates can throw InputError from in here; by then the old fill is cleared, so r is left
    // with an empty fill order and no weld lines.
    runFill(r, options, *resin, progress);
    r.bodies = findBodies(r.part, r.fillOrder);
    std::size_t unreachedBodies = 0;
    for (const Body& b : r.bodies) unreachedBodies += b.voxelsReached == 0;
    // A body without a reached voxel explains the shortfall, so this warning takes the place of
    // the plain one below.
    if (unreachedBodies > 0)
        progress.warn(format("the fill reached %.0f of %.0f part voxels: ", static_cast<double>(r.fillOrder.size()),
                             static_cast<double>(r.part.partVoxelCount)) +
                      format("%.0f of the part's %.0f separate bodies have no gate; give a --gate on each body",
                             static_cast<double>(unreachedBodies), static_cast<double>(r.bodies.size())));
    else if (r.fillOrder.size() < static_cast<std::size_t>(r.part.partVoxelCount))
        progress.warn(format("the fill reached %.0f of %.0f part voxels", static_cast<double>(r.fillOrder.size()),
                             static_cast<double>(r.part.partVoxelCount)));
    // The estimates read the fill, not the weld lines: both run at once.
    EstimateSettings settings;
    settings.cavityPressureMPa = options.cavityPressureMPa;
    settings.ribFraction = options.ribFraction;
    // The task reads r while runWeldLines writes the weld fields of the same object, so
    // computeEstimates must not touch those fields, nor runWeldLines the ones it reads. The
    // estimates come back by value and are stored in r only after both are done. The time is taken
    // inside the task because it overlaps the weld-line step.
    std::future<std::pair<Estimates, double>> estimates = std::async(std::launch::async, [&r, resin, settings] {
        const auto start = std::chrono::steady_clock::now();
        Estimates e = computeEstimates(r, resin->name, settings);
        return std::make_pair(std::move(e), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    progress.begin("weld lines");
    try {
        runWeldLines(r);
    } catch (...) {
        // The task holds a reference to r, so it must end before the exception reaches a caller
        // that may destroy r. A failure of the estimates themselves is dropped here in favour of
        // the weld-line one.
        estimates.wait();
        throw;
    }
    progress.end();
    // An exception thrown by computeEstimates surfaces here.
    std::pair<Estimates, double> done = estimates.get();
    r.estimates = std::move(done.first);
    progress.record("estimates", done.second);
    progress.end();
}

}  // namespace velidor::host
