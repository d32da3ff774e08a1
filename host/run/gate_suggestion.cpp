/*
 * Finds gate positions by trial fills. Points picked on the surface of a screening grid become
 * GateCandidate entries; each is filled through runFillAndWeldLines, and measure reads the outcome
 * into plain numbers. Scores are relative to the best of a list, so score needs a whole list
 * measured on one grid: it ranks the screened candidates first, then ranks the leaders again after
 * their fills on the part's own grid. A fill overwrites the fill, weld, pressure and estimate
 * results in the Results it is given, so concurrent fills each need their own copy.
 */
#include "run/gate_suggestion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <thread>

#include "fill/fill_units.h"
#include "fill/gate_reach.h"
#include "run/refill.h"

namespace velidor::host {

namespace {

// Shares of the score: a balanced fill matters most, then few weld lines
// away from thin walls, then a gate on a thick wall that packs the part.
constexpr double kBalanceWeight = 0.6;
constexpr double kWeldWeight = 0.25;
// The three weights sum to 1, which keeps the score on a scale of 0 to 100; raising one means
// lowering another.
constexpr double kWallWeight = 0.15;

// Walls thinner than this share of the nominal are thin for weld lines (the
// "too thin" limit of the thickness classes).
constexpr double kThinWallShare = 0.8;

// The screening grid has voxels this many times the part grid's, unless its
// nominal wall would then span fewer than kMinScreeningWallVoxels voxels.
constexpr double kScreeningFactor = 2.0;
// With a nominal wall of 2 mm and 0.25 mm voxels, the doubled voxel of 0.5 mm leaves 4 voxels
// across the wall and the coarse grid is used; with 0.3 mm voxels only 3.3 would remain, so the
// part's own grid is kept.
constexpr double kMinScreeningWallVoxels = 4.0;

// A picked point before any fill: position is in the file's frame, and thickSection is true when
// it was added for its wall thickness rather than for even spread.
struct Candidate {
    std::array<double, 3> position{};
    bool thickSection = false;
};

// Squared distance: callers only compare distances, so no root is taken, and any limit compared
// with it must be squared too.
double distance2(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Surface voxels where a gate can be cut (gateReachable) spread evenly by
// farthest-point sampling from the one nearest the part's centroid, then the
// thickest of them at least half that spacing from every pick.
std::vector<Candidate> pickCandidates(const Results& r, int count) {
    const GridPlan& g = r.grid.part.grid;
    const std::vector<std::uint8_t> reachable = gateReachable(r.grid.part);
    std::vector<std::array<double, 3>> surface;
    std::vector<float> surfaceThickness;
    std::array<double, 3> centroid{0, 0, 0};
    std::size_t partVoxels = 0;
    for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id) {
        const unsigned char byte = r.grid.part.voxels[id];
        if (byte == kOutsideByte) continue;
        // In the file's frame: candidates become gates, which come in that frame.
        const std::array<double, 3> p = g.frame.toFile(g.centre(id));
        // The centroid is averaged over every part voxel, inner ones included, while only
        // reachable surface voxels can become candidates.
        for (int k = 0; k < 3; ++k) centroid[k] += p[k];
        ++partVoxels;
        if (byte == kSurfaceByte && reachable[id]) {
            surface.push_back(p);
            // A voxel without a thickness value counts as 0, which sorts it behind every measured
            // wall in the thick picks below.
            surfaceThickness.push_back(id < r.thickness.values.size() ? r.thickness.values[id] : 0.0f);
        }
    }
    std::vector<Candidate> picks;
    // Returning here also guards the division below: a non-empty surface means at least one part
    // voxel was counted.
    if (surface.empty()) return picks;
    for (int k = 0; k < 3; ++k) centroid[k] /= static_cast<double>(partVoxels);

    // A quarter of the picks, rounded down, go to thick walls: 12 gives 3 thick and 9 even, while
    // 3 or fewer gives none thick. At least one even pick is made.
    const int thickCount = count / 4;
    const int evenCount = std::max(1, count - thickCount);
    // For each surface point, the squared distance to its closest pick so far; infinity until the
    // first pick lowers it.
    std::vector<double> nearest(surface.size(), std::numeric_limits<double>::infinity());
    std::size_t next = 0;
    for (std::size_t i = 1; i < surface.size(); ++i)
        if (distance2(surface[i], centroid) < distance2(surface[next], centroid)) next = i;
    double spacing2 = 0.0;
    for (int pick = 0; pick < evenCount; ++pick) {
        picks.push_back({surface[next], false});
        std::size_t farthest = 0;
        for (std::size_t i = 0; i < surface.size(); ++i) {
            nearest[i] = std::min(nearest[i], distance2(surface[i], surface[next]));
            if (nearest[i] > nearest[farthest]) farthest = i;
        }
        // The largest gap left after this pick. Once the loop ends it is the spacing the thick
        // picks are measured against.
        spacing2 = nearest[farthest];
        // Zero means every surface point coincides with a pick, so fewer than evenCount picks come
        // out; going on would pick the same point again.
        if (!(spacing2 > 0.0)) break;
        next = farthest;
    }

    std::vector<std::size_t> byThickness(surface.size());
    for (std::size_t i = 0; i < byThickness.size(); ++i) byThickness[i] = i;
    // The stable sort keeps voxel order between equal thicknesses, so the same grid gives the same
    // picks.
    std::stable_sort(byThickness.begin(), byThickness.end(),
                     [&](std::size_t a, std::size_t b) { return surfaceThickness[a] > surfaceThickness[b]; });
    int added = 0;
    for (const std::size_t i : byThickness) {
        if (added == thickCount) break;
        bool apart = true;
        // Half the spacing is a quarter of its square: a 10 mm spacing has spacing2 = 100, so a
        // point must be at least 5 mm (25) away. Thick picks already added count as well, and
        // fewer than thickCount may qualify.
        for (const Candidate& c : picks) apart = apart && distance2(c.position, surface[i]) >= 0.25 * spacing2;
        if (!apart) continue;
        picks.push_back({surface[i], true});
        ++added;
    }
    return picks;
}

// Reads the figures that score needs from a finished run. Without a built fill it returns early
// with an infinite cost, which score turns into a balance of 0.
GateCandidate measure(const Results& run, const Candidate& candidate) {
    GateCandidate m;
    m.position = candidate.position;
    m.thickSection = candidate.thickSection;
    m.maxFillCost = std::numeric_limits<double>::infinity();
    if (!run.fill.built || run.fill.order.empty()) return m;
    m.maxFillCost = 0.0;
    for (const float c : run.fill.cost) m.maxFillCost = std::max(m.maxFillCost, static_cast<double>(c));
    m.maxFillCostMm = fillCostMm(m.maxFillCost, run.grid.part.grid.voxelSize);
    // Share of the part's voxels the fill reached: 900 of 1000 gives 0.9, and the score is
    // multiplied by it.
    m.reachedShare = run.grid.part.partVoxelCount > 0
                         ? static_cast<double>(run.fill.order.size()) / static_cast<double>(run.grid.part.partVoxelCount)
                         : 0.0;
    m.gatePressureMPa = run.pressure.gatePressureMPa;
    m.shortShotVoxels = run.pressure.shortShotVoxels;
    m.hesitationVoxels = run.pressure.hesitationVoxels;
    m.riskRegions = static_cast<int>(run.pressure.regions.size());
    // Capped at 1 because the two shares are added and score multiplies by one minus the result,
    // which must not go negative.
    m.riskShare = std::min(1.0, run.pressure.shortShotShare + run.pressure.hesitationShare);
    // The weld and meld lines a designer reads, not the raw weld voxels.
    m.weldRegions = static_cast<int>(run.weld.lines.size());
    const double thin = kThinWallShare * run.thickness.nominal;
    for (const WeldLine& line : run.weld.lines) {
        m.weldVoxels += line.voxelCount;
        int thinVoxels = 0;
        for (const unsigned int id : line.ids)
            if (id < run.thickness.values.size() && run.thickness.values[id] < thin) ++thinVoxels;
        m.thinWallWeldVoxels += thinVoxels;
        const double thinShare = line.ids.empty() ? 0.0 : static_cast<double>(thinVoxels) / line.ids.size();
        // Meld lines count half, and a line counts up to double as more of it lies on thin walls:
        // a 10 mm weld line with half its voxels thin adds 10 * 1.0 * 1.5 = 15 mm, a 10 mm meld
        // line with none adds 5 mm.
        m.weldLengthMm += line.length * (line.weld ? 1.0 : 0.5) * (1.0 + thinShare);
    }
    // The runs measured here were given a single gate by withGate, so the first gate voxel belongs
    // to the candidate.
    if (!run.fill.gateVoxels.empty()) {
        const auto& v = run.fill.gateVoxels.front();
        const std::size_t id = run.grid.part.grid.id(v[0], v[1], v[2]);
        if (id < run.thickness.values.size()) m.gateWallMm = run.thickness.values[id];
    }
    return m;
}

// Scores a list measured on one grid against its own best.
void score(std::vector<GateCandidate>& list, const Results& grid) {
    // Candidates whose fill reached nothing are left out, so they cannot set the reference cost.
    double best = std::numeric_limits<double>::infinity();
    for (const GateCandidate& c : list)
        if (c.reachedShare > 0.0) best = std::min(best, c.maxFillCost);
    const double thickest = grid.thickness.values.empty() ? 0.0 : grid.thickness.values[grid.thickness.thickestId];
    // Line lengths are counted against the part's size.
    double size = 0.0;
    for (int k = 0; k < 3; ++k) size += (grid.read.hi[k] - grid.read.lo[k]) * (grid.read.hi[k] - grid.read.lo[k]);
    // The diagonal of the part's bounds, kept to at least one voxel so that the division by it
    // below stays defined.
    size = std::max(std::sqrt(size), grid.grid.part.grid.voxelSize);
    for (GateCandidate& c : list) {
        // A candidate costing 50 where the best costs 40 gets 0.8. A cost of zero would divide by
        // zero and is set to full balance on the next line.
        c.balance = c.maxFillCost > 0.0 && std::isfinite(c.maxFillCost) ? best / c.maxFillCost : 0.0;
        if (c.maxFillCost == 0.0) c.balance = 1.0;
        // 1 without weld or meld lines, 0.5 when their weighted length equals the part's diagonal,
        // and towards 0 beyond that.
        const double weld = 1.0 / (1.0 + c.weldLengthMm / size);
        // Example of the sum below: balance 0.8, weld 0.5 and wall 0.6 give 0.48 + 0.125 + 0.09 =
        // 0.695; with the whole part reached and a risk share of 0.1 the score is 62.55.
        const double wall = thickest > 0.0 ? std::min(1.0, c.gateWallMm / thickest) : 0.0;
        // A gate that leaves part of the part short loses that share of its score.
        c.score = 100.0 * c.reachedShare * (1.0 - c.riskShare) *
                  (kBalanceWeight * c.balance + kWeldWeight * weld + kWallWeight * wall);
        char risks[160];
        std::snprintf(risks, sizeof risks, "; %.1f MPa at the gate, %d short-shot and %d hesitation voxel(s) in %d region(s)",
                      c.gatePressureMPa, c.shortShotVoxels, c.hesitationVoxels, c.riskRegions);
        char text[320];
        std::snprintf(text, sizeof text,
                      "highest fill cost %.3g (%.2fx the best); %d weld or meld line(s), %d voxel(s) on thin walls; "
                      "gate on a %.2f mm wall (%.0f %% of the thickest)%s%s",
                      c.maxFillCost, c.balance > 0.0 ? 1.0 / c.balance : 0.0, c.weldRegions, c.thinWallWeldVoxels,
                      c.gateWallMm, 100.0 * wall, c.thickSection ? "; on a thick section" : "",
                      c.reachedShare < 1.0 ? "; does not reach every body of the part" : "");
        c.reason = std::string(text) + risks;
    }
    // Highest score first; equal scores keep the order the list came in.
    std::stable_sort(list.begin(), list.end(),
                     [](const GateCandidate& a, const GateCandidate& b) { return a.score > b.score; });
}

// A copy of the options with this position as the only gate, replacing whatever gates the caller's
// run had.
Options withGate(const Options& options, const std::array<double, 3>& position) {
    Options one = options;
    one.gates.assign(1, position);
    return one;
}

// An explicit thread count is taken as given; otherwise the hardware count is used, at most 8 and
// at least 1, since the library may report 0. There are never more workers than tasks: 16 cores
// and 5 candidates give 5.
int workerCount(const Options& options, std::size_t tasks) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int wanted = options.threads > 0 ? options.threads : static_cast<int>(std::min(hardware, 8u));
    return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(wanted), tasks)));
}

