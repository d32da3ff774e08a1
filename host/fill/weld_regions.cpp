#include "fill/weld_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

void findWeldRegions(const VoxelPart& part, WeldLines& weld) {
    const GridPlan& g = part.grid;
    std::vector<unsigned char> mark(g.voxelCount(), 0);
    std::vector<float> score(g.voxelCount(), 0.0f);
    for (std::size_t i = 0; i < weld.ids.size(); ++i) {
        if (weld.ids[i] >= mark.size()) continue;
        mark[weld.ids[i]] = 1;
        score[weld.ids[i]] = weld.scores[i];
    }
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    std::vector<unsigned int> stack;
    for (const unsigned int seed : weld.ids) {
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
            const std::array<std::size_t, 3> c = g.coordinates(id);
            const long x = static_cast<long>(c[0]), y = static_cast<long>(c[1]), z = static_cast<long>(c[2]);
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
        weld.regions.push_back(region);
    }
    std::stable_sort(weld.regions.begin(), weld.regions.end(),
                     [](const WeldRegion& a, const WeldRegion& b) { return a.voxelCount > b.voxelCount; });
}

}  // namespace velidor::host

namespace velidor::host {

double meetingAngle(const VoxelPart& part, const std::vector<float>& cost, std::size_t id) {
    const GridPlan& g = part.grid;
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    const std::array<std::size_t, 3> c = g.coordinates(id);
    const long stride[3] = {1, gx, gx * gy};
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (long dz = -2; dz <= 2; ++dz)
        for (long dy = -2; dy <= 2; ++dy)
            for (long dx = -2; dx <= 2; ++dx) {
                const long p[3] = {static_cast<long>(c[0]) + dx, static_cast<long>(c[1]) + dy,
                                   static_cast<long>(c[2]) + dz};
                if (p[0] < 1 || p[1] < 1 || p[2] < 1 || p[0] >= gx - 1 || p[1] >= gy - 1 || p[2] >= gz - 1) continue;
                const std::size_t n = static_cast<std::size_t>(p[0] + gx * (p[1] + gy * p[2]));
                if (!(cost[n] < cost[id])) continue;
                double gradient[3], norm = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const float before = cost[n - stride[k]], after = cost[n + stride[k]];
                    const bool hasBefore = std::isfinite(before), hasAfter = std::isfinite(after);
                    gradient[k] = hasBefore && hasAfter ? 0.5 * (static_cast<double>(after) - before)
                                  : hasAfter           ? static_cast<double>(after) - cost[n]
                                  : hasBefore          ? static_cast<double>(cost[n]) - before
                                                       : 0.0;
                    norm += gradient[k] * gradient[k];
                }
                if (!(norm > 0.0) || !std::isfinite(norm)) continue;
                norm = std::sqrt(norm);
                for (int k = 0; k < 3; ++k) sum[k] += gradient[k] / norm;
                ++count;
            }
    if (count == 0) return 0.0;
    const double mean = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / count;
    return 2.0 * std::acos(std::clamp(mean, 0.0, 1.0)) * 180.0 / 3.14159265358979323846;
}

namespace {

// The solver marks only voxels under the surface layer; a line shows on the
// surface where its voxels touch that layer.
bool touchesSurface(const VoxelPart& part, std::size_t id) {
    const GridPlan& g = part.grid;
    const std::array<std::size_t, 3> c = g.coordinates(id);
    for (long dz = -1; dz <= 1; ++dz)
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx) {
                const long x = static_cast<long>(c[0]) + dx, y = static_cast<long>(c[1]) + dy,
                           z = static_cast<long>(c[2]) + dz;
                if (x < 0 || y < 0 || z < 0 || x >= g.gridX || y >= g.gridY || z >= g.gridZ) continue;
                if (part.voxels[g.id(x, y, z)] == kSurfaceByte) return true;
            }
    return false;
}

}  // namespace

void findWeldLines(const VoxelPart& part, const FillResult& fill, WeldLines& weld) {
    weld.lines.clear();
    if (weld.ids.empty()) return;
    const GridPlan& g = part.grid;
    std::vector<float> cost(g.voxelCount(), std::numeric_limits<float>::infinity());
    for (std::size_t k = 0; k < fill.order.size(); ++k)
        if (fill.order[k] < cost.size()) cost[fill.order[k]] = fill.cost[k];
    // 1: a surface weld voxel where fronts meet at an angle; 2: taken into a line.
    std::vector<unsigned char> mark(g.voxelCount(), 0);
    std::vector<std::pair<unsigned int, float>> angle;  // by voxel id, for the weld voxels kept
    for (const unsigned int id : weld.ids) {
        if (id >= mark.size() || mark[id] != 0 || !std::isfinite(cost[id])) continue;
        const double a = meetingAngle(part, cost, id);
        if (a < kMinMeetingAngleDegrees) continue;
        mark[id] = 1;
        angle.emplace_back(id, static_cast<float>(a));
    }
    std::sort(angle.begin(), angle.end());
    auto angleOf = [&](unsigned int id) {
        return std::lower_bound(angle.begin(), angle.end(), std::make_pair(id, -1.0f))->second;
    };
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    std::vector<unsigned int> stack;
    std::vector<float> angles;
    for (const unsigned int seed : weld.ids) {
        if (seed >= mark.size() || mark[seed] != 1) continue;
        WeldLine line;
        angles.clear();
        mark[seed] = 2;
        stack.push_back(seed);
        while (!stack.empty()) {
            const unsigned int id = stack.back();
            stack.pop_back();
            // The line is what shows on the surface; voxels deeper in only join its pieces.
            if (touchesSurface(part, id)) {
                ++line.voxelCount;
                line.ids.push_back(id);
                angles.push_back(angleOf(id));
                const std::array<double, 3> p = g.centre(id);
                grow(line.extent, p.data(), 0.5 * g.voxelSize);
            }
            const std::array<std::size_t, 3> c = g.coordinates(id);
            for (long dz = -1; dz <= 1; ++dz)
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        const long nx = static_cast<long>(c[0]) + dx, ny = static_cast<long>(c[1]) + dy,
                                   nz = static_cast<long>(c[2]) + dz;
                        if (nx < 0 || ny < 0 || nz < 0 || nx >= gx || ny >= gy || nz >= gz) continue;
                        const unsigned int n = static_cast<unsigned int>(nx + gx * (ny + gy * nz));
                        if (mark[n] != 1) continue;
                        mark[n] = 2;
                        stack.push_back(n);
                    }
        }
        for (int k = 0; k < 3; ++k) line.length = std::max(line.length, line.extent.hi[k] - line.extent.lo[k]);
        if (line.voxelCount < kMinLineVoxels || line.length < kMinLineSpanVoxels * g.voxelSize - 1e-9) continue;
        std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
        line.meetingAngle = angles[angles.size() / 2];
        line.weld = line.meetingAngle >= kWeldAngleDegrees;
        weld.lines.push_back(line);
    }
    std::stable_sort(weld.lines.begin(), weld.lines.end(),
                     [](const WeldLine& a, const WeldLine& b) { return a.length > b.length; });
}

}  // namespace velidor::host
