#include "analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "VelidorInteractiveSolver.h"
#include "materials.h"
#include "read_part.h"
#include "fixtures/sample_part.h"
#include "sphere_thickness.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

void voxelCentre(const GridPlan& grid, unsigned int id, double out[3]) {
    const std::size_t gx = grid.gridX, gxy = static_cast<std::size_t>(grid.gridX) * grid.gridY;
    const std::size_t c[3] = {id % gx, (id / gx) % grid.gridY, id / gxy};
    for (int k = 0; k < 3; ++k) out[k] = grid.origin[k] + (static_cast<double>(c[k]) + 0.5) * grid.voxelSize;
}

namespace {

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

void grow(Extent& extent, const double p[3], double half) {
    for (int k = 0; k < 3; ++k) {
        extent.lo[k] = extent.empty ? p[k] - half : std::min(extent.lo[k], p[k] - half);
        extent.hi[k] = extent.empty ? p[k] + half : std::max(extent.hi[k], p[k] + half);
    }
    extent.empty = false;
}

Extent voxelExtent(const GridPlan& grid, const std::vector<unsigned int>& ids) {
    Extent extent;
    for (const unsigned int id : ids) {
        double p[3];
        voxelCentre(grid, id, p);
        grow(extent, p, 0.5 * grid.voxelSize);
    }
    return extent;
}

// The part's own sample housing, so the program shows something without a file.
PartMesh sampleHousingMesh() {
    const sample::SamplePart part = sample::makeHousing(200, 160, 120, 0.25, true);
    PartMesh mesh;
    mesh.coords = part.vertexCoords;
    mesh.triangles = part.triangleVertexIds;
    return mesh;
}

int workerThreads(const Options& options) {
    if (options.threads > 0) return options.threads;
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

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
                        const std::size_t id = x + static_cast<std::size_t>(g.gridX) * (y + static_cast<std::size_t>(g.gridY) * z);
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
        gates.push_back({id % static_cast<unsigned>(g.gridX), (id / g.gridX) % static_cast<unsigned>(g.gridY),
                         id / static_cast<unsigned>(g.gridX * g.gridY)});
    }
    return gates;
}

void readThickness(Results& r, api::MouldingInspectors* inspectors) {
    using Ids = std::vector<unsigned int> (*)(api::MouldingInspectors*);
    struct Class {
        const char* name;
        Ids ids;
    };
    const Class classes[7] = {{"far too thin", api::GetFarTooThinVoxelsIDs},
                              {"too thin", api::GetTooThinVoxelsIDs},
                              {"too thick", api::GetTooThickVoxelsIDs},
                              {"far too thick", api::GetFarTooThickVoxelsIDs},
                              {"extremely thin", api::GetExtermeThinVoxelsIDs},
                              {"extremely thick", api::GetExtremeThickVoxelsIDs},
                              {"outside nominal band", api::GetLargeWallVariationVoxelsIDs}};
    for (const Class& c : classes) {
        VoxelList list;
        list.name = c.name;
        list.ids = c.ids(inspectors);
        list.extent = voxelExtent(r.part.grid, list.ids);
        r.thicknessClasses.push_back(std::move(list));
    }
}

void findWeldRegions(Results& r) {
    const GridPlan& g = r.part.grid;
    std::vector<unsigned char> mark(g.voxelCount(), 0);
    std::vector<float> score(g.voxelCount(), 0.0f);
    for (std::size_t i = 0; i < r.weldIds.size(); ++i) {
        if (r.weldIds[i] >= mark.size()) continue;
        mark[r.weldIds[i]] = 1;
        score[r.weldIds[i]] = r.weldScores[i];
    }
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    std::vector<unsigned int> stack;
    for (const unsigned int seed : r.weldIds) {
        if (seed >= mark.size() || mark[seed] != 1) continue;
        WeldRegion region;
        mark[seed] = 2;
        stack.push_back(seed);
        while (!stack.empty()) {
            const unsigned int id = stack.back();
            stack.pop_back();
            ++region.voxelCount;
            region.maxScore = std::max(region.maxScore, score[id]);
            double p[3];
            voxelCentre(g, id, p);
            grow(region.extent, p, 0.5 * g.voxelSize);
            const long x = id % gx, y = (id / gx) % gy, z = id / (gx * gy);
            for (long dz = -1; dz <= 1; ++dz)
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        const long nx = x + dx, ny = y + dy, nz = z + dz;
                        if (nx < 0 || ny < 0 || nz < 0 || nx >= gx || ny >= gy || nz >= gz) continue;
                        const unsigned int n = static_cast<unsigned int>(nx + gx * (ny + gy * nz));
                        if (mark[n] != 1) continue;
                        mark[n] = 2;
                        stack.push_back(n);
                    }
        }
        r.weldRegions.push_back(region);
    }
    std::stable_sort(r.weldRegions.begin(), r.weldRegions.end(),
                     [](const WeldRegion& a, const WeldRegion& b) { return a.voxelCount > b.voxelCount; });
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