// Runs the fill of every candidate on the grid of base, on several threads
// each with its own copy of the grid's results.
std::vector<GateCandidate> screen(const Results& base, const Options& options, const std::vector<GateCandidate>& picks,
                                  const std::function<bool()>& cancelled) {
    // Each worker writes only the slots whose index it drew from next, so no lock is needed and
    // results stay in the order of picks, whichever fill ends first.
    std::vector<GateCandidate> measured(picks.size());
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        // One copy per worker, reused for all its candidates, because each fill replaces the
        // previous one in place.
        Results run = base;
        for (std::size_t k = next++; k < picks.size(); k = next++) {
            // Called from several threads at once, so the callback must allow that. Stopping
            // leaves the remaining slots unmeasured; suggestGates asks again afterwards and drops
            // the list, so the callback must go on answering true.
            if (cancelled && cancelled()) break;
            measured[k] = screenGateCandidate(run, options, picks[k]);
        }
    };
    const int workers = workerCount(options, picks.size());
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a worker's share itself.
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return measured;
}

}  // namespace

GateScreening prepareGateScreening(const Results& results, const Options& options, int candidates) {
    GateScreening plan;
    const double voxel = results.grid.part.grid.voxelSize;
    plan.options = options;
    plan.coarse = results.thickness.nominal / (kScreeningFactor * voxel) >= kMinScreeningWallVoxels;
    if (plan.coarse) plan.options.voxelSize = kScreeningFactor * voxel;
    const bool turned = options.pullDirection != std::array<double, 3>{0.0, 0.0, 0.0};
    // Must match the condition in screeningGrid that sends the coarse grid back to the part file.
    plan.rereads = plan.coarse && (results.read.isCad || turned);
    plan.grid = screeningGrid(results, plan.options, plan.coarse);
    // Points come from the screening grid, where they will be filled first; their positions are in
    // the file's frame, so they can be used as gates on the part's own grid too.
    for (const Candidate& c : pickCandidates(plan.grid, std::max(1, candidates))) {
        GateCandidate g;
        g.position = c.position;
        g.thickSection = c.thickSection;
        plan.candidates.push_back(g);
    }
    return plan;
}

