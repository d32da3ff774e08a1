#include "inspectors/inspect_knife_edges.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "inspectors/m_point.h"
#include "inspectors/sample_triangle.h"

namespace velidor {

namespace {

using VelidorInteractiveSolver::MouldingInspectors;

// Where the grid lies in model space, with its sizes as doubles for the bound test.
struct ProbeGrid {
    const VoxelGrid& grid;
    const std::uint8_t* bytes;
    double origin[3];
    double voxelSize;
    double size[3];
};

// Grid test of a point: its voxel id, or false when it lies below the origin,
// at or beyond the far side, or has a NaN coordinate. Indices are bounded in
// double before they are converted, so every conversion fits.
inline bool voxelOf(const ProbeGrid& g, double x, double y, double z, std::int32_t& id) {
    if (!(x >= g.origin[0]) || !(y >= g.origin[1]) || !(z >= g.origin[2])) return false;
    const double qx = (x - g.origin[0]) / g.voxelSize;
    const double qy = (y - g.origin[1]) / g.voxelSize;
    const double qz = (z - g.origin[2]) / g.voxelSize;
    if (!(qx < g.size[0]) || !(qy < g.size[1]) || !(qz < g.size[2])) return false;
    id = g.grid.idOf(static_cast<std::int32_t>(qx), static_cast<std::int32_t>(qy), static_cast<std::int32_t>(qz));
    return true;
}

// March from sample s along step. Returns true on a hit, with the number of gap
// positions passed in gapCount.
inline bool marchHits(const ProbeGrid& g, const double step[3], std::int32_t maxSteps, const MPoint& s,
                      std::uint8_t startByte, std::int32_t& gapCount) {
    double px = s.x, py = s.y, pz = s.z;
    std::int32_t passed = 0;
    std::int32_t gaps = 0;
    if (startByte == kPartByte) {
        px = px + step[0];
        py = py + step[1];
        pz = pz + step[2];
        passed = 1;
    }
    while (passed < maxSteps) {
        const double nx = px + step[0];
        const double ny = py + step[1];
        const double nz = pz + step[2];
        std::int32_t id;
        if (!voxelOf(g, nx, ny, nz, id)) return false;
        const std::uint8_t c = g.bytes[id];
        if (c <= kLastGapByte) {
            ++gaps;
            ++passed;
        } else if (c == kPartByte || (c == kHitAfterGapByte && gaps >= 1)) {
            gapCount = gaps;
            return true;
        } else {
            ++passed;
        }
        // A step too small to move the position (a zero normal, or one lost in
        // rounding) keeps the march on this byte for good: it can no longer hit.
        if (nx == px && ny == py && nz == pz) return false;
        px = nx;
        py = ny;
        pz = nz;
    }
    return false;
}

// Single precision of a width; values beyond the float range become infinite,
// as rounding to nearest gives them, without an out-of-range conversion.
inline float toSingle(double v) {
    constexpr double kOverflow = 0x1.ffffffp127;  // half-way from FLT_MAX to 2^128
    if (v >= kOverflow) return std::numeric_limits<float>::infinity();
    if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

struct KnifeEdgeBlocks {
    std::vector<std::uint32_t> voxels[4];
    std::vector<float> values[4];
};

void probeTriangles(const MouldingInspectors& m, double threshold, const KnifeEdgeSteps& steps,
                    KnifeEdgeBlocks& blocks) {
    std::vector<std::uint8_t> settled(static_cast<std::size_t>(m.grid.voxelCount), 0);
    const ProbeGrid grid{m.grid,
                         m.voxels.data(),
                         {m.gridOrigin[0], m.gridOrigin[1], m.gridOrigin[2]},
                         m.voxelSize,
                         {static_cast<double>(m.grid.gridX), static_cast<double>(m.grid.gridY),
                          static_cast<double>(m.grid.gridZ)}};
    const SampleRegion region = knifeEdgeSampleRegion(m);
    const double limit = threshold * 1.01;
    TriangleSampler sampler;
    std::vector<MPoint> samples;

    const std::int32_t q = m.triangleCount / 4;
    for (int b = 0; b < 4; ++b) {
        const std::int32_t begin = b * q;
        const std::int32_t end = b < 3 ? (b + 1) * q : m.triangleCount;
        std::vector<std::uint32_t>& foundVoxels = blocks.voxels[b];
        std::vector<float>& foundValues = blocks.values[b];
        for (std::int32_t i = begin; i < end; ++i) {
            const Vec3& n = m.triangleNormals[static_cast<std::size_t>(i)];
            const double step[3] = {n.x * steps.stepLength, n.y * steps.stepLength, n.z * steps.stepLength};
            const std::int32_t* corners = &m.triangleVertexIds[3 * static_cast<std::size_t>(i)];
            const MPoint p0(&m.vertexCoords[3 * static_cast<std::size_t>(corners[0])]);
            const MPoint p1(&m.vertexCoords[3 * static_cast<std::size_t>(corners[1])]);
            const MPoint p2(&m.vertexCoords[3 * static_cast<std::size_t>(corners[2])]);
            samples.clear();
            sampler.sample(p0, p1, p2, steps.splitLength, &region, samples);
            for (const MPoint& s : samples) {
                std::int32_t id;
                if (!voxelOf(grid, s.x, s.y, s.z, id) || id <= 0) continue;
                std::uint8_t& flag = settled[static_cast<std::size_t>(id)];
                if (flag != 0) continue;
                std::int32_t gapCount = 0;
                if (!marchHits(grid, step, steps.maxSteps, s, grid.bytes[id], gapCount)) continue;
                const double width = static_cast<double>(gapCount + 1) * steps.stepLength;
                if (limit >= width) {
                    foundVoxels.push_back(static_cast<std::uint32_t>(id));
                    foundValues.push_back(toSingle(width));
                }
                flag = 1;
            }
        }
    }
}

}  // namespace

SampleRegion knifeEdgeSampleRegion(const MouldingInspectors& m) {
    const double sizes[3] = {static_cast<double>(m.grid.gridX), static_cast<double>(m.grid.gridY),
                             static_cast<double>(m.grid.gridZ)};
    SampleRegion r{};
    for (int k = 0; k < 3; ++k) {
        const double lo = m.gridOrigin[k];
        const double hi = m.gridOrigin[k] + sizes[k] * m.voxelSize;
        // A centroid (a + b + c) / 3 of corners below lo - e stays below lo once
        // e exceeds 3 * 2^-53 of their magnitude: 2^-49 leaves room to spare.
        const double margin = m.voxelSize + 0x1p-49 * std::fmax(std::fabs(lo), std::fabs(hi));
        r.lo[k] = lo - margin;
        r.hi[k] = hi + margin;
    }
    return r;
}

bool knifeEdgeSteps(double voxelSize, double threshold, KnifeEdgeSteps& steps) {
    if (!(voxelSize > 0.0)) return false;
    const double ratio = threshold / voxelSize;
    // Truncation must fit 32 bits and leave room for the + 1 (NaN fails too).
    if (!(ratio > -2147483649.0 && ratio < 2147483647.0)) return false;
    steps.stepCount = static_cast<std::int32_t>(ratio) + 1;
    // A step count of 0 comes only from a threshold between -2 and -1 voxel
    // edges; the quotient is then minus infinity, written out rather than
    // divided by zero.
    steps.stepLength = steps.stepCount != 0 ? threshold / steps.stepCount
                                            : -std::numeric_limits<double>::infinity();
    steps.maxSteps = steps.stepCount > 2 ? steps.stepCount : 2;
    steps.splitLength = 4.0 * voxelSize;
    return true;
}

void inspectKnifeEdges(MouldingInspectors& m, double threshold) {
    KnifeEdgeSteps steps;
    if (!knifeEdgeSteps(m.voxelSize, threshold, steps)) {
        m.knifeEdgeVoxels.clear();
        m.knifeEdgeValues.clear();
        return;
    }
    KnifeEdgeBlocks blocks;
    // With no voxel, no triangle or an origin off the number line no sample can
    // start a probe.
    const bool anyProbe = m.grid.voxelCount > 0 && m.triangleCount > 0 && std::isfinite(m.gridOrigin[0]) &&
                          std::isfinite(m.gridOrigin[1]) && std::isfinite(m.gridOrigin[2]);
    if (anyProbe) probeTriangles(m, threshold, steps, blocks);

    // Results are replaced only now that every triangle has been probed.
    m.knifeEdgeVoxels.clear();
    m.knifeEdgeValues.clear();
    std::size_t n = 0;
    for (const auto& list : blocks.voxels) n += list.size();
    if (n == 0) return;
    m.knifeEdgeVoxels.reserve(n);
    m.knifeEdgeValues.reserve(n);
    for (int b = 0; b < 4; ++b) {
        m.knifeEdgeVoxels.insert(m.knifeEdgeVoxels.end(), blocks.voxels[b].begin(), blocks.voxels[b].end());
        for (float v : blocks.values[b]) m.knifeEdgeValues.push_back(static_cast<double>(v));
    }
}

}  // namespace velidor
