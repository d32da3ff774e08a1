#include "fill_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "VelidorInteractiveSolver.h"
#include "compute_estimates.h"
#include "materials.h"
#include "text_format.h"
#include "weld_regions.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

// Gate positions in mm become the nearest part voxel within a few voxels.
std::vector<std::array<unsigned int, 3>> gateVoxels(const Options& options, const VoxelPart& part,
                                                    Progress& progress) {
    std::vector<std::array<unsigned int, 3>> gates;
    const GridPlan& g = part.grid;
    const int reach = 4;
    for (const auto& gate : options.gates) {
        double c[3];
        bool inGrid = true;
        for (int k = 0; k < 3; ++k) {
            c[k] = std::floor((gate[k] - g.origin[k]) / g.voxelSize);
            inGrid = inGrid && c[k] > -reach - 1 && c[k] < (k == 0 ? g.gridX : k == 1 ? g.gridY : g.gridZ) + reach;
        }
        long best = -1;
        long bestDistance = std::numeric_limits<long>::max();
        if (inGrid) {
            const int cx = static_cast<int>(c[0]), cy = static_cast<int>(c[1]), cz = static_cast<int>(c[2]);
            for (int z = std::max(cz - reach, 0); z <= std::min(cz + reach, g.gridZ - 1); ++z)
                for (int y = std::max(cy - reach, 0); y <= std::min(cy + reach, g.gridY - 1); ++y)
                    for (int x = std::max(cx - reach, 0); x <= std::min(cx + reach, g.gridX - 1); ++x) {
                        const std::size_t id = g.id(x, y, z);
                        if (part.voxels[id] == kOutsideByte) continue;
                        const long d = static_cast<long>(x - cx) * (x - cx) + static_cast<long>(y - cy) * (y - cy) +
                                       static_cast<long>(z - cz) * (z - cz);
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = static_cast<long>(id);
                        }
                    }
        }
        if (best < 0) {
            progress.warn(format("gate at %g,%g,%g mm is not on the part; ignored", gate[0], gate[1], gate[2]));
            continue;
        }
        const unsigned int id = static_cast<unsigned int>(best);
        const std::array<std::size_t, 3> at = g.coordinates(id);
        gates.push_back({static_cast<unsigned int>(at[0]), static_cast<unsigned int>(at[1]), static_cast<unsigned int>(at[2])});
    }
    return gates;
}

void runFill(Results& r, const Options& options, const Resin& resin, Progress& progress) {
    VoxelPart& part = r.part;
    const GridPlan& g = part.grid;
    Material material = toMaterial(resin);
    r.material = resin.name;
    r.freezeOffC = freezeOffCelsius(resin);
    r.injectionTime = options.injectionTime;
    r.gateVoxels = gateVoxels(options, part, progress);
    std::vector<unsigned int> gates;
    for (const auto& gate : r.gateVoxels) gates.insert(gates.end(), gate.begin(), gate.end());
    int segmentCount = 0;
    const double referenceThickness = r.nominalThickness / g.voxelSize;
    // The solver prints its freeze-off line on stdout; keep it apart from the report.
    std::fflush(stdout);
    VoxelMeshStrip* strip = api::BuildStrip(part.voxels.data(), referenceThickness, g.voxelSize, g.gridX, g.gridY,
                                            g.gridZ, r.thickness.data(), part.partVoxelCount, &material,
                                            options.injectionTime, options.pullAxis, segmentCount,
                                            gates.empty() ? nullptr : gates.data(), static_cast<int>(gates.size()));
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
        r.fillBuilt = true;
        for (std::size_t k = 0; k < s; ++k) {
            r.segments.push_back({thickness[k], length[k], width[k], area[k], cost[k]});
            r.stripLength += length[k];
        }
        api::GetDebugVoxelResults(strip, resistance.data());
        // Entries past the voxels the front reached repeat voxel 0, which lies in
        // the empty margin: the reached voxels are the leading part voxels.
        std::size_t reached = 0;
        while (reached < n && order[reached] < part.voxels.size() && part.voxels[order[reached]] != kOutsideByte)
            ++reached;
        r.fillOrder.assign(order.begin(), order.begin() + reached);
        r.fillCost.assign(fillCost.begin(), fillCost.begin() + reached);
        r.flowResistance.assign(resistance.begin(), resistance.begin() + reached);
        if (reached < n)
            progress.warn(format("the fill reached %.0f of %.0f part voxels", static_cast<double>(reached),
                                 static_cast<double>(n)));
    }
    api::ReleseStrip(strip);
}

void runWeldLines(Results& r) {
    if (r.fillOrder.empty()) return;
    const GridPlan& g = r.part.grid;
    // Part voxels the front never reached get the largest value, so that no
    // reached voxel counts as later than them.
    std::vector<float> values(r.fillCost);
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
    if (!api::GetVoxelsOnWeldLines(weld, r.weldIds.data(), r.weldScores.data())) {
        r.weldIds.clear();
        r.weldScores.clear();
    }
    api::ReleseWeldLines(weld);
    findWeldRegions(r);
}

}  // namespace

void runFillAndWeldLines(Results& r, const Options& options, Progress& progress) {
    const Resin* resin = findResin(options.material);
    if (resin == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.pullAxis = options.pullAxis;
    r.gateVoxels.clear();
    r.fillBuilt = false;
    r.segments.clear();
    r.fillOrder.clear();
    r.fillCost.clear();
    r.flowResistance.clear();
    r.stripLength = 0.0;
    r.weldIds.clear();
    r.weldScores.clear();
    r.weldRegions.clear();
    progress.begin("fill");
    runFill(r, options, *resin, progress);
    progress.begin("weld lines");
    runWeldLines(r);
    progress.begin("estimates");
    EstimateSettings settings;
    settings.cavityPressureMPa = options.cavityPressureMPa;
    settings.ribFraction = options.ribFraction;
    r.estimates = computeEstimates(r, resin->name, settings);
    progress.end();
}

}  // namespace velidor::host