Results screeningGrid(const Results& results, const Options& screeningOptions, bool coarse) {
    Results screening;
    Progress quiet = Progress::silent();
    const bool turned = screeningOptions.pullDirection != std::array<double, 3>{0.0, 0.0, 0.0};
    if (coarse && (results.read.isCad || turned)) {
        // A CAD part is tessellated for its grid, and a turned mesh is no longer in the file's frame: the
        // coarser grid reads the file again.
        if (screeningOptions.input.empty())
            throw InputError(results.read.source + ": the gate suggestion of a part turned to a pull direction "
                                                   "reads its file again; analyse the part's file");
        screening = analysePart(screeningOptions, quiet, results.read.source);
    } else if (coarse) {
        // From the mesh as read (wound outward), the same part the file gives, without reading it again.
        screening = analyseMesh(screeningOptions, results.read.mesh, results.read.source, quiet);
    } else {
        screening = results;
    }
    // Dropping it also makes each worker's copy smaller. A fill recomputes the parting line from
    // the mesh when its axis differs from options.pullAxis, so the fills screened on this grid
    // must keep the axis it was analysed with.
    screening.read.mesh = PartMesh{};  // no fill reads it
    return screening;
}

// The same run can serve one candidate after another, but not two at once. An exception from the
// fill, such as for a refused gate, passes to the caller after the run's earlier fill is restored.
GateCandidate screenGateCandidate(Results& run, const Options& screeningOptions, const GateCandidate& candidate) {
    Progress quiet = Progress::silent();
    runFillAndWeldLines(run, withGate(screeningOptions, candidate.position), quiet);
    return measure(run, {candidate.position, candidate.thickSection});
}

