/*
 * Checks findFillPredecessors against a brute-force search, and computeFillPressure against its
 * own single-thread result. FilledPart builds a voxelized part and a repeatable fill of it;
 * fillPositions turns the fill's order into a lookup from voxel id to place in that order, which
 * both searches take. A predecessor is named by its place in the order, not by its voxel id. The
 * comparisons are exact, so the thread count must not change a single compared value.
 */
#include "fill/fill_predecessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <queue>
#include <vector>

#include "fill/fill_run.h"
#include "fill/materials.h"
#include "fill/pressure.h"
#include "part_fixtures.h"

namespace velidor::host::test {
namespace {

// A plate with a rib and a hole through it, voxelized; its fill a Dijkstra
// over face steps from one corner with whole-number costs (many ties, the case
// where the earlier voxel must win), the resistance varying along the order.
struct FilledPart {
    Grid grid;
    ThicknessResult thickness;
    FillResult fill;
    explicit FilledPart(double voxel) {
        CellShape shape(12, 8, 6, 1.0);
        shape.box(0, 0, 0, 12, 8, 2).box(5, 0, 2, 7, 8, 6).box(2, 3, 0, 4, 5, 2, false);
        MeasuredPart measured = voxelizeFixture(shape.mesh(), voxel);
        grid.part = measured.part;
        const GridPlan& g = grid.part.grid;
        thickness.values.assign(g.voxelCount(), 0.0f);
        // -1 marks a voxel not settled yet; 0 cannot, since it is the start voxel's cost.
        std::vector<float> cost(g.voxelCount(), -1.0f);
        using Entry = std::pair<float, std::size_t>;
        // Smallest pair first: equal costs leave by lower voxel id, which fixes the fill order
        // completely.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        for (std::size_t id = 0; id < g.voxelCount(); ++id)
            if (grid.part.voxels[id] != kOutsideByte) {
                thickness.values[id] = static_cast<float>(1.0 + 0.25 * std::sin(0.1 * static_cast<double>(id)));
                // Only the first part voxel in id order is queued here, at cost 0; it becomes the
                // gate.
                if (queue.empty()) queue.push({0.0f, id});
            }
        while (!queue.empty()) {
            const auto [c, id] = queue.top();
            queue.pop();
            // A voxel is queued once for each settled neighbour that met it unsettled. The first
            // copy out has the lowest cost; the later ones are dropped here.
            if (cost[id] >= 0.0f) continue;
            cost[id] = c;
            fill.order.push_back(static_cast<unsigned int>(id));
            fill.cost.push_back(c);
            // The order already includes this voxel, so the cosine starts at 0.37 x 1; the value
            // stays between 0.5 and 1.5.
            fill.flowResistance.push_back(static_cast<float>(1.0 + 0.5 * std::cos(0.37 * static_cast<double>(fill.order.size()))));
            const std::array<std::size_t, 3> p = g.coordinates(id);
            for (int axis = 0; axis < 3; ++axis)
                for (int side = -1; side <= 1; side += 2) {
                    // Signed, so a step down from 0 gives -1 for the border check instead of
                    // wrapping round.
                    long long q[3] = {static_cast<long long>(p[0]), static_cast<long long>(p[1]), static_cast<long long>(p[2])};
                    q[axis] += side;
                    if (q[axis] < 0 || q[axis] >= g.size(axis)) continue;
                    const std::size_t n = g.id(static_cast<std::size_t>(q[0]), static_cast<std::size_t>(q[1]), static_cast<std::size_t>(q[2]));
                    if (grid.part.voxels[n] != kOutsideByte && cost[n] < 0.0f) queue.push({c + 1.0f, n});
                }
        }
        grid.part.partVoxelCount = static_cast<int>(fill.order.size());
        fill.injectionTime = 0.5;
    }
};

// The plain search, voxel by voxel in the fill's order.
FillPredecessors plainPredecessors(const GridPlan& g, const FillResult& fill, const std::vector<unsigned int>& position) {
    FillPredecessors out;
    for (std::size_t k = 0; k < fill.order.size(); ++k) {
        const std::array<std::size_t, 3> c = g.coordinates(fill.order[k]);
        // Its own place k means no predecessor found, and goes with a squared distance of 0.
        std::uint32_t best = static_cast<std::uint32_t>(k);
        int bestSquared = 0;
        // Pass 0 tries the face neighbours, pass 1 the edge and corner ones, and pass 1 runs only
        // if pass 0 found none. A face neighbour thus wins over a diagonal one of lower cost: with
        // costs 4 and 3 the voxel keeps the 4.
        for (int pass = 0; pass < 2 && best == k; ++pass)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int squared = dx * dx + dy * dy + dz * dz;
                        if (squared == 0 || (pass == 0) != (squared == 1)) continue;
                        const long long x = static_cast<long long>(c[0]) + dx, y = static_cast<long long>(c[1]) + dy,
                                        z = static_cast<long long>(c[2]) + dz;
                        if (x < 0 || y < 0 || z < 0 || x >= g.gridX || y >= g.gridY || z >= g.gridZ) continue;
                        const std::uint32_t j = position[g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                                              static_cast<std::size_t>(z))];
                        // Only voxels filled before this one qualify. This relies on voxels
                        // outside the fill having a position no lower than k.
                        if (j >= k) continue;
                        // Lowest cost wins, then the earlier place, so the direction of the scan
                        // does not matter.
                        if (best == k || fill.cost[j] < fill.cost[best] || (fill.cost[j] == fill.cost[best] && j < best)) {
                            best = j;
                            bestSquared = squared;
                        }
                    }
        out.from.push_back(best);
        out.squared.push_back(static_cast<std::uint8_t>(bestSquared));
    }
    return out;
}

