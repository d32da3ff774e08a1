/*
 * Turns an analysed part into moulding estimates: volume and weight, clamp force, cooling time,
 * air traps and sink risks. computeEstimates fills one record in turn, and the cooling time builds
 * on the wall section found just before it. findAirTraps marks surface voxels that no reached
 * neighbour outlasts, groups them into regions and keeps the latest voxel of each. Fill order and
 * cost are parallel arrays; a voxel id leads to its cost through the caller's position table or,
 * without one, through an array built here.
 */
#include "estimates/compute_estimates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "estimates/cooling_wall.h"
#include "estimates/plate_cooling.h"
#include "estimates/sink_marks.h"
#include "fill/fill_units.h"
#include "fill/materials.h"
#include "grid/voxel_regions.h"

namespace velidor::host {

std::vector<AirTrap> findAirTraps(const EstimateInputs& r) {
    std::vector<AirTrap> traps;
    if (r.fill.order.empty()) return traps;
    const GridPlan& g = r.grid.part.grid;
    const std::vector<unsigned char>& voxels = r.grid.part.voxels;
    constexpr float kUnreached = -1.0f;
    // The surface voxels' costs, through the fill order's positions when given.
    const std::vector<unsigned int>* position =
        r.position != nullptr && r.position->size() == g.voxelCount() ? r.position : nullptr;
    std::vector<float> ownCost;
    if (position == nullptr) {
        ownCost.assign(g.voxelCount(), kUnreached);
        for (std::size_t k = 0; k < r.fill.order.size() && k < r.fill.cost.size(); ++k)
            if (r.fill.order[k] < ownCost.size() && voxels[r.fill.order[k]] == kSurfaceByte) ownCost[r.fill.order[k]] = r.fill.cost[k];
    }
    const auto costAt = [&](std::size_t id) {
        if (position == nullptr) return ownCost[id];
        const unsigned int k = (*position)[id];
        // Voxels off the surface count as unreached here, just as they keep kUnreached in ownCost,
        // so both routes give the same traps.
        return k < r.fill.order.size() && k < r.fill.cost.size() && voxels[id] == kSurfaceByte ? r.fill.cost[k] : kUnreached;
    };
    const std::size_t voxelCount = g.voxelCount();
    float highest = 0.0f;
    // Taken over the whole fill, not just its surface voxels, so even the latest trap's share can
    // stay below 1.
    for (const float c : r.fill.cost) highest = std::max(highest, c);

    std::vector<std::uint8_t> mark(voxelCount, 0);
    constexpr int kReach = 2;
    for (std::size_t id = 0; id < voxelCount; ++id) {
        const float own = costAt(id);
        if (own == kUnreached) continue;
        const std::array<std::size_t, 3> c = g.coordinates(id);
        // A tie doesn't disqualify: with neighbouring costs 7, 7 and 5, both sevens can be marked
        // and then merge into one region. A voxel with no reached neighbour stays unmarked.
        bool latest = true, alone = true;
        for (int dz = -kReach; dz <= kReach && latest; ++dz)
            for (int dy = -kReach; dy <= kReach && latest; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const long x = static_cast<long>(c[0]) + dx, y = static_cast<long>(c[1]) + dy,
                               z = static_cast<long>(c[2]) + dz;
                    // The bitwise or is zero just for the voxel itself, which must not count as
                    // its own neighbour.
                    if ((dx | dy | dz) == 0 || x < 0 || y < 0 || z < 0 || x >= g.gridX || y >= g.gridY || z >= g.gridZ)
                        continue;
                    const float other = costAt(g.id(x, y, z));
                    if (other == kUnreached) continue;
                    alone = false;
                    if (other > own) {
                        latest = false;
                        break;
                    }
                }
        if (latest && !alone) mark[id] = 1;
    }
    forEachRegion(g, mark, [&](const std::vector<std::size_t>& region) {
        std::size_t best = region.front();
        for (const std::size_t id : region)
            if (costAt(id) > costAt(best)) best = id;
        AirTrap trap;
        trap.position = g.centre(best);
        trap.fillCost = costAt(best);
        trap.fillShare = highest > 0.0f ? costAt(best) / highest : 0.0;
        trap.fillCostMm = fillCostMm(costAt(best), g.voxelSize);
        trap.voxel = static_cast<unsigned int>(best);
        traps.push_back(trap);
    });
    std::stable_sort(traps.begin(), traps.end(), [](const AirTrap& a, const AirTrap& b) { return a.fillCost > b.fillCost; });
    // The cut follows the sort, so the latest traps survive, and fill times are worked out for
    // these alone.
    if (traps.size() > kListedEstimates) traps.resize(kListedEstimates);
    if (position != nullptr) {  // a voxel's place in the order, looked up rather than searched for
        for (AirTrap& trap : traps) {
            const unsigned int k = (*position)[trap.voxel];
            if (k < r.fill.order.size()) trap.fillTimeSeconds = fillTimeSeconds(r.fill, k, r.grid.part.partVoxelCount);
        }
    } else {
        // Without the table, one pass over the order serves all the kept traps together.
        for (std::size_t k = 0; k < r.fill.order.size(); ++k)
            for (AirTrap& trap : traps)
                if (trap.voxel == r.fill.order[k]) trap.fillTimeSeconds = fillTimeSeconds(r.fill, k, r.grid.part.partVoxelCount);
    }
    return traps;
}

Estimates computeEstimates(const EstimateInputs& r, const Resin& material, const EstimateSettings& settings) {
    const Resin* resin = &material;
    Estimates e;
    e.computed = true;
    e.settings = settings;

    e.volumeFromMesh = r.read.topology.closed() && r.read.topology.signedVolume > 0.0;
    // From mm^3 to cm^3; an open mesh, or one whose signed volume isn't positive, falls back on
    // the voxels' volume.
    e.volumeCm3 = (e.volumeFromMesh ? r.read.topology.signedVolume : r.grid.voxelVolume) / 1000.0;
    e.solidDensityKgM3 = resin->solidDensity;
    // cm^3 times kg/m^3 gives milligrams, hence the division: 12 cm^3 at 900 kg/m^3 weigh 10.8 g.
    e.weightG = e.volumeCm3 * resin->solidDensity / 1000.0;

    e.pullAxis = r.fill.pullAxis;
    e.projectedAreaMm2 = r.grid.projectedArea[static_cast<std::size_t>(std::clamp(r.fill.pullAxis, 0, 2))];
    // For example, 5000 mm^2 at 40 MPa need 200 kN.
    e.clampForceKN = e.projectedAreaMm2 * settings.cavityPressureMPa / 1000.0;  // mm^2 * N/mm^2 = N

    e.thickestVoxelMm = r.thickness.values.empty() ? 0.0 : r.thickness.values[r.thickness.thickestId];
    const CoolingWall section = thickestWallSection(r.grid.part, r.thickness.values, r.thickness.nominal);
    // When no section is found, the thickest voxel stands in; with no thickness values at all the
    // wall is 0, and so is the cooling time.
    e.wallMm = section.found ? section.wallMm : e.thickestVoxelMm;
    e.wallAt = section.found ? section.at
                             : (r.thickness.values.empty() ? std::array<double, 3>{} : r.grid.part.grid.centre(r.thickness.thickestId));
    e.diffusivityMm2PerS = diffusivityMm2PerS(*resin);
    e.meltC = resin->meltC;
    e.mouldC = resin->mouldC;
    e.ejectC = resin->ejectC;
    e.coolingSeconds = plateCoolingSeconds(e.wallMm, e.diffusivityMm2PerS, e.meltC, e.mouldC, e.ejectC);

    e.airTraps = findAirTraps(r);

    e.sinkRisks = findSinkRisks(r.grid.part, r.read.mesh, r.thickness.values, r.thickness.nominal, settings.ribFraction,
                                e.sinkCornersSkipped);
    return e;
}

}  // namespace velidor::host
