#include "run/refill.h"

#include <array>
#include <chrono>
#include <future>
#include <system_error>
#include <utility>

#include "base/input_error.h"
#include "base/text_format.h"
#include "estimates/compute_estimates.h"
#include "fill/fill_run.h"
#include "fill/materials.h"
#include "fill/meeting_lines.h"
#include "fill/pressure.h"
#include "grid/grid_bodies.h"
#include "inspect/parting_line.h"

namespace velidor::host {

namespace {

void runFillAndWeldLinesOnce(Results& r, const Options& options, Progress& progress) {
    const Resin resin = resolveResin(options);
    r.fill.pullAxis = options.pullAxis;
    if (r.partingLine.axis != options.pullAxis) {  // the mesh does not change between fills
        std::array<double, 3> pull{0.0, 0.0, 0.0};
        if (options.pullAxis >= 0 && options.pullAxis < 3) pull[options.pullAxis] = 1.0;
        r.partingLine = findPartingLine(r.read.mesh, pull);
        r.partingLine.axis = options.pullAxis;
    }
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
    r.pressure = FillPressure();
    progress.begin("fill");
    // The part's bodies do not depend on the gates: on a first fill they are found beside the solver.
    std::future<std::vector<Body>> shapes;
    if (r.grid.bodies.empty() && options.threads != 1) {
        try {
            shapes = std::async(std::launch::async, [&part = r.grid.part] { return findBodies(part, {}); });
        } catch (const std::system_error&) {
        }
    }
    runFill(r.grid, r.thickness, options, resin, r.fill, progress);
    if (shapes.valid()) r.grid.bodies = shapes.get();
    r.fill.bodies = bodiesReached(r.grid, r.fill.order);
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
    // The pressure and the estimates read the fill, not the weld lines: all three run at once,
    // so that a viewer can draw the fill before them.
    EstimateSettings settings;
    settings.cavityPressureMPa = options.cavityPressureMPa;
    settings.ribFraction = options.ribFraction;
    // One thread asked for: the estimates run after the weld lines, on this one.
    const std::launch launch = options.threads == 1 ? std::launch::deferred : std::launch::async;
    // One index from voxel to its place in the fill order for the three, not one each. It is
    // built beside the start of the weld-lines step, where a viewer sends the fill out.
    std::shared_future<std::vector<unsigned int>> positions =
        std::async(launch, [&r] { return fillPositions(r.grid.part.grid, r.fill); }).share();
    std::future<std::pair<Estimates, double>> estimates = std::async(launch, [&r, &resin, settings, positions] {
        const std::vector<unsigned int>& position = positions.get();
        const auto start = std::chrono::steady_clock::now();
        Estimates e = computeEstimates({r.read, r.grid, r.thickness, r.fill, &position}, resin, settings);
        return std::make_pair(std::move(e),
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    const double maxPressure = options.maxPressureMPa;
    const int threads = options.threads;
    std::future<std::pair<FillPressure, double>> pressure = std::async(launch, [&r, &resin, maxPressure, positions, threads] {
        const std::vector<unsigned int>& position = positions.get();
        const auto start = std::chrono::steady_clock::now();
        FillPressure p = computeFillPressure(r.grid, r.thickness, r.fill, resin, maxPressure, &position, threads);
        return std::make_pair(std::move(p),
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
    progress.begin("weld lines");
    try {
        double solverSeconds = 0.0;
        r.weld = runWeldLines(r.grid, r.fill, r.thickness.nominal, &solverSeconds, &positions.get(), false,
                              options.threads != 1 ? &progress : nullptr);
        progress.solver("weld lines", solverSeconds);
        // The weld and meld lines where the fronts meet: an analysis of the host's own, after the solver's voxels.
        progress.begin("meeting lines");
        findMeetingLines(r.grid.part, r.fill, r.thickness.nominal, r.weld, &positions.get(), &progress);
    } catch (...) {
        if (launch == std::launch::async) {
            estimates.wait();
            pressure.wait();
            positions.wait();
        }
        throw;
    }
    progress.end();
    std::pair<FillPressure, double> pressed = pressure.get();
    r.pressure = std::move(pressed.first);
    progress.record("pressure", pressed.second);
    std::pair<Estimates, double> done = estimates.get();
    r.estimates = std::move(done.first);
    progress.record("estimates", done.second);
    progress.end();
}

}  // namespace

void runFillAndWeldLines(Results& r, const Options& options, Progress& progress) {
    // A refused run (a gate off the part, an unknown material) leaves the fill it would have replaced.
    FillResult fill = std::move(r.fill);
    WeldLines weld = std::move(r.weld);
    Estimates estimates = std::move(r.estimates);
    FillPressure pressure = std::move(r.pressure);
    PartingLine parting = r.partingLine;
    try {
        runFillAndWeldLinesOnce(r, options, progress);
    } catch (...) {
        r.fill = std::move(fill);
        r.weld = std::move(weld);
        r.estimates = std::move(estimates);
        r.pressure = std::move(pressure);
        r.partingLine = std::move(parting);
        throw;
    }
}

}  // namespace velidor::host
