#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "thickness/thickness_figures.h"

namespace velidor::host::test {
namespace {

// The median and the two percentiles are those of the sorted values, ties and
// all, for part voxel counts that put the ranks anywhere (the median's own
// rank shared with a percentile's on tiny parts included).
TEST(ThicknessFigures, PercentilesAreThoseOfTheSortedValues) {
    GridPlan g;
    g.gridX = 14, g.gridY = 11, g.gridZ = 9;
    g.voxelSize = 0.25;
    for (const std::size_t parts : {1u, 2u, 3u, 49u, 50u, 51u, 97u, 1000u}) {
        std::vector<unsigned char> voxels(g.voxelCount(), 0);
        std::vector<float> thickness(g.voxelCount(), 0.0f);
        std::vector<float> sorted;
        std::size_t placed = 0;
        for (int z = 1; z + 1 < g.gridZ && placed < parts; ++z)
            for (int y = 1; y + 1 < g.gridY && placed < parts; ++y)
                for (int x = 1; x + 1 < g.gridX && placed < parts; ++x, ++placed) {
                    const std::size_t id = x + g.gridX * (y + static_cast<std::size_t>(g.gridY) * z);
                    voxels[id] = 255;
                    // Few distinct values in a scrambled order: many ties.
                    thickness[id] = 0.5f + 0.25f * static_cast<float>((placed * 7919u) % 13u);
                    sorted.push_back(thickness[id]);
                }
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double percent) {
            return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * percent / 100.0))];
        };
        const ThicknessFigures f = thicknessFigures(voxels, thickness, g);
        EXPECT_EQ(f.nominal, at(50.0)) << parts;
        EXPECT_EQ(f.thinnest, at(kThinnestPercentile)) << parts;
        EXPECT_EQ(f.thickest, at(kThickestPercentile)) << parts;
        EXPECT_EQ(f.lowest, sorted.front()) << parts;
        EXPECT_EQ(f.highest, sorted.back()) << parts;
        EXPECT_EQ(thickness[f.thinnestId], f.thinnest) << parts;
        EXPECT_EQ(thickness[f.thickestId], f.thickest) << parts;
    }
}

}  // namespace
}  // namespace velidor::host::test