GateSuggestion finishGateSuggestion(Results& results, const Options& options, const GateScreening& plan,
                                    std::vector<GateCandidate> screened, const GateSuggestionSettings& settings,
                                    Progress& progress) {
    GateSuggestion suggestion;
    const int count = std::max(1, settings.count);
    suggestion.voxelMm = results.grid.part.grid.voxelSize;
    suggestion.screeningVoxelMm = plan.grid.grid.part.grid.voxelSize;
    suggestion.screened = static_cast<int>(screened.size());
    score(screened, plan.grid);

    progress.begin("re-running the best on the part's grid");
    // At least three are run again even if one gate is asked for, since the order may change on
    // the finer grid: count 1 re-runs 3, count 5 re-runs 5, and never more than were screened.
    const std::size_t refined = std::min(screened.size(), static_cast<std::size_t>(std::max(count, 3)));
    std::vector<GateCandidate> finals;
    for (std::size_t k = 0; k < refined; ++k) {
        // Checked between fills, so a fill under way is completed first. A cancelled suggestion
        // carries no gates, not even those already re-run.
        if (settings.cancelled && settings.cancelled()) {
            progress.end();
            suggestion.cancelled = true;
            return suggestion;
        }
        Progress quiet = Progress::silent();
        runFillAndWeldLines(results, withGate(options, screened[k].position), quiet);
        finals.push_back(measure(results, {screened[k].position, screened[k].thickSection}));
        progress.percent(static_cast<int>(100 * (k + 1) / refined));
    }
    // Scored afresh against the best of these runs; costs from the screening grid play no part in
    // the final scores.
    score(finals, results);
    progress.end();
    // Cut only after the new ranking, so the extra candidates dropped are the lowest scored.
    if (finals.size() > static_cast<std::size_t>(count)) finals.resize(static_cast<std::size_t>(count));
    suggestion.gates = std::move(finals);
    return suggestion;
}

GateSuggestion suggestGates(Results& results, const Options& options, const GateSuggestionSettings& settings,
                            Progress& progress) {
    progress.begin("screening grid");
    const GateScreening plan = prepareGateScreening(results, options, settings.candidates);
    progress.begin("screening candidates");
    std::vector<GateCandidate> screened = screen(plan.grid, plan.options, plan.candidates, settings.cancelled);
    // Must come before finishGateSuggestion, which would otherwise score slots the stopped workers
    // never filled.
    if (settings.cancelled && settings.cancelled()) {
        progress.end();
        GateSuggestion suggestion;
        suggestion.voxelMm = results.grid.part.grid.voxelSize;
        suggestion.screeningVoxelMm = plan.grid.grid.part.grid.voxelSize;
        suggestion.cancelled = true;
        return suggestion;
    }
    return finishGateSuggestion(results, options, plan, std::move(screened), settings, progress);
}

}  // namespace velidor::host