TEST(FillPredecessors, RowOrderWalkOnAnyThreadsEqualsThePlainSearchInFillOrder) {
    for (const double voxel : {0.3, 0.45}) {
        const FilledPart part(voxel);
        const GridPlan& g = part.grid.part.grid;
        ASSERT_GT(part.fill.order.size(), 1000u) << voxel;
        const std::vector<unsigned int> position = fillPositions(g, part.fill);
        const FillPredecessors plain = plainPredecessors(g, part.fill, position);
        for (const int threads : {1, 3}) {
            const FillPredecessors walked = findFillPredecessors(g, part.fill, position, threads, &part.thickness.values);
            EXPECT_EQ(walked.from, plain.from) << voxel << " mm, " << threads << " threads";
            EXPECT_EQ(walked.squared, plain.squared) << voxel << " mm, " << threads << " threads";
            ASSERT_EQ(walked.gathered.size(), part.fill.order.size());
            // gathered runs in fill order, while thickness.values is indexed by voxel id.
            for (std::size_t k = 0; k < part.fill.order.size(); ++k)
                ASSERT_EQ(walked.gathered[k], part.thickness.values[part.fill.order[k]]) << k;
        }
        // Only the gate is its own predecessor on a connected part.
        std::size_t gates = 0;
        // Every other voxel was queued by a face neighbour settled before it, so it has a
        // predecessor.
        for (std::size_t k = 0; k < plain.from.size(); ++k) gates += plain.from[k] == k;
        EXPECT_EQ(gates, 1u) << voxel;
    }
}

TEST(FillPressure, SameResultOnAnyNumberOfThreadsWithOrWithoutTheSharedPositions) {
    for (const double voxel : {0.3, 0.45}) {
        const FilledPart part(voxel);
        const std::vector<unsigned int> position = fillPositions(part.grid.part.grid, part.fill);
        const Resin& resin = *findResin("PP");
        // A low machine pressure so that some voxels are short shots.
        const FillPressure one = computeFillPressure(part.grid, part.thickness, part.fill, resin, 0.5, nullptr, 1);
        ASSERT_TRUE(one.computed);
        EXPECT_GT(one.shortShotVoxels, 0) << voxel;
        // The reference ran on one thread without positions; these runs change both at once.
        for (const int threads : {2, 5}) {
            const FillPressure many = computeFillPressure(part.grid, part.thickness, part.fill, resin, 0.5, &position, threads);
            // Compared without tolerance, so sums taken in another order on more threads could
            // show even in the last digit.
            EXPECT_EQ(many.pressure, one.pressure) << voxel << " mm, " << threads;
            EXPECT_EQ(many.risk, one.risk) << voxel << " mm, " << threads;
            EXPECT_EQ(many.gatePressureMPa, one.gatePressureMPa);
            EXPECT_EQ(many.meltViscosityPaS[0], one.meltViscosityPaS[0]);
            EXPECT_EQ(many.meltViscosityPaS[1], one.meltViscosityPaS[1]);
            EXPECT_EQ(many.highestShearRate, one.highestShearRate);
            EXPECT_EQ(many.clampForceKN, one.clampForceKN);
            EXPECT_EQ(many.regions.size(), one.regions.size());
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