Results analysePart(const Options& options, Progress& progress) {
    Results r;
    const Resin* resin = findResin(options.material);
    if (resin == nullptr) throw InputError("unknown material '" + options.material + "' (known: PP, ABS, PC, PA66, POM, HDPE)");
    r.source = options.input.empty() ? "built-in sample housing" : options.input;

    progress.begin("reading");
    r.mesh = options.input.empty() ? sampleHousingMesh() : readPart(options.input, options.unitScale);
    r.topology = inspectTopology(r.mesh);
    if (!r.topology.closed())
        progress.warn(r.source + format(": open mesh (%.0f edges with one triangle, %.0f with more than two); "
                                        "inside decided by ray votes",
                                        static_cast<double>(r.topology.openEdges),
                                        static_cast<double>(r.topology.overusedEdges)));
    if (r.topology.misorientedEdges > 0)
        progress.warn(r.source + format(": %.0f edges join triangles of opposite winding",
                                        static_cast<double>(r.topology.misorientedEdges)));
    if (r.topology.signedVolume < 0.0) {
        progress.warn(r.source + ": the mesh is wound inward; reversed");
        reverseWinding(r.mesh);
        r.topology.signedVolume = -r.topology.signedVolume;
    }
    meshBounds(r.mesh, r.meshLo, r.meshHi);

    const GridPlan plan = planGrid(r.source, r.meshLo, r.meshHi, options.voxelSize, options.voxelBudget,
                                   options.memoryMb * 1024.0 * 1024.0);
    progress.begin("voxelizing");
    r.part = voxelize(r.mesh, plan, r.topology.closed(), progress);
    if (r.part.partVoxelCount == 0)
        throw InputError(r.source + ": not a closed surface: it encloses no volume at " +
                         format("%g mm voxels", plan.voxelSize));
    const GridPlan& g = r.part.grid;
    r.voxelVolume = r.part.partVoxelCount * g.voxelSize * g.voxelSize * g.voxelSize;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        const int dims[3] = {g.gridX, g.gridY, g.gridZ};
        std::vector<unsigned char> column(static_cast<std::size_t>(dims[u]) * dims[w], 0);
        std::size_t covered = 0;
        for (std::size_t id = 0; id < r.part.voxels.size(); ++id) {
            if (r.part.voxels[id] == kOutsideByte) continue;
            const std::size_t c[3] = {id % g.gridX, (id / g.gridX) % g.gridY, id / (static_cast<std::size_t>(g.gridX) * g.gridY)};
            unsigned char& seen = column[c[u] + dims[u] * c[w]];
            covered += seen == 0;
            seen = 1;
        }
        r.projectedArea[axis] = covered * g.voxelSize * g.voxelSize;
    }

    progress.begin("wall thickness");
    r.thickness = sphereThickness(r.part.voxels, r.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                  workerThreads(options));
    {
        std::vector<float> values;
        values.reserve(r.part.partVoxelCount);
        float lo = std::numeric_limits<float>::max(), hi = -1.0f;
        for (std::size_t id = 0; id < r.thickness.size(); ++id) {
            if (r.part.voxels[id] == kOutsideByte) continue;
            const float t = r.thickness[id];
            values.push_back(t);
            if (t < lo) lo = t, r.thinnestId = static_cast<unsigned int>(id);
            if (t > hi) hi = t, r.thickestId = static_cast<unsigned int>(id);
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        r.nominalThickness = values[values.size() / 2];
        std::nth_element(values.begin(), values.begin() + values.size() / 50, values.end());
        r.thinnestWall = values[values.size() / 50];
        if (r.thinnestWall < 3.0 * g.voxelSize)
            progress.warn(format("the thinnest walls (%.3g mm) span fewer than three voxels of %g mm; "
                                 "use a smaller --voxel for reliable results",
                                 r.thinnestWall, g.voxelSize));
    }

    progress.begin("inspections");
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, r.part.voxels, origin, g.voxelSize, r.mesh.triangleCount(),
                                    r.mesh.vertexCount(), r.mesh.triangles.data(), r.mesh.coords.data());
    if (inspectors == nullptr) throw InputError(r.source + ": the library refused the part's grid or mesh");
    const float t = r.nominalThickness;
    r.limits = {0.5f * t, 0.8f * t, 1.3f * t, 2.0f * t, 0.3f * t, 3.0f * t, 0.2f};
    const std::size_t layer = static_cast<std::size_t>(g.gridX) * g.gridY;
    for (std::size_t id = layer; id + layer < r.part.voxels.size(); ++id) r.examinedVoxels += r.part.voxels[id] >= 240;
    api::InspectThickness(inspectors, r.thickness.data(), r.limits[0], r.limits[1], r.limits[3], r.limits[2],
                          r.limits[4], r.limits[5], t, r.limits[6], false);
    readThickness(r, inspectors);
    progress.percent(25);

    api::InspectDraftAngle(inspectors, r.draftThresholdDegrees);
    for (int axis = 0; axis < 3; ++axis) {
        const int count = std::max(api::GetLowDraftAngleCount(inspectors, axis), 0);
        r.lowDraftTriangles[axis].resize(count);
        r.lowDraftMeasures[axis].resize(count);
        if (count > 0) {
            api::GetLowDraftAngleTriIds(inspectors, axis, r.lowDraftTriangles[axis].data());
            api::GetLowDraftAngleAngles(inspectors, axis, r.lowDraftMeasures[axis].data());
        }
        r.lowDraftPercent[axis] = api::GetLowDraftAnglePrecentage(inspectors, axis);
        for (const unsigned int tri : r.lowDraftTriangles[axis]) {
            if (tri >= static_cast<unsigned int>(r.mesh.triangleCount())) continue;
            for (int k = 0; k < 3; ++k)
                grow(r.lowDraftExtent[axis], &r.mesh.coords[3 * static_cast<std::size_t>(r.mesh.triangles[3 * tri + k])], 0.0);
        }
    }
    progress.percent(50);

    api::InspectUndercuts(inspectors);
    for (int axis = 0; axis < 3; ++axis) {
        r.undercuts[axis].name = std::string("pull ") + "xyz"[axis];
        r.undercuts[axis].ids = api::GetUndercutVoxelIDs(inspectors, axis);
        r.undercuts[axis].extent = voxelExtent(g, r.undercuts[axis].ids);
    }
    double percentages[3] = {0, 0, 0};
    api::GetUndercutPrecentage(inspectors, percentages);
    for (int axis = 0; axis < 3; ++axis) r.undercutPercent[axis] = percentages[axis];
    progress.percent(75);

    r.knifeThreshold = 2.0 * g.voxelSize;
    api::InspectKnifeEdges(inspectors, r.knifeThreshold);
    r.knifeEdges.name = "knife edges";
    r.knifeEdges.ids = api::GetKnifeEdgeIDs(inspectors);
    r.knifeWidths.assign(std::max(api::GetKnifeEdgesCount(inspectors), 0), 0.0f);
    if (!r.knifeWidths.empty()) api::GetKnifeEdgeValues(inspectors, r.knifeWidths.data());
    r.knifeWidths.resize(r.knifeEdges.ids.size(), 0.0f);
    r.knifeEdges.extent = voxelExtent(g, r.knifeEdges.ids);
    api::ReleaseMouldingInspectors(inspectors);

    progress.begin("fill");
    r.pullAxis = options.pullAxis;
    runFill(r, options, *resin, progress);
    progress.begin("weld lines");
    runWeldLines(r);
    progress.end();
    r.steps = progress.steps();
    r.warnings = progress.warnings();
    return r;
}

}  // namespace velidor::host
