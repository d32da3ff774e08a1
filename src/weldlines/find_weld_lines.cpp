/*
 * Compares each examined voxel's fill value with those of the part voxels around it, tallying them
 * in two groups by voxel byte. The smaller of two ratios becomes the score, and a score above 1
 * appends to two lists that stay parallel.
 */
#include "weldlines/find_weld_lines.h"

#include <cstdint>

namespace velidor {

namespace {

struct NeighbourCounts {
    int aboveCount = 0;
    int aboveLower = 0;
    int atCount = 0;
    int atLower = 0;

    void add(const VoxelMeshWeldLines& w, std::int64_t n, double c) {
        const unsigned char byte = w.voxels[n];
        // Returning here also keeps valueIndex from being read for a voxel outside the part.
        if (byte < kPartByte) return;
        const bool lower = static_cast<double>(w.fillValues[w.valueIndex[n]]) < c;
        if (byte == kPartByte) {
            ++atCount;
            atLower += lower;
        } else {
            ++aboveCount;
            aboveLower += lower;
        }
    }
};

}  // namespace

void findWeldLines(VoxelMeshWeldLines& w) {
    const std::int64_t count = w.grid.voxelCount;
    const int stencil = w.neighbourCount;
    // Voxels whose whole stencil stays inside the id range skip the range test.
    std::int64_t reachBelow = 0;
    // With gridX 4 and gridXY 12 both reaches are 17, so in a grid of 60 voxels ids 17 to 42 skip
    // the test.
    std::int64_t reachAbove = 0;
    for (int j = 0; j < stencil; ++j) {
        if (-w.neighbourOffsets[j] > reachBelow) reachBelow = -w.neighbourOffsets[j];
        if (w.neighbourOffsets[j] > reachAbove) reachAbove = w.neighbourOffsets[j];
    }

    for (int k = 0; k < w.examinedCount; ++k) {
        const std::int64_t v = w.examinedIds[k];
        if (v >= count || w.voxels[v] <= kPartByte) continue;
        const double c = static_cast<double>(w.fillValues[w.valueIndex[v]]);
        NeighbourCounts n;
        if (v >= reachBelow && v + reachAbove < count) {
            for (int j = 0; j < stencil; ++j) n.add(w, v + w.neighbourOffsets[j], c);
        } else {
            for (int j = 0; j < stencil; ++j) {
                const std::int64_t id = v + w.neighbourOffsets[j];
                if (id >= 0 && id < count) n.add(w, id, c);
            }
        }
        const int partCount = n.aboveCount + n.atCount;
        // At the minimum of 16 neighbours, 11 lower ones give 88 / 88 = 1 and fail, while 12 give
        // 96 / 88 and pass.
        if (partCount <= 15) continue;
        const double allRatio = static_cast<double>(n.aboveLower + n.atLower) * 8 / (partCount * 5.5);
        // With no neighbour above kPartByte this is 0 / 0, a NaN; the selection below then picks
        // it, and NaN > 1 is false, so the voxel is not listed.
        const double aboveRatio = static_cast<double>(n.aboveLower) * 8 / (n.aboveCount * 5.5);
        const double score = allRatio < aboveRatio ? allRatio : aboveRatio;
        if (score > 1) {
            w.weldVoxels.push_back(static_cast<std::uint32_t>(v));
            w.weldScores.push_back(static_cast<float>(score));
        }
    }
}

}  // namespace velidor
